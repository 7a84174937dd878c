;; Multi-byte element access checks the whole element against the bytevector
;; before touching a byte: a store that does not fit changes nothing, and the
;; condition names the procedure that was called.
(import (rnrs))

(define (outcome thunk)
  (guard (c ((assertion-violation? c) (list (condition-who c) (condition-irritants c))))
    (thunk)))

(define bv (make-bytevector 4 0))
(for-each
 (lambda (row) (write (outcome row)) (newline))
 (list (lambda () (bytevector-uint-ref bv 2 'big 4))
       (lambda () (bytevector-sint-ref bv 1 'little 4))
       (lambda () (bytevector-uint-set! bv 2 #xffffffff 'little 4))
       (lambda () (bytevector-sint-set! bv -1 -1 'big 2))
       (lambda () (bytevector-uint-ref bv 0 'big 4))
       (lambda () (bytevector-sint-set! bv 2 -2 'big 2) bv)
       (lambda () (list (bytevector-sint-ref bv 2 'big 2) (bytevector-uint-ref bv 1 'little 3)))))
