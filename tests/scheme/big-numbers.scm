;; Integers of millions of digits: GMP's large temporary blocks (FFT
;; multiplication, division, conversion to text) live in collected memory
;; and must survive the collections that happen while GMP works.
(define a (expt 7 2000000))
(define b (expt 3 5000000))
(define m 1000003)
(define (garbage n) (if (> n 0) (begin (make-vector 100000 n) (garbage (- n 1)))))
(define (rounds k)
  (when (> k 0)
    (garbage 20)
    (display (list (string-length (number->string a))
                   (= (remainder (* a b) m) (remainder (* (remainder a m) (remainder b m)) m))
                   (= (gcd (* a 6) (* a 10)) (* 2 a))
                   (= (quotient (* a b) b) a)))
    (newline)
    (rounds (- k 1))))
(rounds 3)
