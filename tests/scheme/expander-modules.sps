;; Internal modules: a named module's exports are bound where it is
;; imported, an anonymous one's at once; what a module keeps to itself stays
;; hidden, even from the macros it exports.
(import (rnrs) (kelp module) (only (kelp interaction) import))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

(define (module-user)
  (module counter (next! current)
    (define n 0)
    (define (next!) (set! n (+ n 1)) n)
    (define (current) n))
  (import counter)
  (next!)
  (next!)
  (current))
(show (module-user))

(module (exported) (define hidden 'h) (define (exported) (list 'e hidden)))
(show (exported))

(module tools (show-twice)
  (define-syntax show-twice (syntax-rules () ((_ e) (list (helper e) (helper e)))))
  (define (helper x) (* 2 x)))
(import tools)
(show (show-twice 21))
(define helper 'outer-helper)
(show helper)
