;; A regexp or a match object in operator position checks its argument count
;; before it copies anything: two million arguments get the count error.
(define many (vector->list (make-vector 2000000 "a")))
(define (try thunk)
  (guard (e (#t (display e)))
    (write (thunk))
    (newline)))
(try (lambda () (#/b+/ "abbc")))
(try (lambda () (let ((m (#/b+/ "abbc"))) (list (m) (m 'before) (m 'after)))))
(try (lambda () (apply #/b+/ many)))
(try (lambda () (apply (#/b+/ "abbc") many)))
