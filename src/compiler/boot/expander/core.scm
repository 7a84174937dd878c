;; The core language: what expansion produces, its builders, and
;; expanded->core, which hands it to the compiler.
;;
;; Core forms: a symbol (a lexical variable or a global location),
;; (quote datum), (lambda formals body), (letrec ((var expr) ...) body),
;; (letrec* ((var expr) ...) body), (library-letrec* name ((var location
;; expr) ...) body), (begin expr ...), (set! var expr), (if test then else),
;; (and expr ...), (or expr ...), (primitive name) and applications. The
;; compiler knows every head but primitive and library-letrec*, which
;; expanded->core rewrites: a primitive becomes the location the primitive
;; table gives, else the global of its name; a library-letrec* becomes a
;; letrec* that stores each variable in its location once the definitions
;; have run, so that the body's own calls stay calls of known local
;; procedures while other libraries reach the variables by location.
;;
;; Offers: the build- procedures and expanded->core.

(define (build-data datum) (list 'quote datum))

(define (build-primref name) (list 'primitive name))

(define (build-application proc args) (cons proc args))

(define (build-conditional test then else) (list 'if test then else))

(define (build-one-armed-conditional test then) (list 'if test then))

(define (build-lambda formals body) (list 'lambda formals body))

(define (build-assignment var expr) (list 'set! var expr))

(define (build-void) (list (build-primref 'void)))

(define (expand/void-form? x)
  (and (pair? x) (null? (cdr x)) (equal? (car x) '(primitive void))))

(define (build-sequence exprs)
  (let loop ((exprs exprs))
    (cond ((null? (cdr exprs)) (car exprs))
          ((expand/void-form? (car exprs)) (loop (cdr exprs)))
          (else (cons 'begin exprs)))))

(define (build-let vars inits body)
  (if (null? vars) body (cons (build-lambda vars body) inits)))

(define (build-letrec vars inits body)
  (if (null? vars) body (list 'letrec (map list vars inits) body)))

(define (build-letrec* vars inits body)
  (if (null? vars) body (list 'letrec* (map list vars inits) body)))

(define (build-library-letrec* name vars locs inits body)
  (list 'library-letrec* name (map list vars locs inits) body))

;; clauses: ((formals . body) ...). Several clauses become one procedure with
;; a rest parameter that picks the first clause the argument count fits.
(define (build-case-lambda clauses)
  (if (null? (cdr clauses))
      (build-lambda (caar clauses) (cdar clauses))
      (let ((args (gensym 'args))
            (n (gensym 'n)))
        (build-lambda
         args
         (build-let
          (list n) (list (build-application (build-primref 'length) (list args)))
          (let loop ((clauses clauses))
            (if (null? clauses)
                (build-application (build-primref 'error)
                                   (list (build-data 'apply) (build-data "invalid arg count")))
                (let* ((formals (caar clauses))
                       (required (expand/count-required formals)))
                  (build-conditional
                   (build-application (build-primref (if (list? formals) '= '>=))
                                      (list n (build-data required)))
                   (build-application (build-primref 'apply)
                                      (list (build-lambda formals (cdar clauses)) args))
                   (loop (cdr clauses)))))))))))

(define (expand/count-required formals)
  (let loop ((f formals) (n 0))
    (if (pair? f) (loop (cdr f) (+ n 1)) n)))

;; expanded->core ---------------------------------------------------------------

(define (expand/primitive-location name)
  (or ((current-primitive-locations) name) name))

(define (expanded->core x)
  (cond
   ((symbol? x) x)
   ((not (pair? x)) (assertion-violation 'rewrite (format "invalid form ~s ~s" x x)))
   (else
    (case (car x)
      ((quote define) x)
      ((primitive) (expand/primitive-location (cadr x)))
      ((lambda) (list 'lambda (cadr x) (expanded->core (caddr x))))
      ((case-lambda)
       (cons 'case-lambda
             (map (lambda (clause) (list (car clause) (expanded->core (cadr clause))))
                  (cdr x))))
      ((letrec letrec*)
       (list (car x)
             (map (lambda (b) (list (car b) (expanded->core (cadr b)))) (cadr x))
             (expanded->core (caddr x))))
      ((library-letrec*) (expand/library-letrec*->core x))
      (else (map expanded->core x))))))

(define (expand/library-letrec*->core x)
  (let ((bindings (caddr x))
        (body (expanded->core (cadddr x))))
    (let ((stores (let loop ((bs bindings) (acc '()))
                    (cond ((null? bs) (reverse acc))
                          ((cadr (car bs))
                           (loop (cdr bs) (cons (list 'set! (cadr (car bs)) (car (car bs))) acc)))
                          (else (loop (cdr bs) acc))))))
      (if (null? bindings)
          body
          (list 'letrec*
                (map (lambda (b) (list (car b) (expanded->core (caddr b)))) bindings)
                (if (null? stores) body (cons 'begin (append stores (list body)))))))))
