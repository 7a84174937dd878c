;; Dynamic extent: dynamic-wind, with-exception-handler with a normal
;; return and with raise-continuable, and guard, each entered in a loop.
;; (Parameters are left out: they are no part of R6RS, which the Chez
;; column runs.)
(define (winds n acc)
  (if (= n 0)
      acc
      (winds (- n 1) (+ acc (dynamic-wind (lambda () #f) (lambda () 1) (lambda () #f))))))
(define (handlers n acc)
  (if (= n 0)
      acc
      (handlers (- n 1) (+ acc (with-exception-handler (lambda (c) 0) (lambda () 1))))))
(define (continuables n acc)
  (if (= n 0)
      acc
      (continuables (- n 1) (+ acc (with-exception-handler (lambda (c) (+ c 1)) (lambda () (raise-continuable n)))))))
(define (guards n acc)
  (if (= n 0)
      acc
      (guards (- n 1) (+ acc (guard (e ((number? e) e)) (raise n))))))
(display (list (winds 200000 0) (handlers 200000 0) (continuables 200000 0) (guards 100000 0)))
(newline)
