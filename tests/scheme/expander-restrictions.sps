;; The restrictions R6RS puts on expressions and bodies: a vector is no
;; expression; a variable of a letrec, letrec* or body may not be referenced
;; before its initial value is in place (&assertion at run time), while the
;; references that cannot come early run unchecked; binding forms report a
;; duplicate or malformed binding with the form the user wrote; the forms of
;; let-syntax and letrec-syntax used as an expression are expressions.
(import (rnrs) (rnrs eval))

(define (kind c)
  (cond ((syntax-violation? c) 'syntax-violation)
        ((assertion-violation? c) 'assertion)
        (else 'other)))

(define (describe c)
  (list (kind c)
        (and (message-condition? c) (condition-message c))
        (if (syntax-violation? c)
            (list (syntax-violation-form c) (syntax-violation-subform c))
            (and (irritants-condition? c) (condition-irritants c)))))

(define env (environment '(rnrs)))

(define-syntax check
  (syntax-rules ()
    ((_ form) (begin (write (guard (c (#t (describe c))) (eval 'form env))) (newline)))))

;; A vector is no expression, written or made by a macro; quoted it is data.
(check (vector-ref #(1 2) 0))
(check (let-syntax ((m (syntax-rules () ((_ a) #(a))))) (m 1)))
(check (vector-ref '#(1 2) 1))
(check `#(1 ,(+ 1 1)))

;; Early references raise.
(check (letrec ((a b) (b 1)) a))
(check (letrec ((a 1) (b a)) b))
(check (letrec ((a (lambda () b)) (b (a))) b))
(check (letrec* ((a 1) (b (+ c 1)) (c 2)) b))
(check (letrec* ((a (list (lambda () b))) (b ((car a)))) b))
(check (let () (define (f) (g)) (define x (f)) (define (g) 1) x))
(check (let () (define x (g)) (define (g) y) (define y 2) x))
(check (let () (define v (vector (lambda () w))) (define w ((vector-ref v 0))) w))

;; References that cannot come early, or come after the value is there.
(check (letrec* ((a 1) (b a)) b))
(check (letrec* ((x (if #f #f)) (y (lambda () x)) (z (y))) (list (eq? z x))))
(check (let () (define (f) (g)) (define (g) 1) (define x (f)) x))
(check (letrec ((even? (lambda (n) (if (= n 0) #t (odd? (- n 1)))))
                (odd? (lambda (n) (if (= n 0) #f (even? (- n 1))))))
         (even? 100)))
(check (let loop ((i 0) (acc '())) (if (= i 3) acc (loop (+ i 1) (cons i acc)))))
(check (do ((i 0 (+ i 1)) (acc 1 (* acc 2))) ((= i 5) acc)))
(check (let () (define k (lambda () later)) (define later 7) (k)))

;; Bindings are checked on the form written.
(check (let ((x 1) (x 2)) x))
(check (let loop ((x 1) (x 2)) x))
(check (do ((i 0 (+ i 1)) (i 0 (+ i 1))) ((= i 2) i)))
(check (let-values (((a) (values 1)) ((a) (values 2))) a))
(check (let*-values (((a a) (values 1 2))) a))
(check (let* ((x 1) y) x))
(check (guard (c) 1))
(check (let-syntax ((m (syntax-rules (1) ((_) 1)))) (m)))
(check (let-syntax ((m (syntax-rules (...) ((_) 1)))) (m)))
(check (let-syntax ((m (syntax-rules (_) ((_) 1)))) (m)))

;; In expression context the forms of let-syntax and letrec-syntax are
;; expressions; in a body they are spliced into it.
(check (+ 1 (let-syntax ((m (syntax-rules () ((_) 1)))) (define z (m)) z)))
(check (+ 1 (letrec-syntax ((m (syntax-rules () ((_ v) (define v 1))))) (m z) z)))
(check (+ 1 (let-syntax ((m (syntax-rules () ((_) 1)))) (m) (+ (m) 1))))
(check (let () (let-syntax ((m (syntax-rules () ((_ v) (define v 2))))) (m z)) z))

;; In a program body, an expression that refers to a definition after it.
(define early (guard (c (#t (describe c))) (later-procedure)))
(define (later-procedure) 'called)
(define (first-procedure) (second-procedure))
(define (second-procedure) 'second)
(define in-order (first-procedure))
(write (list early in-order))
(newline)
