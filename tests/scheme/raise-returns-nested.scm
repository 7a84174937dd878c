;; A handler that returns from a non-continuable raise with an outer handler
;; in force: the inner handler runs, the outer one is not given a condition in
;; this mode, and the program ends with status 255.
(with-exception-handler (lambda (c) (display "outer\n") 0) (lambda () (with-exception-handler (lambda (c) (display "inner\n") 1) (lambda () (raise 5)))))