;; Bodies: definitions first, right-hand sides after all definitions are
;; seen; begin and let-syntax splice; program bodies keep the order of their
;; definitions and expressions.
(import (rnrs))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

(show "start")
(define a 1)
(show (list 'a a))
(define b (+ a 1))
(show (list 'b b))

;; Mutual recursion through internal definitions.
(define (parity n)
  (define (ev? n) (if (= n 0) 'even (od? (- n 1))))
  (define (od? n) (if (= n 0) 'odd (ev? (- n 1))))
  (ev? n))
(show (list (parity 4) (parity 7)))

;; begin splices definitions; a macro may expand into definitions.
(define (spliced)
  (begin (define x 10) (define y 20))
  (define-syntax def-z (syntax-rules () ((_ name v) (define name v))))
  (def-z z 30)
  (+ x y z))
(show (spliced))

;; A macro used before its definition's right-hand side is expanded: the
;; keyword is known once the definitions have been collected.
(define (later) (helper-macro))
(define-syntax helper-macro (syntax-rules () ((_) 'from-later-macro)))
(show (later))

;; let-syntax and letrec-syntax in a body splice their definitions.
(define (with-local-macros)
  (let-syntax ((dbl (syntax-rules () ((_ e) (* 2 e)))))
    (define q (dbl 4)))
  (letrec-syntax ((ev (syntax-rules () ((_ n) (if (= n 0) #t (od (- n 1))))))
                  (od (syntax-rules () ((_ n) (if (= n 0) #f #t)))))
    (list q (ev 0) (ev 1))))
(show (with-local-macros))

;; let-syntax as an expression; its bindings shadow outer keywords.
(show (let-syntax ((when (syntax-rules () ((_ c e) (if c 'never 'always)))))
        (when #t 'x)))

;; Right-hand sides run in order, those of unused variables too.
(let ()
  (define a (begin (display "a") 1))
  (define unused (display "d"))
  (define b (begin (display "b") 2))
  (show (+ a b)))

(show "end")
