;; guard: matching clauses, else, no raise, and re-raising to an outer handler.
(display (guard (e ((symbol? e) (list 'sym e)) ((string? e) 'str)) (raise 'boom))) (newline)
(display (guard (e ((string? e) 'str)) (+ 1 2))) (newline)
(display (guard (e (else 'other)) (car 5))) (newline)
(display (with-exception-handler (lambda (c) 10) (lambda () (guard (e ((string? e) 'str)) (+ 1 (raise-continuable 'inner)))))) (newline)
