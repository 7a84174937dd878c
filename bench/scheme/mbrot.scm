;; Mandelbrot set: iteration counts over a grid, flonum arithmetic only.
(define (count-iterations cr ci limit)
  (let loop ((zr 0.0) (zi 0.0) (n 0))
    (if (or (= n limit) (> (+ (* zr zr) (* zi zi)) 4.0))
        n
        (loop (+ (- (* zr zr) (* zi zi)) cr)
              (+ (* 2.0 zr zi) ci)
              (+ n 1)))))
(define (mandelbrot size limit)
  (let yloop ((y 0) (acc 0))
    (if (= y size)
        acc
        (yloop (+ y 1)
               (let xloop ((x 0) (acc acc))
                 (if (= x size)
                     acc
                     (xloop (+ x 1)
                            (+ acc (count-iterations
                                    (- (* 3.0 (/ x size)) 2.0)
                                    (- (* 2.4 (/ y size)) 1.2)
                                    limit)))))))))
(display (mandelbrot 200 200))
(newline)
