;; Files: writing with the R5RS and R6RS procedures, reading back by
;; character, line, datum and whole, file-exists? and delete-file.
(define (show x) (write x) (newline))
;; The suite runner gives each run a scratch directory of its own.
(define scratch (or (get-environment-variable "KELP_TEST_TMPDIR") "/tmp"))
(define name (string-append scratch "/files-test.txt"))
(when (file-exists? name) (delete-file name))
(show (file-exists? name))
(call-with-output-file name
  (lambda (out)
    (write '(datum "with string" #\c 1/2) out)
    (newline out)
    (display "second line" out)
    (newline out)
    (write-char #\z out)))
(show (file-exists? name))
(show (call-with-input-file name read))
(call-with-input-file name
  (lambda (in)
    (show (get-line in))
    (show (get-line in))
    (show (read-char in))
    (show (eof-object? (read-char in)))
    (show (eof-object? (peek-char in)))))
(show (string-length (call-with-input-file name get-string-all)))
(delete-file name)
(with-output-to-file name (lambda () (display "replaced") (newline) (write 'by-with-output)))
(show (with-input-from-file name
        (lambda () (let ((in (current-input-port))) (list (read in) (read in) (eof-object? (read in)))))))
;; a file with UTF-8 text round-trips by characters
(delete-file name)
(call-with-output-file name (lambda (out) (display "λ → ü ✓" out)))
(show (call-with-input-file name (lambda (in) (let loop ((n 0)) (if (eof-object? (read-char in)) n (loop (+ n 1)))))))
(show (call-with-input-file name get-line))
(delete-file name)
(show (file-exists? name))
;; opening a missing file raises an error a handler can catch
(show (call/cc (lambda (k)
                 (with-exception-handler (lambda (c) (k 'cannot-open))
                   (lambda () (open-input-file "/tmp/kelp-no-such-dir/none.txt"))))))
