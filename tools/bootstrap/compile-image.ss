;; (compile-image output source ...): compiles the sources form by form with
;; the compiler running on the host and writes the fasl image to output.
(load (string-append (or (getenv "KELP_TOP") ".") "/tools/bootstrap/kit.ss"))
;; Kelp compiles every image with the built-in macros of its compiler image
;; in place; an image other than the compiler's own is compiled likewise.
(define (install-built-in-macros!)
  (for-each (lambda (file)
              (for-each (lambda (form)
                          (when (and (pair? form) (eq? (car form) 'define-macro))
                            ((kelp-ref 'compile-w/o-halt) form)))
                        (read-source-forms (string-append kit-top "/src/compiler/boot/" file))))
            '("macros.scm" "match-macros.scm")))

(define (ends-with? text suffix)
  (let ((n (string-length text)) (m (string-length suffix)))
    (and (>= n m) (string=? (substring text (- n m) n) suffix))))

(let* ((args (cdr (command-line)))
       (output (car args))
       (sources (if (null? (cdr args)) (compiler-source-files kit-top) (cdr args)))
       (image (begin
                (unless (exists (lambda (f) (ends-with? f "/macros.scm")) sources)
                  (install-built-in-macros!))
                (compile-source-files sources))))
  (call-with-port (open-file-output-port output (file-options no-fail))
    (lambda (port) (fasl-write-object image port)))
  (display output) (display ": ") (display (vector-length image)) (display " code words")
  (newline))
