;; What the hashtable procedures report about a table: eq and eqv tables
;; answer the very eq? and eqv? procedures and no hash function, copies
;; included; the optional size is a non-negative exact integer.
(import (rnrs))

(define-syntax row
  (syntax-rules ()
    ((_ e)
     (begin
       (write 'e)
       (display " => ")
       (write (guard (c ((assertion-violation? c) '&assertion)) e))
       (newline)))))

(row (eq? (hashtable-equivalence-function (make-eq-hashtable)) eq?))
(row (eq? (hashtable-equivalence-function (make-eqv-hashtable)) eqv?))
(row (eq? (hashtable-equivalence-function (hashtable-copy (make-eq-hashtable))) eq?))
(row (eq? (hashtable-equivalence-function (hashtable-copy (make-eqv-hashtable) #t)) eqv?))
(row (hashtable-hash-function (make-eq-hashtable)))
(row (hashtable-hash-function (make-eqv-hashtable)))
(row (hashtable-hash-function (hashtable-copy (make-eqv-hashtable))))
(row (hashtable-hash-function (hashtable-copy (make-eq-hashtable) #t)))
(row (let ((h (make-hashtable string-hash string=?)))
       (list (eq? (hashtable-hash-function h) string-hash) (eq? (hashtable-equivalence-function h) string=?))))
(row (let ((t (hashtable-copy (make-eqv-hashtable) #t)))
       (hashtable-set! t 1.5 'x)
       (hashtable-set! t (expt 2 70) 'big)
       (list (hashtable-ref t 1.5 #f) (hashtable-ref t (expt 2 70) #f) (hashtable-mutable? t))))
(row (hashtable-size (make-eq-hashtable 0)))
(row (hashtable-size (make-eqv-hashtable 1000)))
(row (hashtable-size (make-hashtable equal-hash equal? 10)))
(row (make-eq-hashtable -1))
(row (make-eq-hashtable 1.5))
(row (make-eq-hashtable 'a))
(row (make-eqv-hashtable -1))
(row (make-eqv-hashtable 4.0))
(row (make-hashtable equal-hash equal? -1))
(row (make-hashtable equal-hash equal? 2.0))
(row (make-hashtable equal-hash equal? "10"))
