;; A handler that returns from a non-continuable raise: the handler runs,
;; then the program ends with status 255 and the "returned from
;; non-continuable exception" report.
(display "start\n")
(with-exception-handler
 (lambda (c) (display "handler got ") (write c) (newline) 'returned)
 (lambda () (raise 'not-continuable) (display "not reached\n")))
(display "not reached either\n")
