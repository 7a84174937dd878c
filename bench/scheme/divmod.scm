;; div, mod, div0, mod0, div-and-mod, quotient, remainder and modulo on
;; fixnums of both signs.
(define (run n acc)
  (if (= n 0)
      acc
      (let* ((x (- n 50000)) (y (+ (modulo n 97) 1))
             (s (+ (mod x y) (div x y) (mod0 x y) (div0 x (- y))
                   (call-with-values (lambda () (div-and-mod x 7)) (lambda (d m) (+ d m)))
                   (quotient x y) (remainder x y) (modulo x (- y)))))
        (run (- n 1) (if (> acc 100000000) (- acc 99999989) (+ acc s))))))
(display (run 300000 0))
(newline)
