;; Takeuchi's function in continuation-passing style: a closure allocated
;; for every call.
(define (cps-tak x y z)
  (define (tk x y z k)
    (if (not (< y x))
        (k z)
        (tk (- x 1) y z
            (lambda (v1)
              (tk (- y 1) z x
                  (lambda (v2)
                    (tk (- z 1) x y
                        (lambda (v3)
                          (tk v1 v2 v3 k)))))))))
  (tk x y z (lambda (a) a)))
(define (repeat-cps k acc)
  (if (= k 0) acc (repeat-cps (- k 1) (+ acc (cps-tak 18 12 6)))))
(display (repeat-cps 60 0))
(newline)
