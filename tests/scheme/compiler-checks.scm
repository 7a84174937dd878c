;; What the compiler checks for the program: the arguments of one-argument
;; + and *, and the shape of core forms and the place of definitions, which
;; raise a condition naming the form instead of being accepted (a define in
;; a local expression would make a global) or failing inside the compiler.
(define (show . xs) (for-each display xs) (newline))
(define (outcome thunk)
  (call/cc
   (lambda (k)
     (with-exception-handler (lambda (c) (k (list 'raised c))) thunk))))

(show (outcome (lambda () (+ 'a))))
(show (outcome (lambda () (* 'a))))
(define (plus x) (+ x))
(define (times x) (* x))
(show (outcome (lambda () (plus "1"))))
(show (outcome (lambda () (times #\a))))
(show (plus 7) " " (times 2/3) " " (plus -0.0) " " (times -0.0))

(for-each
 (lambda (form) (show (outcome (lambda () (eval form '())))))
 '((define 5 1) (set! 5 1) (lambda (x x) x) (let ((x 1) (x 2)) x) (let ((1 2)) 1)
   (if) (quote) (quote 1 2) (define) (set! x) (let ((x)) x) (cond 5) (+ 1 . 2)
   (let loop ((i 0) (i 1)) i) (letrec ((a 1) (a 2)) a) (receive (a a) (values 1 2) a)
   (cond (1 => car cdr)) (case) (f 1 . 2)
   (lambda () (if (f) (define x 2)) 1)))

;; At top level a define in an expression still defines a global here.
(if #t (define top-level-defined 'yes))
(show top-level-defined)
