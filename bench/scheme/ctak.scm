;; Takeuchi's function returning through captured continuations: call/cc on
;; every call.
(define (ctak x y z)
  (call-with-current-continuation
   (lambda (k) (ctak-aux k x y z))))
(define (ctak-aux k x y z)
  (if (not (< y x))
      (k z)
      (call-with-current-continuation
       (lambda (k2)
         (ctak-aux
          k2
          (call-with-current-continuation
           (lambda (k3) (ctak-aux k3 (- x 1) y z)))
          (call-with-current-continuation
           (lambda (k3) (ctak-aux k3 (- y 1) z x)))
          (call-with-current-continuation
           (lambda (k3) (ctak-aux k3 (- z 1) x y))))))))
(define (repeat-ctak k acc)
  (if (= k 0) acc (repeat-ctak (- k 1) (+ acc (ctak 18 12 6)))))
(display (repeat-ctak 3 0))
(newline)
