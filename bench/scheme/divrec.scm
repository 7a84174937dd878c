;; Halving lists of 1000 elements, iteratively and recursively: cons, cdr
;; and null? in tight loops.
(define (make-list-of n)
  (do ((n n (- n 1)) (a '() (cons '() a))) ((= n 0) a)))
(define (halve-iter l)
  (do ((l l (cddr l)) (a '() (cons (car l) a))) ((null? l) a)))
(define (halve-rec l)
  (if (null? l) '() (cons (car l) (halve-rec (cddr l)))))
(define big (make-list-of 1000))
(define (repeat k acc)
  (if (= k 0)
      acc
      (repeat (- k 1) (+ acc (length (halve-iter big)) (length (halve-rec big))))))
(display (repeat 40000 0))
(newline)
