;; Comparisons of three or more arguments, which the compiler inlines,
;; check every argument even when an earlier comparison already failed:
;; = needs numbers, the others real numbers (an &assertion otherwise).
(import (rnrs))
(define (check thunk) (guard (e ((assertion-violation? e) 'assertion) (#t 'other)) (thunk)))
(define x 'x)
(write (list (check (lambda () (= 1 2 x))) (check (lambda () (< 3 2 x))) (check (lambda () (> 1 2 x 4)))
             (check (lambda () (<= 2 1 "s"))) (check (lambda () (>= 1 2 3 x)))
             (check (lambda () (< 1 2 1+2i))) (check (lambda () (< 3 2 1+2i)))
             (check (lambda () (= 1 2 1+2i))) (< 1 2 3) (= 1 1 1.0) (> 3 1 2)))
(newline)
(define (between? lo x hi) (<= lo x hi))
(write (list (between? 0 5 10) (between? 0 11 10) (check (lambda () (between? 0 11 'ten)))))
(newline)
