;; Expansion errors: each malformed form raises its syntax violation with
;; the message, the who and the form; expansion of a form through eval, so
;; the program goes on.
(import (rnrs) (rnrs eval) (only (kelp system) interaction-environment))

(define (describe c)
  (list (and (who-condition? c) (condition-who c))
        (and (message-condition? c) (condition-message c))
        (if (syntax-violation? c)
            (list (syntax-violation-form c) (syntax-violation-subform c))
            'no-syntax)
        (if (undefined-violation? c) 'undefined 'defined)))

(define (try form env)
  (guard (c (#t (describe c)))
    (eval form env)))

(define env (environment '(rnrs)))
(define-syntax check
  (syntax-rules ()
    ((_ form) (begin (write (try 'form env)) (newline)))))

;; Core forms.
(check unbound-variable)
(check (if))
(check (lambda (x)))
(check (lambda (x x) x))
(check (let ((x)) x))
(check (quote 1 2))
(check (set! car 1))
(check (set! 5 1))
(check (+ 1 . 2))
(check ())
(check (letrec ((a 1) (a 2)) a))
(check (let () (define x 1) (define x 2) x))
(check (let () (define x 1)))
(check (if #t (define x 1) 2))
(check (list (define-syntax m 1)))
(check (let ((x 1)) (let-syntax ((m (lambda (s) x))) (m))))
(check (let-syntax ((m (lambda (s) 'raw))) (m)))
(check (let-syntax ((m (lambda (s) (list #'quote 'raw)))) (m)))
(check (let-syntax ((m 5)) (m)))
(check else)
(check (list =>))
(check (cond (else 1) (#t 2)))
(check (cond (#t 1) ()))
(check (case 1 (else 1) ((1) 2)))
(check (let-values (((a a) (values 1 2))) a))
(check (let-values x 1))

;; syntax-case patterns and templates.
(check (lambda (x) (syntax-case x () ((... y) 1))))
(check (lambda (x) (syntax-case x () ((_ a ... b ...) 1))))
(check (lambda (x) (syntax-case x () ((_ a a) 1))))
(check (lambda (x) (syntax-case x (...) ((_ a) 1))))
(check (lambda (x) (syntax-case x (_) ((_ a) 1))))
(check (lambda (x) (syntax-case x () ((_ a) #'(a ...)))))
(check (lambda (x) (syntax-case x () ((_ a ...) #'a))))
(check (lambda (x) (syntax-case x () ((_ a) #'(...)))))
(check (lambda (x) (syntax-case x () ((_ a) a))))
(check (let-syntax ((m (syntax-rules () ((_ x) 1)))) (m 1 2)))
(check (syntax-rules () (5 1)))
(check (let-syntax ((m (lambda (x) (syntax-case x () ((_ (a ...) (b ...)) #'((a b) ...))))))
         (m (1 2) (3))))
(check (with-syntax (((a b) #'(1 2 3))) #'a))

;; Imports.
(write (guard (c (#t (describe c))) (environment '(only (rnrs) no-such-name)))) (newline)
(write (guard (c (#t (describe c))) (environment '(rename (rnrs) (no-such-name x))))) (newline)
(write (guard (c (#t (describe c))) (environment '(rnrs (7))))) (newline)
(write (guard (c (#t (describe c))) (environment '(only (rnrs) car) '(rename (only (rnrs) cdr) (cdr car))))) (newline)
(write (guard (c (#t (describe c))) (environment '(prefix (rnrs))))) (newline)
(write (guard (c (#t (describe c))) (eval 1 'not-an-environment))) (newline)

;; Libraries, defined through the interaction environment.
(define (library-error form)
  (write (guard (c (#t (describe c))) (eval form (interaction-environment))))
  (newline))
(library-error '(library (e1) (export nothing-here) (import (rnrs))))
(library-error '(library (e2) (export v) (import (rnrs)) (define v 1) (set! v 2)))
(library-error '(library (e3) (import (rnrs))))
(library-error '(library () (export) (import (rnrs))))
(library-error '(library (e5 "x") (export) (import (rnrs))))
(library-error '(library (e6) (export (rename (a))) (import (rnrs))))
(library-error '(library (e7) (export) (import (rnrs)) (define car 1)))

;; syntax-violation itself.
(write (guard (c (#t (describe c))) (syntax-violation 'me "custom message" '(a b) 'b))) (newline)
(write (guard (c (#t (describe c))) (syntax-violation #f "no who" '(form x)))) (newline)
(write (guard (c (#t (describe c))) (syntax-violation 5 "bad who" 'x))) (newline)
(write (guard (c (#t (describe c))) (syntax-violation 'me 'not-a-string 'x))) (newline)
(write (guard (c (#t (describe c))) (datum->syntax 'not-an-identifier 'x))) (newline)
(write (guard (c (#t (describe c))) (generate-temporaries 5))) (newline)
(write (guard (c (#t (describe c))) (make-variable-transformer 5))) (newline)

;; case-lambda with no clause for the arguments given.
(write (guard (c (#t (describe c))) ((case-lambda ((x) 1) ((x y . z) 2))))) (newline)
;; syntax-error, the procedure.
(define syntax-error* (eval 'syntax-error (environment '(kelp system))))
(write (guard (c (#t (describe c))) (syntax-error* '(bad form) "broken: " "twice"))) (newline)
(write (guard (c (#t (describe c))) (syntax-error* '(bad form)))) (newline)
(write (guard (c (#t (describe c))) (syntax-error* '(bad form) 5))) (newline)

