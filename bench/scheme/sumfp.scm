;; A flonum accumulation loop: generic + and * on flonums only.
(define (sumfp n)
  (let loop ((i 0.0) (acc 0.0))
    (if (>= i n) acc (loop (+ i 1.0) (+ acc (* i 0.5))))))
(display (exact (round (sumfp 10000000.0))))
(newline)
