;; Cyclic data prints with datum labels; shared data without cycles prints plainly.
(define l (list 1 2)) (set-cdr! (cdr l) l) (write l) (newline)
(define m (list 1 2 3)) (set-cdr! (cddr m) (cdr m)) (write m) (newline)
(define v (vector 1 2)) (vector-set! v 1 v) (write v) (newline)
(define c (list 'a)) (set-car! c c) (display c) (newline)
(define s (list 1 2)) (write (list s s)) (newline)
