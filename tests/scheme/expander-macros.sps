;; Macros in less common shapes: transformers closing over their own
;; bindings, macro-defining macros used in the same body, local variables
;; behind identifier-syntax, literals compared by meaning, the ellipsis
;; shadowed, quasiquote in templates, and set! through a variable
;; transformer.
(import (rnrs))
(define-syntax show (syntax-rules () ((_ e) (begin (write e) (newline)))))
;; A transformer closing over its own bindings.
(define-syntax five (let ((x 5)) (lambda (stx) x)))
(show (five))
(define-syntax counter-macro
  (let ((n 0))
    (lambda (stx) (set! n (+ n 1)) n)))
(show (list (counter-macro) (counter-macro)))
;; A macro defining a macro and using it in the same body.
(define (f)
  (define-syntax def-m (syntax-rules () ((_ name v) (define-syntax name (syntax-rules () ((_) v))))))
  (def-m get-7 7)
  (get-7))
(show (f))
;; Local variable through identifier-syntax.
(show (let ((v 10)) (let-syntax ((w (identifier-syntax v))) (+ w 1))))
;; syntax-case with a literal compared by meaning.
(define-syntax is-plus?
  (lambda (x) (syntax-case x () ((_ op) (if (free-identifier=? #'op #'+) #''yes #''no)))))
(show (list (is-plus? +) (is-plus? -) (let ((+ -)) (is-plus? +))))
;; A loop macro introducing a binding the user names.
(define-syntax for
  (syntax-rules (in)
    ((_ x in lst body ...) (for-each (lambda (x) body ...) lst))))
(for y in '(1 2 3) (display y))
(newline)
;; Generated definitions in a lambda body, used before and after.
(define (g)
  (define-syntax defs (syntax-rules () ((_ (n v) ...) (begin (define n v) ...))))
  (defs (a 1) (b 2))
  (+ a b))
(show (g))
;; Vector patterns and templates with ellipses.
(define-syntax rev-vec
  (syntax-rules () ((_ #(a ...)) (reverse '(a ...)))))
(show (rev-vec #(1 2 3)))
;; Shadowing the ellipsis.
(define-syntax my-list
  (syntax-rules () ((_ x ...) (list x ...))))
(show (let ((... 1)) ...))
;; A macro whose output contains its own quoted input.
(define-syntax quote-it (syntax-rules () ((_ e) '(e e))))
(show (quote-it (a b)))
;; Nested quasiquote inside a template.
(define-syntax qq (syntax-rules () ((_ x) `(x ,x ,@(list x)))))
(show (let ((z 3)) (qq z)))
;; set! of a variable transformer from inside a lambda.
(define box-v 0)
(define-syntax bv (identifier-syntax (_ box-v) ((set! _ e) (set! box-v (* 2 e)))))
((lambda () (set! bv 21)))
(show bv)
