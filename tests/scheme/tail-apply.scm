;; apply and call-with-values call their procedure in tail position, so
;; loops through them run in constant space: 5,000,000 rounds through apply
;; would pass the stack limit if each kept a frame.
(define (through-apply n a b c d e f g h i)
  (if (= n 0)
      (list a i)
      (apply through-apply (- n 1) a b c d e f g h (list i))))
(display (through-apply 5000000 1 2 3 4 5 6 7 8 9))
(newline)
(define (through-values n a)
  (if (= n 0)
      (list n a)
      (call-with-values (lambda () (values (- n 1) a)) through-values)))
(display (through-values 1000000 1))
(newline)
;; call-with-values reached as a value
(display (apply call-with-values (list (lambda () (values 1 2)) +)))
(newline)
