(define included-value 17)
(define (included-double x) (* 2 x))
