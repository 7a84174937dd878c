;; The list procedures that walk a list only as far as their answer needs
;; (and filter, partition and the rem procedures, which walk it all) raise
;; an &assertion on a list that comes back on itself instead of walking it
;; forever; an answer found before the walk comes round is still given.
(import (rnrs) (rnrs mutable-pairs))

(define (circular . items)
  (let ((l (list-copy items)))
    (set-cdr! (last-pair l) l)
    l))
(define (list-copy l) (fold-right cons '() l))
(define (last-pair l) (if (pair? (cdr l)) (last-pair (cdr l)) l))

(define c (circular 1 2 3))
;; Longer than the walks take without watching for a cycle.
(define (iota n) (let loop ((i n) (acc '())) (if (= i 0) acc (loop (- i 1) (cons (- i 1) acc)))))
(define long (iota 300000))
(define long-circular (apply circular long))
(define long-improper (append long 'tail))
(define ca (circular (cons 1 'one) (cons 3 'three)))
(define (never . args) #f)
(define (always . args) #t)

(define-syntax row
  (syntax-rules ()
    ((_ e) (begin
             (write 'e)
             (display " => ")
             (write (guard (x ((assertion-violation? x) 'assertion)) e))
             (newline)))))

(row (find never c))
(row (memp never c))
(row (assp never ca))
(row (assv 5 ca))
(row (assoc 5 ca))
(row (for-all always c))
(row (exists never c))
(row (for-all always c c))
(row (exists never c c))
(row (filter never c))
(row (call-with-values (lambda () (partition never c)) list))
(row (remp always c))
(row (remove 5 c))
(row (remv 5 c))
(row (remq 5 c))
(row (find never long-circular))
(row (exists never long-circular))
(row (for-all always long-circular))
(row (assv -1 (apply circular (map (lambda (i) (cons i i)) long))))
(row (memp never long-improper))
;; Found before the walk comes round, or on lists that end. for-all and
;; exists look no further than the answer needs (so an improper tail after
;; an element that decides is not seen), as the report's own examples show;
;; Chez Scheme checks the whole list first.
(row (find even? c))
(row (car (memp even? c)))
(row (assv 3 ca))
(row (for-all odd? c))
(row (exists even? c))
(row (find even? '(1 3 5)))
(row (filter even? '(1 2 3 4 . 5)))
(row (for-all even? '(2 4 14 . 9)))
(row (for-all even? '(3 1 4 1 5 9 . 2)))
(row (call-with-values (lambda () (partition even? '(3 1 4 1 5 9 2 6))) list))
(row (remv 1 '(1 2 1 3 1)))
(row (find (lambda (x) (= x 250000)) long-circular))
(row (exists (lambda (x) (and (= x 250000) 'found)) long))
(row (for-all (lambda (x) (or (< x 299999) 'last)) long))
(row (car (memp (lambda (x) (= x 250000)) long-improper)))
(row (assv 250000 (map (lambda (i) (cons i i)) long)))
(row (find never long))
