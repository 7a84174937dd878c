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
;; compiler's receive, a lambda applied to its arguments a let, local
;; procedures nothing refers to are left out, and a reference that may
;; come before its variable's letrec init has run is checked.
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
                (build-application (build-primref 'assertion-violation)
                                   (list (build-data 'case-lambda)
                                         (build-data "wrong number of arguments") args))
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
  (let ((saved (list expand/reference-counts expand/groups)))
    (set! expand/groups (make-eq-hashtable))
    (set! expand/reference-counts (expand/analyse x))
    (let ((core (expand/rewrite x)))
      (set! expand/reference-counts (car saved))
      (set! expand/groups (cadr saved))
      core)))

;; How often each symbol is referenced in x (outside quoted data): a
;; letrec* binding of a lambda that nothing references is left out, which
;; also keeps the compiler from inlining into a procedure that is dropped.
(define expand/reference-counts #f)

;; The letrec restriction. The variables of a letrec, letrec* or
;; library-letrec* (a body's definitions) must not be referenced before
;; their initial values are in place; such a reference raises &assertion.
;; Most references cannot be early: those in the body, those in a letrec*
;; init to variables before it, and those in a lambda bound by the form
;; that no init can call. The analysis finds, for each lambda bound by the
;; form, the first init during which it may be called (it is referenced
;; from that init, or from a lambda that may be called then); a reference
;; is checked at run time when it is made during an init (or in a lambda
;; that init may call) and names the variable of that init or a later one
;; (any variable, for letrec, whose variables get their values together).
;; A checked form keeps a vector of flags, one set after each checked
;; variable gets its value.
;;
;; A group: its kind, where the walk is in it (pos: (early . i) in the
;; code of init i, outside the lambdas the form binds; (lambda . j) in the
;; lambda bound to variable j; #f in the body), per variable whether its
;; init is a lambda, the first init that may call that lambda (reach), the
;; variables each lambda refers to (calls), and the flags' variable with
;; the variables checked.
(define-image-record letrec-group (kind pos lambda? reach calls flags checked))

;; variable -> (group . index), for every variable of such a form in x.
(define expand/groups #f)

;; ((var init) ...) of the three forms.
(define (expand/group-bindings x)
  (if (eq? (car x) 'library-letrec*)
      (map (lambda (b) (list (car b) (caddr b))) (caddr x))
      (cadr x)))

(define (expand/group-form? x)
  (and (memq (car x) '(letrec letrec* library-letrec*))
       (pair? (cdr x))
       (if (eq? (car x) 'library-letrec*)
           (and (pair? (cddr x)) (list? (caddr x)) (pair? (cdddr x)))
           (and (list? (cadr x)) (pair? (cddr x))))))

(define (expand/group-body x)
  (if (eq? (car x) 'library-letrec*) (cadddr x) (caddr x)))

(define (expand/lambda-init? init)
  (and (pair? init) (eq? (car init) 'lambda) (pair? (cdr init)) (pair? (cddr init))))

(define (expand/make-group x)
  (let* ((bindings (expand/group-bindings x))
         (n (length bindings))
         (group (make-letrec-group (if (eq? (car x) 'letrec) 'letrec 'letrec*) #f
                                   (list->vector (map (lambda (b) (expand/lambda-init? (cadr b))) bindings))
                                   (make-vector n #f) (make-vector n '()) #f '())))
    (let loop ((bs bindings) (k 0))
      (unless (null? bs)
        (hashtable-set! expand/groups (caar bs) (cons group k))
        (loop (cdr bs) (+ k 1))))
    group))

;; Counts the references of x and fills in the groups.
(define (expand/analyse x)
  (let ((counts (make-eq-hashtable)))
    (define (reference! sym)
      (hashtable-set! counts sym (+ 1 (hashtable-ref counts sym 0)))
      (let ((entry (hashtable-ref expand/groups sym #f)))
        (when entry
          (let* ((group (car entry)) (k (cdr entry)) (pos (letrec-group-pos group)))
            (when pos
              (if (eq? (car pos) 'early)
                  (when (vector-ref (letrec-group-lambda? group) k)
                    (let ((reach (letrec-group-reach group)))
                      (when (or (not (vector-ref reach k)) (< (cdr pos) (vector-ref reach k)))
                        (vector-set! reach k (cdr pos)))))
                  (let ((calls (letrec-group-calls group)))
                    (vector-set! calls (cdr pos) (cons k (vector-ref calls (cdr pos)))))))))))
    (define (walk x)
      (cond ((symbol? x) (reference! x))
            ((not (pair? x)))
            ((eq? (car x) 'quote))
            ((and (eq? (car x) 'lambda) (pair? (cdr x)) (pair? (cddr x))) (walk (caddr x)))
            ((eq? (car x) 'case-lambda)
             (for-each (lambda (clause) (when (and (pair? clause) (pair? (cdr clause))) (walk (cadr clause))))
                       (cdr x)))
            ((and (eq? (car x) 'set!) (pair? (cdr x)) (pair? (cddr x))) (walk (caddr x)))
            ;; The bound names themselves are no references.
            ((expand/group-form? x)
             (let ((group (expand/make-group x)))
               (let loop ((bs (expand/group-bindings x)) (k 0))
                 (unless (null? bs)
                   (let ((init (cadar bs)))
                     (if (expand/lambda-init? init)
                         (begin (set-letrec-group-pos! group (cons 'lambda k)) (walk (caddr init)))
                         (begin (set-letrec-group-pos! group (cons 'early k)) (walk init))))
                   (loop (cdr bs) (+ k 1))))
               (set-letrec-group-pos! group #f)
               (walk (expand/group-body x))
               (expand/propagate-reach! group)))
            (else (let loop ((x x))
                    (cond ((pair? x) (walk (car x)) (loop (cdr x)))
                          ((symbol? x) (walk x)))))))
    (walk x)
    counts))

;; A lambda that may be called during init i makes the lambdas it refers
;; to callable then too: the smallest such i, from the seeds outwards in
;; increasing order, each lambda visited once.
(define (expand/propagate-reach! group)
  (let* ((reach (letrec-group-reach group))
         (calls (letrec-group-calls group))
         (lambda? (letrec-group-lambda? group))
         (n (vector-length reach))
         (seeds (list-sort (lambda (a b) (< (vector-ref reach a) (vector-ref reach b)))
                           (filter (lambda (k) (vector-ref reach k)) (expand/indexes n))))
         (done (make-vector n #f)))
    (for-each
     (lambda (seed)
       (unless (vector-ref done seed)
         (let ((value (vector-ref reach seed)))
           (let visit ((todo (list seed)))
             (unless (null? todo)
               (let ((k (car todo)))
                 (if (vector-ref done k)
                     (visit (cdr todo))
                     (begin
                       (vector-set! done k #t)
                       (vector-set! reach k value)
                       (visit (append (filter (lambda (j) (and (vector-ref lambda? j) (not (vector-ref done j))))
                                              (vector-ref calls k))
                                      (cdr todo)))))))))))
     seeds)))

;; A reference to sym at the current point of the rewrite: the variable
;; itself, or its check.
(define (expand/reference sym)
  (let ((entry (and expand/groups (hashtable-ref expand/groups sym #f))))
    (if (and entry (expand/early-reference? (car entry) (cdr entry)))
        (expand/checked-reference (car entry) (cdr entry) sym)
        sym)))

(define (expand/early-reference? group k)
  (let ((pos (letrec-group-pos group)))
    (and pos
         (let ((from (if (eq? (car pos) 'early)
                         (cdr pos)
                         (vector-ref (letrec-group-reach group) (cdr pos)))))
           (and from (or (eq? (letrec-group-kind group) 'letrec) (>= k from)))))))

(define (expand/checked-reference group k sym)
  (unless (letrec-group-flags group) (set-letrec-group-flags! group (gensym 'initialized)))
  (unless (memv k (letrec-group-checked group))
    (set-letrec-group-checked! group (cons k (letrec-group-checked group))))
  (list 'if (list (expand/primitive-location 'vector-ref) (letrec-group-flags group) (list 'quote k))
        sym
        (list (expand/primitive-location 'assertion-violation) ''letrec
              "reference to uninitialized variable on letrec" (list 'quote (ungensym sym)))))

;; The rewritten bindings ((var init) ...) of a group with the flags set
;; where the group is checked: after each checked variable of a letrec*,
;; after the last variable of a letrec. kept: the original indexes.
(define (expand/flagged-bindings group bindings kept)
  (let ((flags (and group (letrec-group-flags group)))
        (checked (if group (letrec-group-checked group) '())))
    (define (setter ks)
      (list (gensym 'flag)
            (cons 'begin
                  (map (lambda (k) (list (expand/primitive-location 'vector-set!) flags (list 'quote k) #t))
                       ks))))
    (cond ((not (and group flags)) bindings)
          ((eq? (letrec-group-kind group) 'letrec) (append bindings (list (setter checked))))
          (else
           (let loop ((bs bindings) (ks kept) (acc '()))
             (if (null? bs)
                 (reverse acc)
                 (loop (cdr bs) (cdr ks)
                       (if (memv (car ks) checked)
                           (cons (setter (list (car ks))) (cons (car bs) acc))
                           (cons (car bs) acc)))))))))

;; The core of a group around its flags' vector, when it has one.
(define (expand/with-flags group n core)
  (if (and group (letrec-group-flags group))
      (list 'let (list (list (letrec-group-flags group)
                             (list (expand/primitive-location 'make-vector) (list 'quote n) #f)))
            core)
      core))

(define (expand/dead-lambda-binding? b)
  (and expand/reference-counts
       (= 0 (hashtable-ref expand/reference-counts (car b) 0))
       (pair? (cadr b))
       (eq? (car (cadr b)) 'lambda)))

;; The rewritten inits of a group's bindings, each in its place, and the
;; body: (inits . body).
(define (expand/rewrite-group group bindings body)
  (let ((inits (let loop ((bs bindings) (k 0) (acc '()))
                 (if (null? bs)
                     (reverse acc)
                     (let ((init (cadar bs)))
                       (when group
                         (set-letrec-group-pos! group (cons (if (expand/lambda-init? init) 'lambda 'early) k)))
                       (let ((code (expand/rewrite init)))
                         (loop (cdr bs) (+ k 1) (cons code acc))))))))
    (when group (set-letrec-group-pos! group #f))
    (cons inits (expand/rewrite body))))

(define (expand/rewrite x)
  (cond
   ((symbol? x) (expand/reference x))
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
      ((set!)
       (if (and (pair? (cdr x)) (pair? (cddr x)))
           (list 'set! (cadr x) (expand/rewrite (caddr x)))
           (expand/rewrite-application x)))
      ((letrec letrec*) (expand/letrec->core x))
      ((library-letrec*) (expand/library-letrec*->core x))
      (else (expand/rewrite-application x))))))

(define (expand/group-of x)
  (let ((bindings (expand/group-bindings x)))
    (and (pair? bindings)
         (let ((entry (hashtable-ref expand/groups (caar bindings) #f)))
           (and entry (car entry))))))

(define (expand/letrec->core x)
  (let* ((bindings (cadr x))
         (group (expand/group-of x))
         (parts (expand/rewrite-group group bindings (caddr x)))
         ;; (var init index) of the bindings kept.
         (kept (let loop ((bs bindings) (inits (car parts)) (k 0) (acc '()))
                 (cond ((null? bs) (reverse acc))
                       ((expand/dead-lambda-binding? (car bs)) (loop (cdr bs) (cdr inits) (+ k 1) acc))
                       (else (loop (cdr bs) (cdr inits) (+ k 1) (cons (list (caar bs) (car inits) k) acc)))))))
    (if (null? kept)
        (cdr parts)
        (expand/with-flags
         group (length bindings)
         (list (car x)
               (expand/flagged-bindings group (map (lambda (b) (list (car b) (cadr b))) kept) (map caddr kept))
               (cdr parts))))))

(define (expand/indexes n)
  (let loop ((k (- n 1)) (acc '()))
    (if (< k 0) acc (loop (- k 1) (cons k acc)))))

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
  (let* ((bindings (caddr x))
         (group (expand/group-of x))
         (parts (expand/rewrite-group group (map (lambda (b) (list (car b) (caddr b))) bindings) (cadddr x)))
         (body (cdr parts)))
    (let ((stores (let loop ((bs bindings) (acc '()))
                    (cond ((null? bs) (reverse acc))
                          ((cadr (car bs))
                           (loop (cdr bs) (cons (list 'set! (cadr (car bs)) (car (car bs))) acc)))
                          (else (loop (cdr bs) acc))))))
      (if (null? bindings)
          body
          (expand/with-flags
           group (length bindings)
           (list 'letrec*
                 (expand/flagged-bindings group (map (lambda (b init) (list (car b) init)) bindings (car parts))
                                          (expand/indexes (length bindings)))
                 (if (null? stores) body (cons 'begin (append stores (list body))))))))))
