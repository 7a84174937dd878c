;; Doubly recursive fixnum calls: procedure call and return, fixnum + and <.
(define (fib n)
  (if (< n 2)
      n
      (+ (fib (- n 1)) (fib (- n 2)))))
(display (fib 34))
(newline)
