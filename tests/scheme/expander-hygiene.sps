;; Hygiene: introduced bindings never capture the user's, free references
;; of a macro mean what they meant where it was defined.
(import (rnrs))

(define-syntax my-or
  (syntax-rules ()
    ((_) #f)
    ((_ e) e)
    ((_ e r ...) (let ((t e)) (if t t (my-or r ...))))))
(define t 5)
(display (list (my-or #f t) (my-or) (my-or #f #f 3)))
(newline)

(define-syntax swap!
  (syntax-rules () ((_ a b) (let ((tmp a)) (set! a b) (set! b tmp)))))
(define tmp 1)
(define other 2)
(swap! tmp other)
(display (list tmp other))
(newline)

;; A macro's free identifier keeps its meaning under a local rebinding.
(define-syntax first-of
  (syntax-rules () ((_ l) (car l))))
(display (let ((car cdr)) (first-of '(a b c))))
(newline)

;; free-identifier=? against bound-identifier=?
(define-syntax compare
  (lambda (x)
    (syntax-case x ()
      ((_ a b)
       #`(list #,(free-identifier=? #'a #'b) #,(bound-identifier=? #'a #'b))))))
(display (list (compare x x) (compare x y) (compare car car)))
(let ((car 1)) (display (compare car car)))
(newline)

(define-syntax introduce-and-compare
  (lambda (x)
    (syntax-case x ()
      ((_ a) #`(list #,(free-identifier=? #'a #'car) #,(bound-identifier=? #'a #'car))))))
(display (introduce-and-compare car))
(let ((car 1)) (display (introduce-and-compare car)))
(newline)

;; A macro-defining macro.
(define-syntax define-getter
  (syntax-rules ()
    ((_ name value)
     (define-syntax name (syntax-rules () ((_) value))))))
(define-getter get-five 5)
(display (get-five))
(newline)

;; A macro defining a name from its input and a name of its own: the own
;; one stays invisible to the user's code.
(define-syntax define-with-helper
  (syntax-rules ()
    ((_ name v) (begin (define helper v) (define (name) helper)))))
(define helper 'user-helper)
(define-with-helper get-v 42)
(display (list (get-v) helper))
(newline)

;; Shadowing a macro keyword with a variable.
(let ((my-or (lambda args 'shadowed)))
  (display (my-or 1 2)))
(newline)

;; if is a core form only as the system binds it.
(let ((if list)) (display (if 1 2 3)))
(newline)

;; A recursive macro that counts its arguments at expansion time.
(define-syntax count-args
  (syntax-rules ()
    ((_) 0)
    ((_ x rest ...) (+ 1 (count-args rest ...)))))
(display (count-args a b c d))
(newline)

;; Two uses of a macro define its own name twice in one body, each use a
;; variable of its own; so do two macros a macro defines with a helper each.
(define-syntax define-counter
  (syntax-rules () ((_ get) (begin (define n 0) (define (get) (set! n (+ n 1)) n)))))
(define-counter count-a)
(define-counter count-b)
(count-a)
(display (list (count-a) (count-b)))
(let ()
  (define-counter inner-a)
  (define-counter inner-b)
  (inner-b)
  (display (list (inner-a) (inner-b))))
(define-syntax define-scaler
  (syntax-rules ()
    ((_ name k) (begin (define (helper x) (* x k))
                       (define-syntax name (syntax-rules () ((_ y) (helper y))))))))
(define-scaler triple 3)
(define-scaler double 2)
(display (list (triple 5) (double 5)))
(newline)
