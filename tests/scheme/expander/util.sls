;; A library with versions, renamed exports, macros that reach variables it
;; does not export, and a counter kept by a variable it assigns.
(library (expander util (1 2))
  (export double (rename (triple thrice)) counter-next! my-when kons point point-x
          count-macro counter-value)
  (import (rnrs))
  (define (double x) (* 2 x))
  (define (triple x) (* 3 x))
  (define count 0)
  (define (counter-next!) (set! count (+ count 1)) count)
  (define (counter-value) count)
  ;; The macros' expansions use names the library keeps to itself.
  (define-syntax count-macro
    (syntax-rules () ((_) (begin (counter-next!) (hidden-helper)))))
  (define (hidden-helper) (list 'hidden count))
  (define-syntax my-when
    (syntax-rules () ((_ c e ...) (if c (begin e ...) #f))))
  (define-syntax kons (identifier-syntax cons))
  (define (make-point x y) (vector 'point x y))
  (define (point-x p) (vector-ref p 1))
  (define-syntax point (syntax-rules () ((_ x y) (make-point x y)))))
