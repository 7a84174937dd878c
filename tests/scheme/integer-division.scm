;; div, mod, div0, mod0, quotient, remainder, modulo, div-and-mod and
;; div0-and-mod0 on fixnums of both signs, the fixnum range's ends among
;; them: one row per pair (x y results...).
(define xs (list 0 1 -1 7 -7 13 -13 536870911 -536870912))
(define ys (list 1 -1 2 -2 7 -7 536870911 -536870912))
(for-each
 (lambda (x)
   (for-each
    (lambda (y)
      (write (list x y (div x y) (mod x y) (div0 x y) (mod0 x y) (quotient x y) (remainder x y) (modulo x y)
                   (call-with-values (lambda () (div-and-mod x y)) list)
                   (call-with-values (lambda () (div0-and-mod0 x y)) list)))
      (newline))
    ys))
 xs)
;; a zero divisor is reported by each
(define (message-of thunk)
  (call/cc (lambda (k) (with-exception-handler (lambda (c) (k 'raised)) thunk))))
(write (map message-of (list (lambda () (div 1 0)) (lambda () (mod 1 0)) (lambda () (div0 1 0)) (lambda () (mod0 -1 0))
                             (lambda () (quotient 1 0)) (lambda () (remainder 1 0)) (lambda () (modulo 1 0))
                             (lambda () (div-and-mod 1 0)) (lambda () (div 'a 1)) (lambda () (quotient 1.5 1)))))
(newline)
