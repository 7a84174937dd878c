;; list-sort, vector-sort and vector-sort!: ordering, stability, edge sizes,
;; and that the input is left alone (except by vector-sort!).
(define (show x) (write x) (newline))
(show (list-sort < '()))
(show (list-sort < '(1)))
(show (list-sort < '(3 1 2)))
(show (list-sort > '(5 3 9 1 7 3)))
(show (list-sort string<? '("pear" "apple" "fig" "banana")))
(show (list-sort char<? (string->list "sorting")))
;; stability: equal keys keep their order
(show (list-sort (lambda (a b) (< (car a) (car b)))
                 '((2 . a) (1 . b) (2 . c) (1 . d) (0 . e) (2 . f))))
(show (vector-sort (lambda (a b) (< (car a) (car b)))
                   '#((2 . a) (1 . b) (2 . c) (1 . d) (0 . e) (2 . f))))
(define original (list 4 2 3 1))
(show (list-sort < original))
(show original)
(define v (vector 9 8 7 1 2 3))
(show (vector-sort < v))
(show v)
(vector-sort! < v)
(show v)
(show (vector-sort < '#()))
;; mixed exact and inexact numbers
(show (list-sort < '(3 1.5 2 1/2 -1)))
;; a longer list: sorted, same length, same sum
(define (pseudo-random-list n)
  (let loop ((i 0) (x 7) (acc '()))
    (if (= i n) acc
        (let ((next (modulo (+ (* x 69069) 1) 1000003)))
          (loop (+ i 1) next (cons (modulo next 1000) acc))))))
(define big (pseudo-random-list 20000))
(define sorted (list-sort < big))
(define (nondecreasing? l) (or (null? l) (null? (cdr l)) (and (<= (car l) (cadr l)) (nondecreasing? (cdr l)))))
(show (list (nondecreasing? sorted) (length sorted) (apply + sorted) (apply + big)))
(define bigv (list->vector big))
(vector-sort! > bigv)
(show (list (vector-ref bigv 0) (vector-ref bigv 19999) (equal? (reverse (vector->list bigv)) sorted)))
;; the comparisons made: each of an element of the right run with one of
;; the left, as a top-down merge sort of halves makes them
(define (calls-of sort input)
  (let ((calls '()))
    (sort (lambda (a b) (set! calls (cons (list a b) calls)) (< a b)) input)
    (reverse calls)))
(show (calls-of list-sort '(5 1 4 2 3)))
(show (calls-of vector-sort '#(2 2 1)))
;; a less? that raises leaves vector-sort!'s vector as it was
(define w (vector 3 1 'x 2))
(show (call/cc (lambda (k) (with-exception-handler (lambda (c) (k 'raised)) (lambda () (vector-sort! < w))))))
(show w)
;; fixnums, flonums and their mixture
(show (list-sort < '(2.5 1 -2 0.5 7 -3.5)))
(show (vector-sort > '#(1 3 -2 3.5 0)))
