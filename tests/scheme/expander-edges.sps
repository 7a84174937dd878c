;; Edge cases: record types named through the expander, cyclic data in
;; code, identifier macros where a definition may stand, case-lambda's
;; dispatch, and transformers that return the forms given to them.
(import (rnrs) (rnrs eval) (rnrs mutable-pairs))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

;; A condition type and a record type as parents, by name.
(define-condition-type &my-error &error make-my-error my-error? (detail my-error-detail))
(define c (make-my-error 'boom))
(show (list (my-error? c) (error? c) (my-error-detail c) (condition? c)))
(define-record-type base (fields a))
(define-record-type derived (parent base) (fields b))
(define d (make-derived 1 2))
(show (list (base? d) (derived? d) (base-a d) (derived-b d)))
(show (eq? (record-type-parent (record-type-descriptor derived)) (record-type-descriptor base)))
(show (record-type-name (record-type-descriptor &error)))
(show (base-a ((record-constructor (record-constructor-descriptor base)) 5)))

;; A quoted cyclic datum is the datum itself.
(define cyclic (list 'a 'b))
(set-cdr! (cdr cyclic) cyclic)
(define quoted (eval (list 'quote cyclic) (environment '(rnrs))))
(show (list (car quoted) (cadr quoted) (eq? quoted (cddr quoted))))

;; A macro that expands into a definition keyword where a body expects a
;; definition.
(define-syntax my-define (identifier-syntax define))
(let ()
  (my-define answer 42)
  (show answer))

;; case-lambda with one clause and with several.
(define f (case-lambda ((x) (list 'one x)) ((x y . z) (list 'many x y z))))
(show (list (f 1) (f 1 2) (f 1 2 3)))
(show (guard (e (#t 'raised)) (f)))

;; A transformer may return its input, or parts of it, unchanged.
(define-syntax identity-macro (lambda (x) (syntax-case x () ((_ e) #'e))))
(show (identity-macro (+ 1 2)))
(define-syntax first-of (lambda (x) (syntax-case x () ((_ e . rest) #'e))))
(show (first-of 'kept (undefined-but-dropped)))

;; Shadowing a keyword with a local variable and a local macro.
(show (let ((quote (lambda (x) (list 'q x)))) (quote 5)))
(show (let-syntax ((list (syntax-rules () ((_ x) (cons x '()))))) (list 1)))

;; Nested ellipsis depths with a constant part.
(define-syntax table
  (syntax-rules ()
    ((_ (key val ...) ...) '((key (val v) ...) ...))))
(show (table (a 1 2) (b) (c 3)))
