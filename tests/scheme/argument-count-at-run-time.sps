;; A call with an argument count its procedure does not take compiles: it
;; raises an &assertion when it runs, and a program that never runs it
;; works.
(import (rnrs))
(define (f x) x)
(define (g) (f 1 2))
(define (h . xs) (if (null? xs) 0 (apply h (cdr xs))))
(display (list "runs" (f 3) (h 1 2 3)))
(newline)
(display (guard (e ((assertion-violation? e) 'assertion)) (g)))
(newline)
(display (guard (e ((assertion-violation? e) 'assertion)) ((lambda (x) x))))
(newline)
(let loop ((i 0))
  (when (< i 2)
    (display (guard (e ((assertion-violation? e) 'assertion)) (if (= i 1) (loop 1 2) i)))
    (newline)
    (loop (+ i 1))))
