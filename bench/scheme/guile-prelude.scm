;; What the benchmark programs use that Guile's default environment lacks.
(use-modules ((rnrs sorting) #:select (list-sort vector-sort))
             ((rnrs lists) #:select (fold-left fold-right))
             ((rnrs io ports) #:select (get-line call-with-string-output-port open-string-input-port
                                        open-bytevector-input-port get-u8))
             ((rnrs base) #:select (vector-map vector-for-each div mod div0 mod0 div-and-mod div0-and-mod0))
             ((rnrs bytevectors) #:select (string->utf8))
             ((rnrs hashtables)
              #:select (make-eqv-hashtable make-eq-hashtable make-hashtable hashtable-set! hashtable-ref
                        hashtable-update! hashtable-delete! hashtable-size equal-hash string-hash))
             ((rnrs exceptions) #:select (guard raise raise-continuable with-exception-handler))
             ((rnrs unicode) #:select (string-foldcase char-foldcase)))
(define (exact x) (inexact->exact x))
(define (inexact x) (exact->inexact x))
