;; syntax-case patterns and templates, the syntax procedures, quasisyntax,
;; with-syntax, identifier-syntax and variable transformers.
(import (rnrs))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

;; Ellipsis followed by more elements, dotted tails, vectors, nesting.
(define-syntax parts
  (lambda (x)
    (syntax-case x ()
      ((_ (a ... b c) . rest) #''((a ...) b c rest))
      ((_ #(v ...) w) #''(vector (v ...) w))
      ((_ ((k v ...) ...)) #''((k ...) (v ... ...) ((k v) ...) ...))
      ((_ other) #''other))))
(show (parts (1 2 3 4) . 5))
(show (parts (1 2)))
(show (parts #(x y z) w))
(show (parts ((a 1 2) (b) (c 3))))
(show (parts lone))

;; Literals and fenders.
(define-syntax classify
  (lambda (x)
    (syntax-case x (=> else)
      ((_ => e) #''arrow)
      ((_ else) #''else-keyword)
      ((_ n) (number? (syntax->datum #'n)) #''number)
      ((_ n) (identifier? #'n) #''identifier)
      ((_ . _) #''other))))
(show (list (classify => 1) (classify else) (classify 3) (classify foo) (classify "s")))
(show (let ((else 1)) (classify else)))

;; The escape (... ...) in templates.
(define-syntax define-ellipsis-macro
  (syntax-rules ()
    ((_ name) (define-syntax name (syntax-rules () ((_ x (... ...)) (list x (... ...))))))))
(define-ellipsis-macro listify)
(show (listify 1 2 3))

;; datum->syntax breaks hygiene on purpose.
(define-syntax with-it
  (lambda (x)
    (syntax-case x ()
      ((k e body) (with-syntax ((it (datum->syntax #'k 'it))) #'(let ((it e)) body))))))
(show (with-it 42 (+ it 1)))

;; generate-temporaries and quasisyntax.
(define-syntax my-let-values-2
  (lambda (x)
    (syntax-case x ()
      ((_ (a b) e body)
       (with-syntax (((t1 t2) (generate-temporaries '(1 2))))
         #`(call-with-values (lambda () e) (lambda (t1 t2) (let ((a t1) (b t2)) body))))))))
(show (my-let-values-2 (p q) (values 1 2) (list p q)))
(define-syntax unrolled
  (lambda (x)
    (syntax-case x ()
      ((_ n e) #`(list #,@(let loop ((i (syntax->datum #'n)) (acc '()))
                            (if (= i 0) acc (loop (- i 1) (cons #'e acc)))))))))
(show (unrolled 3 'x))
(show (syntax->datum (let ((a 1)) #`(a #,(+ 1 2) #,@(list 4 5) c))))
(show (syntax->datum (quasisyntax (1 (unsyntax (+ 1 1)) #`(#,(x))))))

;; identifier-syntax, with and without set!.
(define counter 0)
(define-syntax ticks (identifier-syntax (begin (set! counter (+ counter 1)) counter)))
(show (list ticks ticks))
(define store (vector 0))
(define-syntax cell
  (identifier-syntax
   (_ (vector-ref store 0))
   ((set! _ v) (vector-set! store 0 v))))
(set! cell 9)
(show (list cell (vector-ref store 0)))
(define-syntax ref-fun (identifier-syntax car))
(show (ref-fun '(1 2)))

;; make-variable-transformer directly.
(define-syntax logged
  (make-variable-transformer
   (lambda (x)
     (syntax-case x (set!)
       ((set! _ v) #'(list 'set v))
       ((_ a ...) #'(list 'call a ...))
       (_ #''ref)))))
(show (list logged (logged 1 2) (set! logged 3)))

;; syntax->datum, identifier?, and templates keeping vectors.
(show (syntax->datum #'(a #(b c) "d" 1)))
(show (list (identifier? #'a) (identifier? #'(a)) (identifier? 'a)))
(define-syntax vec-of
  (syntax-rules () ((_ x ...) '#(x ... end))))
(show (vec-of 1 2))

;; A pattern variable bound to a list under two ellipses, used under one.
(define-syntax flat
  (syntax-rules () ((_ (x ...) ...) '(x ... ...))))
(show (flat (1 2) () (3)))

;; syntax-case on ordinary data.
(show (syntax-case '(1 2 3) () ((a b ...) (list (syntax->datum #'a) (syntax->datum #'(b ...))))))
(show (syntax-case 5 () (x (syntax->datum #'x))))
;; Templates build proper lists.
(show (list (list? (syntax-case '(1 2 3) () ((a x ...) #'(x ...))))
            (list? (syntax-case '(1 2) () ((x ...) #`(x ...))))
            (list? (syntax-case '((a) (b c)) () (((x ...) ...) #'(x ... ...))))))
