;; Development loader: kelp -5 tools/expander-dev/load.scm PROGRAM.sps [LIBDIR]
;; loads the expander's sources over the stand-ins and runs the program, as
;; R6RS mode will once the image and the built-in libraries exist.
(define standin/dir "tools/expander-dev/")
(define expand/dir "src/compiler/boot/expander/")
(load (string-append standin/dir "standin-base.scm"))
(for-each (lambda (f) (load (string-append expand/dir f)))
          '("syntax-objects.scm" "bindings.scm" "core.scm" "expand.scm" "syntax-case.scm"
            "transformer-api.scm" "derived-macros.scm" "syntax-macros.scm" "library-forms.scm"
            "environments.scm"))
(load (string-append standin/dir "standin-names.scm"))
(load (string-append standin/dir "standin-libraries.scm"))

(define (standin/read-file file)
  (with-input-from-file file
    (lambda ()
      (let loop ((acc '()))
        (let ((datum (read)))
          (if (eof-object? datum) (reverse acc) (loop (cons datum acc))))))))

(define (standin/run file)
  (receive (libraries code) (top-level-expander (standin/read-file file))
    (for-each invoke-library libraries)
    (when (get-environment-variable "EXPAND_DEBUG")
      (write (expanded->core code)) (newline))
    (eval-core (expanded->core code))))

(let ((args (cdr *command-line-args*)))
  (when (pair? (cdr args)) (set! standin/path (cons (cadr args) standin/path)))
  (if (get-environment-variable "EXPAND_NO_HANDLER")
      (standin/run (car args))
      (with-exception-handler
       (lambda (c)
         (if (condition? c)
             (display (condition-printer c) (current-error-port))
             (begin (display "non-condition: " (current-error-port)) (write c (current-error-port))))
         (newline (current-error-port))
         (exit 1))
       (lambda () (standin/run (car args))))))
