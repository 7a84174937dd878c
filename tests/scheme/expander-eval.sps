;; eval over environments made by `environment`, and the R5RS environments.
(import (rnrs) (rnrs eval) (rnrs r5rs))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

(define env (environment '(rnrs) '(prefix (only (rnrs lists) fold-left) l:)))
(show (eval '(+ 1 2) env))
(show (eval '(l:fold-left + 0 '(1 2 3)) env))
(show ((eval '(lambda (x) (* x x)) env) 7))
(show (eval '(let-syntax ((m (syntax-rules () ((_ a) (list a a))))) (m 'x)) env))
(show (eval '(let () (define (f n) (if (= n 0) 1 (* n (f (- n 1))))) (f 10)) env))
(show (eval '(quasiquote (1 (unquote (+ 1 1)))) env))
;; Each eval is its own expansion: a name bound by an earlier one is unknown.
(show (guard (c ((syntax-violation? c) 'syntax-violation) ((undefined-violation? c) 'undefined))
        (eval 'l:fold-right env)))
(show (eval '(cadr '(1 2 3)) (scheme-report-environment 5)))
(show (eval '(if #t 'yes 'no) (null-environment 5)))
(show (guard (c ((assertion-violation? c) 'not-5)) (null-environment 6)))
;; The same procedure object whichever environment names it.
(show (eq? (eval 'car (environment '(rnrs base))) car))
