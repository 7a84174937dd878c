;; The derived expressions and binding forms.
(import (rnrs) (rnrs r5rs))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

(show (let () 1))
(show (let ((x 1) (y 2)) (+ x y)))
(show (let* ((x 1) (y (+ x 1))) (* x y)))
(show (let loop ((i 0) (acc '())) (if (= i 4) (reverse acc) (loop (+ i 1) (cons i acc)))))
;; A named let's initial values see the outer binding of the name.
(show (let ((loop 5)) (let loop ((i loop)) (if (> i 6) i (loop (+ i 1))))))
;; A variable of the named let may shadow its name; the body may assign the
;; name; a loop a macro writes keeps its own name and variable apart from
;; the user's.
(show (list (let loop ((loop 3)) loop) (let lp () 7)))
(show (let lp ((i 0)) (set! lp (lambda (j) (list 'replaced j))) (if (= i 0) (lp 1) i)))
(define-syntax repeat
  (syntax-rules () ((_ n body) (let loop ((i 0)) (when (< i n) body (loop (+ i 1)))))))
(show (let ((loop 'user) (i 'user-i) (seen '()))
        (repeat 2 (set! seen (cons (list loop i) seen)))
        seen))
(show (letrec ((even? (lambda (n) (if (= n 0) #t (odd? (- n 1)))))
               (odd? (lambda (n) (if (= n 0) #f (even? (- n 1))))))
        (list (even? 10) (odd? 7))))
(show (letrec* ((a 1) (b (+ a 1))) (list a b)))
(show (do ((i 0 (+ i 1)) (acc '() (cons i acc))) ((= i 3) acc)))
(show (do ((v (make-vector 3)) (i 0 (+ i 1))) ((= i 3) v) (vector-set! v i (* i i))))
(show (let ((x 0)) (do () ((> x 2) x) (set! x (+ x 1)))))
(show (list (case 5 ((1 2 3) 'small) ((4 5 6) 'medium) (else 'big))
            (case 'x ((x) 'ex) (else 'other))
            (case #\a ((#\b) 'b) ((#\a) 'a))
            (case 7 ((1) (quote one)) (else (quote none)))))
(show (list (cond ((assv 'b '((a 1) (b 2))) => cadr) (else 'nope))
            (cond (#f 1) ((+ 1 1)))
            (cond ((> 1 2) 'a) ((> 2 1) 'b 'c))
            (cond (#f (quote x)) (else (quote y)))))
(show (list (when (> 1 0) (quote a) (quote b)) (unless (< 1 0) (quote c))))
(show (let-values (((a b) (values 1 2)) ((c . d) (values 3 4 5)) (e (values 6 7)))
        (list a b c d e)))
(show (let ((a 'outer))
        (let-values (((a) (values 1)) ((b) (values a))) (list a b))))
(show (let*-values (((a b) (values 1 2)) ((c) (values (+ a b)))) (list a b c)))
(show (let-values () 'empty))
(show `(1 ,@'() . 2))
(show (equal? `(a `(b ,(c ,(+ 1 2))) ,(+ 2 3)) '(a (quasiquote (b (unquote (c 3)))) 5)))
(show `#(1 ,(+ 1 1) ,@(list 3 4)))
(show `(1 . ,(+ 1 1)))
(show (quasiquote (x (unquote 1 2) (unquote-splicing '(3) '(4)))))
(show (let ((p (delay (begin (display "once ") 5)))) (list (force p) (force p))))
(define plus
  (case-lambda
    (() 0)
    ((x) x)
    ((x y) (+ x y))
    ((x y . rest) (apply plus (+ x y) rest))))
(show (list (plus) (plus 1) (plus 1 2) (plus 1 2 3 4)))
(show ((case-lambda ((x . y) (list x y))) 1 2 3))

