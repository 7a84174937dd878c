;; Symbolic differentiation of a sum-of-products expression: list
;; allocation, symbols compared by eq?, assq-style dispatch.
(define (d-expr e x)
  (cond ((number? e) 0)
        ((symbol? e) (if (eq? e x) 1 0))
        ((eq? (car e) '+) (cons '+ (map (lambda (a) (d-expr a x)) (cdr e))))
        ((eq? (car e) '-) (cons '- (map (lambda (a) (d-expr a x)) (cdr e))))
        ((eq? (car e) '*)
         (list '* e
               (cons '+ (map (lambda (a) (list '/ (d-expr a x) a)) (cdr e)))))
        ((eq? (car e) '/)
         (list '- (list '/ (d-expr (cadr e) x) (caddr e))
               (list '/ (cadr e) (list '* (caddr e) (caddr e) (d-expr (caddr e) x)))))
        (else (error 'd-expr "unknown operator" (car e)))))
(define (count-nodes t)
  (if (pair? t) (+ (count-nodes (car t)) (count-nodes (cdr t))) 1))
(define expr '(+ (* 3 x x) (* a x x) (* b x) 5 (/ x (* y z)) (- x y)))
(define (repeat-deriv k acc)
  (if (= k 0)
      acc
      (repeat-deriv (- k 1) (+ acc (count-nodes (d-expr expr 'x))))))
(display (repeat-deriv 400000 0))
(newline)
