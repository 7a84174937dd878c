;; read and read-char without a port read the current input port.
(define first-datum (with-input-from-file "read-default-port.scm" (lambda () (read))))
(write (car first-datum)) (newline)
(write (with-input-from-file "read-default-port.scm" (lambda () (read-char)))) (newline)
