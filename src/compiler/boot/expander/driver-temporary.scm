;; A stand-in for the top-level driver, so that R6RS mode runs programs while
;; the expander and the built-in libraries are being written; the real
;; driver replaces this file.
;;
;; With a program file: reads every datum of the file, drops a leading
;; (import ...) form and evaluates the rest one datum at a time in the global
;; namespace, under a handler that prints an uncaught condition. Without
;; one: a plain read-eval-print loop. Offers no names to the other files.

(define (driver/print-uncaught c)
  (if (condition? c)
      (display (condition-printer c) (current-error-port))
      (format (current-error-port) "\n Non-condition object:\n     ~a\n" c)))

(define (driver/read-file file)
  (with-input-from-file file
    (lambda ()
      (let loop ((acc '()))
        (let ((datum (read)))
          (if (eof-object? datum)
              (reverse acc)
              (loop (cons datum acc))))))))

(define (driver/run-program file)
  (let* ((forms (driver/read-file file))
         (body (if (and (pair? forms) (pair? (car forms)) (eq? (caar forms) 'import))
                   (cdr forms)
                   forms)))
    (for-each (lambda (form) (eval form #f)) body)))

(define (driver/repl)
  (let loop ()
    (display "kelp>")
    (let ((datum (call/cc
                  (lambda (k)
                    (with-exception-handler
                     (lambda (c)
                       (display "\nUnhandled exception:\n\n" (current-error-port))
                       (driver/print-uncaught c)
                       (k #f))
                     (lambda ()
                       (let ((datum (read)))
                         (unless (eof-object? datum)
                           (write (eval datum #f)))
                         datum)))))))
      (newline)
      (unless (eof-object? datum) (loop)))))

(current-precompiled-library-loader load-serialized-library)
(builtin/install-libraries!)

(let ((args *command-line-args*))
  (with-exception-handler
   driver/print-uncaught
   (lambda ()
     (if (null? args)
         (driver/repl)
         (driver/run-program (car args))))))
