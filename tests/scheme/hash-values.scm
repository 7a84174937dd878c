;; A generic hashtable counts its hash procedure's result by value (a fresh
;; bignum each call still finds the entry) and refuses anything but a
;; non-negative exact integer; the system's hash functions agree with their
;; equivalences.
(define t (make-hashtable (lambda (k) (+ k (expt 2 40))) =))
(define (fill i) (when (< i 1000) (hashtable-set! t i (* i i)) (fill (+ i 1))))
(fill 0)
(define (count-found i n) (if (= i 1000) n (count-found (+ i 1) (if (eqv? (hashtable-ref t i #f) (* i i)) (+ n 1) n))))
(display (list (hashtable-size t) (count-found 0 0)))
(newline)
(define (refused hash)
  (guard (e (#t 'refused))
    (hashtable-set! (make-hashtable hash eqv?) 'key 1)
    'accepted))
(display (list (refused (lambda (k) -1)) (refused (lambda (k) 1.5)) (refused (lambda (k) 'a))
               (refused (lambda (k) (expt 10 30)))))
(newline)
(define (agree? hash same a b) (and (same a b) (= (hash a) (hash b))))
(display (list (agree? eqv-hash eqv? (make-rectangular 1 2.0) (make-rectangular 1.0 2.0))
               (agree? equal-hash equal? (list (expt 2 70) "x") (list (expt 2 70) "x"))
               (agree? equal-hash equal? (utf-8-codec) (utf-8-codec))
               (for-all (lambda (x) (>= (equal-hash x) 0)) (list -1 "abc" 'sym 1.5 (vector 1 2)))))
(newline)
