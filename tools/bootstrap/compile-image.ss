;; (compile-image output source ...): compiles the sources form by form with
;; the compiler running on the host and writes the fasl image to output.
(load (string-append (or (getenv "KELP_TOP") ".") "/tools/bootstrap/kit.ss"))
(let* ((args (cdr (command-line)))
       (output (car args))
       (sources (if (null? (cdr args)) (compiler-source-files kit-top) (cdr args)))
       (image (compile-source-files sources)))
  (call-with-port (open-file-output-port output (file-options no-fail))
    (lambda (port) (fasl-write-object image port)))
  (display output) (display ": ") (display (vector-length image)) (display " code words")
  (newline))
