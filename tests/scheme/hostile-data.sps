;; Builtins given data that holds itself or is nested very deeply raise
;; their ordinary conditions: the error text made from such an irritant is a
;; bounded copy, whose making must not recurse without bound either.
(import (rnrs) (rnrs mutable-pairs))

(define (self-vector)
  (let ((v (make-vector 3 0))) (vector-set! v 1 v) v))
(define (self-list)
  (let ((l (list 1 2 3))) (set-cdr! (cddr l) l) l))
(define (deep-vector n)
  (let loop ((i 0) (v '#())) (if (= i n) v (loop (+ i 1) (vector v)))))
(define (deep-list n)
  (let loop ((i 0) (l '())) (if (= i n) l (loop (+ i 1) (list l)))))

(define rows
  (list (cons "record-type-parent of a vector holding itself" (lambda () (record-type-parent (self-vector))))
        (cons "car of a vector holding itself" (lambda () (car (self-vector))))
        (cons "+ of a circular list" (lambda () (+ 1 (self-list))))
        (cons "record-type-parent of a vector nested 1,000,000 deep"
              (lambda () (record-type-parent (deep-vector 1000000))))
        (cons "vector-length of a list nested 1,000,000 deep" (lambda () (vector-length (deep-list 1000000))))
        (cons "string-length of a vector holding itself inside a list"
              (lambda () (string-length (list 1 (self-vector)))))))

(for-each
 (lambda (row)
   (display (car row))
   (display ": ")
   (display (guard (c ((assertion-violation? c) (list 'assertion (condition-who c)))
                      (#t 'other))
              ((cdr row))
              'returned))
   (newline))
 rows)
