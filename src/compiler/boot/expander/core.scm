;; The core language: what expansion produces, its builders, and
;; expanded->core, which hands it to the compiler.
;;
;; Core forms: a symbol (a lexical variable or a global location),
;; (quote datum), (lambda formals body [position]), (letrec ((var expr) ...) body),
;; (letrec* ((var expr) ...) body), (library-letrec* name ((var location
;; expr) ...) body), (begin expr ...), (set! var expr), (if test then else),
;; (and expr ...), (or expr ...), (primitive name) and applications. The
;; compiler knows every head but primitive and library-letrec*, which
;; expanded->core rewrites: a primitive becomes the location the primitive
;; table gives, else the global of its name; a library-letrec* becomes a
;; letrec* that stores each variable in its location once the definitions
;; have run, so that the body's own calls stay calls of known local
;; procedures while other libraries reach the variables by location. On the
;; way, (call-with-values (lambda () e) (lambda formals body)) becomes the
;; compiler's receive, and local procedures nothing refers to are left out.
;;
;; Offers: the build- procedures and expanded->core.

(define (build-data datum) (list 'quote datum))

(define (build-primref name) (list 'primitive name))

(define (build-application proc args) (cons proc args))

(define (build-conditional test then else) (list 'if test then else))

(define (build-one-armed-conditional test then) (list 'if test then))

(define (build-lambda formals body) (list 'lambda formals body))

;; A lambda with the reader's position of the form it came from (or #f),
;; which expanded->core hands on to the compiler, so that the procedure
;; names its file and line.
(define (build-lambda/source formals body info)
  (if info (list 'lambda formals body info) (build-lambda formals body)))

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
  (set! expand/reference-counts (expand/count-references x))
  (let ((core (expand/rewrite x)))
    (set! expand/reference-counts #f)
    core))

;; How often each symbol is referenced in x (outside quoted data): a
;; letrec* binding of a lambda that nothing references is left out, which
;; also keeps the compiler from inlining into a procedure that is dropped.
(define expand/reference-counts #f)

(define (expand/count-references x)
  (let ((counts (make-eq-hashtable)))
    (let walk ((x x))
      (cond ((symbol? x) (hashtable-set! counts x (+ 1 (hashtable-ref counts x 0))))
            ((not (pair? x)))
            ((eq? (car x) 'quote))
            ((and (eq? (car x) 'lambda) (pair? (cdr x)) (pair? (cddr x))) (walk (caddr x)))
            ((eq? (car x) 'case-lambda)
             (for-each (lambda (clause) (when (and (pair? clause) (pair? (cdr clause))) (walk (cadr clause))))
                       (cdr x)))
            ;; The bound names themselves are no references.
            ((and (memq (car x) '(letrec letrec*)) (pair? (cdr x)) (list? (cadr x)))
             (for-each (lambda (b) (when (pair? b) (for-each walk (cdr b)))) (cadr x))
             (for-each walk (cddr x)))
            ((and (eq? (car x) 'library-letrec*) (pair? (cdr x)) (pair? (cddr x)) (list? (caddr x)))
             (for-each (lambda (b) (when (pair? b) (for-each walk (cdr b)))) (caddr x))
             (for-each walk (cdddr x)))
            (else (let loop ((x x))
                    (cond ((pair? x) (walk (car x)) (loop (cdr x)))
                          ((symbol? x) (walk x)))))))
    counts))

(define (expand/dead-lambda-binding? b)
  (and expand/reference-counts
       (= 0 (hashtable-ref expand/reference-counts (car b) 0))
       (pair? (cadr b))
       (eq? (car (cadr b)) 'lambda)))

(define (expand/rewrite x)
  (cond
   ((symbol? x) x)
   ((null? x) (assertion-violation 'rewrite (format "invalid form ~s ~s" x x)))
   ((not (pair? x)) x)
   (else
    (case (car x)
      ((quote define) x)
      ((primitive) (expand/primitive-location (cadr x)))
      ((lambda)
       (let ((code (list 'lambda (cadr x) (expand/rewrite (caddr x)))))
         (when (pair? (cdddr x)) (set-source-info! code (cadddr x)))
         code))
      ((case-lambda)
       (cons 'case-lambda
             (map (lambda (clause) (list (car clause) (expand/rewrite (cadr clause))))
                  (cdr x))))
      ((letrec letrec*)
       (let ((bindings (filter (lambda (b) (not (expand/dead-lambda-binding? b))) (cadr x))))
         (if (null? bindings)
             (expand/rewrite (caddr x))
             (list (car x)
                   (map (lambda (b) (list (car b) (expand/rewrite (cadr b)))) bindings)
                   (expand/rewrite (caddr x))))))
      ((library-letrec*) (expand/library-letrec*->core x))
      (else (expand/rewrite-application x))))))

;; ((primitive call-with-values) (lambda () e) (lambda formals body)) is a
;; receive, which the compiler binds without a closure or a list; a lambda
;; applied to as many arguments as it has parameters is a let.
(define (expand/rewrite-application x)
  (cond
   ((and (equal? (car x) '(primitive call-with-values))
         (pair? (cdr x)) (pair? (cddr x)) (null? (cdddr x))
         (expand/lambda-form? (cadr x) 0)
         (expand/lambda-form? (caddr x) #f))
    (list 'receive (cadr (caddr x)) (expand/rewrite (caddr (cadr x)))
          (expand/rewrite (caddr (caddr x)))))
   ((and (expand/lambda-form? (car x) #f) (list? (cadr (car x)))
         (= (length (cadr (car x))) (length (cdr x))))
    (list 'let (map (lambda (var init) (list var (expand/rewrite init))) (cadr (car x)) (cdr x))
          (expand/rewrite (caddr (car x)))))
   (else (map expand/rewrite x))))

(define (expand/lambda-form? x arity)
  (and (pair? x) (eq? (car x) 'lambda) (pair? (cdr x)) (pair? (cddr x))
       (or (null? (cdddr x)) (null? (cddddr x)))
       (or (not arity) (null? (cadr x)))))

(define (expand/library-letrec*->core x)
  (let ((bindings (caddr x))
        (body (expand/rewrite (cadddr x))))
    (let ((stores (let loop ((bs bindings) (acc '()))
                    (cond ((null? bs) (reverse acc))
                          ((cadr (car bs))
                           (loop (cdr bs) (cons (list 'set! (cadr (car bs)) (car (car bs))) acc)))
                          (else (loop (cdr bs) acc))))))
      (if (null? bindings)
          body
          (list 'letrec*
                (map (lambda (b) (list (car b) (expand/rewrite (caddr b)))) bindings)
                (if (null? stores) body (cons 'begin (append stores (list body)))))))))
