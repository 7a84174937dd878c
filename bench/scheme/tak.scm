;; Takeuchi function: deep non-tail recursion with three arguments.
(define (tak x y z)
  (if (not (< y x))
      z
      (tak (tak (- x 1) y z)
           (tak (- y 1) z x)
           (tak (- z 1) x y))))
(define (repeat-tak n acc)
  (if (= n 0)
      acc
      (repeat-tak (- n 1) (+ acc (tak 18 12 6)))))
(display (repeat-tak 300 0))
(newline)
