;; Pass 1: derived forms and macros, then translation of S-expressions into
;; iforms.
;;
;; The compile-time environment is a list of $LVAR iforms, innermost first.
;; Special-form heads are compared by symbol alone, whether or not a local
;; variable of that name is in scope. Every rewrite copies the source
;; information of the form it replaces, so closures still name their line.

(define top-level-macros '())

(define (make-compile-error who message irritants)
  (list who message irritants))

(define (pass1/with-source new old)
  (if (and (pair? new) (pair? old) (source-info old))
      (set-source-info! new (source-info old)))
  new)

(define (pass1/proper-list? x) (list? x))

;; Formals -> (symbols reqargs . optarg): the parameters as a proper list,
;; the number of required ones and whether the last is a rest parameter;
;; #f when they are not distinct symbols.
(define (pass1/parse-formals formals)
  (let loop ((f formals) (acc '()) (n 0))
    (cond ((null? f)
           (and (pass1/distinct? acc) (cons (reverse acc) (cons n #f))))
          ((symbol? f)
           (let ((all (cons f acc)))
             (and (pass1/distinct? all) (cons (reverse all) (cons n #t)))))
          ((and (pair? f) (symbol? (car f))) (loop (cdr f) (cons (car f) acc) (+ n 1)))
          (else #f))))

;; Are the elements of the proper list distinct (by eq?)?
(define (pass1/distinct? xs)
  (if (and (pair? xs) (pair? (cdr xs)) (pair? (cddr xs)) (pair? (cdddr xs))
           (pair? (cddddr xs)))
      (let ((seen (make-eq-hashtable)))
        (let loop ((l xs))
          (cond ((null? l) #t)
                ((hashtable-ref seen (car l) #f) #f)
                (else (hashtable-set! seen (car l) #t) (loop (cdr l))))))
      (let loop ((l xs))
        (cond ((null? l) #t)
              ((memq (car l) (cdr l)) #f)
              (else (loop (cdr l)))))))

;; Syntax checks ----------------------------------------------------------------
;;
;; A malformed form raises a syntax error that names it before any part of
;; it is taken apart, so the compiler never fails inside on bad input.

(define (pass1/malformed name form)
  (if (eq? name 'lambda)
      (error 'compiler "malformed lambda" form)
      (error name (string-append "syntax error: malformed " (symbol->string name)) form)))

(define (pass1/length-between? x low high)
  (let loop ((l x) (n 0))
    (cond ((null? l) (<= low n high))
          ((and (pair? l) (< n high)) (loop (cdr l) (+ n 1)))
          (else #f))))

;; ((var init) ...), the variables distinct when distinct? is true.
(define (pass1/bindings? bindings distinct?)
  (and (pass1/proper-list? bindings)
       (let loop ((b bindings))
         (cond ((null? b) #t)
               ((and (pair? (car b)) (symbol? (caar b))
                     (pass1/length-between? (car b) 2 2))
                (loop (cdr b)))
               (else #f)))
       (or (not distinct?) (pass1/distinct? (compiler/map car bindings)))))

;; (define name), (define name expr), (define (name . formals) body ...),
;; the head possibly curried.
(define (pass1/define-shape? args)
  (and (pair? args)
       (cond ((symbol? (car args)) (pass1/length-between? (cdr args) 0 1))
             ((pair? (car args))
              (let loop ((head (car args)))
                (cond ((symbol? (car head)) (and (pass1/parse-formals (cdr head)) #t))
                      ((pair? (car head))
                       (and (pass1/parse-formals (cdr head)) (loop (car head))))
                      (else #f))))
             (else #f))))

(define (pass1/cond-clauses? clauses)
  (let loop ((c clauses))
    (cond ((null? c) #t)
          ((not (and (pair? (car c)) (pass1/proper-list? (car c)))) #f)
          ((and (pair? (cdar c)) (eq? (cadar c) '=>))
           (and (pass1/length-between? (car c) 3 3) (loop (cdr c))))
          (else (loop (cdr c))))))

(define (pass1/case-clauses? clauses)
  (let loop ((c clauses))
    (cond ((null? c) #t)
          ((and (pair? (car c)) (pass1/proper-list? (car c))
                (or (eq? (caar c) 'else) (pass1/proper-list? (caar c))))
           (loop (cdr c)))
          (else #f))))

;; The shape rules of the forms that pass 1 takes apart itself. Every form
;; is a proper list; an application with an improper argument list is
;; reported under its operator.
(define (pass1/check-form sexp)
  (let ((head (car sexp))
        (args (cdr sexp)))
    (cond
     ((not (list? args))
      (if (and (symbol? head) (memq head pass1/core-forms))
          (pass1/malformed head sexp)
          (error (if (symbol? head) head 'call) "syntax error: malformed call" sexp)))
     ((not (and (symbol? head) (pass1/known-head? head) (memq head pass1/core-forms))) #t)
     ((and (eq? head 'quote) (not (pass1/length-between? args 1 1)))
      (pass1/malformed head sexp))
     ((and (eq? head 'if) (not (pass1/length-between? args 2 3)))
      (pass1/malformed head sexp))
     ((and (eq? head 'define) (not (pass1/define-shape? args)))
      (pass1/malformed head sexp))
     ((and (eq? head 'set!)
           (not (and (pass1/length-between? args 2 2) (symbol? (car args)))))
      (pass1/malformed head sexp))
     ((eq? head 'let)
      (if (not (if (and (pair? args) (symbol? (car args)))
                   (and (pair? (cdr args)) (pass1/bindings? (cadr args) #t))
                   (and (pair? args) (pass1/bindings? (car args) #t))))
          (pass1/malformed head sexp)))
     ((or (eq? head 'letrec) (eq? head 'letrec*))
      (if (not (and (pair? args) (pass1/bindings? (car args) #t)))
          (pass1/malformed head sexp)))
     ((eq? head 'let*)
      (if (not (and (pair? args) (pass1/bindings? (car args) #f)))
          (pass1/malformed head sexp)))
     ((eq? head 'let1)
      (if (not (and (pair? args) (symbol? (car args)) (pair? (cdr args))))
          (pass1/malformed head sexp)))
     ((and (eq? head 'cond) (not (pass1/cond-clauses? args)))
      (pass1/malformed head sexp))
     ((eq? head 'case)
      (if (not (and (pair? args) (pass1/case-clauses? (cdr args))))
          (pass1/malformed head sexp)))
     ((eq? head 'define-macro)
      (if (not (and (pair? args) (pair? (cdr args))
                    (or (and (symbol? (car args)) (null? (cddr args)))
                        (and (pair? (car args)) (symbol? (caar args))))))
          (pass1/malformed head sexp)))
     ((and (memq head '(%call/cc %call-with-current-continuation
                        %call-with-escape-continuation quasiquote))
           (not (pass1/length-between? args 1 1)))
      (pass1/malformed head sexp))
     ((and (eq? head 'aif) (not (pass1/length-between? args 2 3)))
      (pass1/malformed head sexp))
     (else #t))))

(define (pass1/make-lvars syms)
  (compiler/map (lambda (sym) ($lvar sym #f 0 0)) syms))

;; Derived forms -------------------------------------------------------------

(define (pass1/define->lambda form)
  ;; (define (name . formals) body ...), curried heads included.
  (let loop ((head (cadr form)) (body (cddr form)))
    (if (pair? (car head))
        (loop (car head)
              (list (pass1/with-source (cons 'lambda (cons (cdr head) body)) form)))
        (pass1/with-source
         (list 'define (car head)
               (pass1/with-source (cons 'lambda (cons (cdr head) body)) form))
         form))))

(define (pass1/definition? x)
  (and (pair? x) (eq? (car x) 'define)))

;; Internal definitions of a body become one letrec* around the remaining
;; forms, so an init may use the variables defined before it.
(define (pass1/internal-define->letrec body form)
  (let loop ((forms body) (bindings '()) (rest '()))
    (cond
     ((null? forms)
      (list (pass1/with-source
             (cons 'letrec* (cons (reverse bindings) (reverse rest)))
             form)))
     ((pass1/definition? (car forms))
      (let ((def (if (pair? (cadr (car forms)))
                     (pass1/define->lambda (car forms))
                     (car forms))))
        (loop (cdr forms)
              (cons (list (cadr def) (if (null? (cddr def)) '(undef) (caddr def)))
                    bindings)
              rest)))
     (else (loop (cdr forms) bindings (cons (car forms) rest))))))

(define (pass1/body-has-define? body)
  (and (pair? body)
       (let loop ((b body))
         (cond ((null? b) #f)
               ((not (pair? b)) #f)
               ((pass1/definition? (car b)) #t)
               (else (loop (cdr b)))))))

;; The forms of a body with begin spliced in and macro uses at the head
;; expanded, so that definitions made by macros (define-structure, ...) or
;; grouped by begin are seen as internal definitions. The body itself when
;; there is nothing to do.
(define (pass1/flatten-body body)
  (define (special? x)
    (and (pair? x) (symbol? (car x))
         (or (eq? (car x) 'begin)
             (and (not (memq (car x) pass1/core-forms))
                  (assq (car x) top-level-macros)))))
  (let scan ((b body))
    (cond
     ((not (pair? b)) body)
     ((special? (car b))
      (let loop ((forms body) (acc '()))
        (cond
         ((not (pair? forms)) (reverse acc))
         ((and (pair? (car forms)) (eq? (caar forms) 'begin)
               (pass1/proper-list? (car forms)))
          (loop (append (cdar forms) (cdr forms)) acc))
         ((special? (car forms))
          (loop (cons (pass1/macroexpand (car forms)) (cdr forms)) acc))
         (else (loop (cdr forms) (cons (car forms) acc))))))
     (else (scan (cdr b))))))

;; Heads that pass 1 translates itself: a macro of the same name is never
;; used for them.
(define pass1/core-forms
  '(quote lambda if define let letrec letrec* set! begin and or cond receive
    define-macro undef %call/cc %call-with-current-continuation
    %call-with-escape-continuation values vector
    let1 let* named-let call-with-values when unless aif case quasiquote))

;; A body with its macro uses at the head expanded and begin spliced in;
;; internal definitions turned into a letrec*.
(define (pass1/scope-body body form)
  (if (pass1/proper-list? body)
      (let ((flat (pass1/flatten-body body)))
        (if (pass1/body-has-define? flat)
            (pass1/internal-define->letrec flat form)
            flat))
      body))

(define (pass1/expand-let form)
  (cond
   ((and (pair? (cdr form)) (symbol? (cadr form)))
    ;; Named let: a letrec'd lambda called with the inits. The inits are
    ;; outside the name's scope: when one mentions the name, they are bound
    ;; to temporaries before it.
    (let* ((name (cadr form))
           (bindings (caddr form))
           (body (cdddr form))
           (inits (map cadr bindings))
           (temps (and (pass1/mentions? name inits)
                       (compiler/map (lambda (b) (gensym (car b))) bindings)))
           (loop (pass1/with-source
                  (list 'letrec
                        (list (list name (pass1/with-source
                                          (cons 'lambda (cons (map car bindings) body))
                                          form)))
                        (cons name (or temps inits)))
                  form)))
      (pass1/expand
       (if temps
           (pass1/with-source (list 'let (compiler/map2 list temps inits) loop) form)
           loop))))
   ((and (pair? (cdr form))
         (let ((body (pass1/scope-body (cddr form) form)))
           (and (not (eq? body (cddr form))) body)))
    => (lambda (body)
         (pass1/expand
          (pass1/with-source (cons 'let (cons (cadr form) body)) form))))
   (else form)))

;; Does the symbol occur in one of the forms, outside quoted data?
(define (pass1/mentions? sym forms)
  (define (in-form? x)
    (cond ((eq? x sym) #t)
          ((not (pair? x)) #f)
          ((eq? (car x) 'quote) #f)
          (else (in-forms? x))))
  (define (in-forms? l)
    (cond ((pair? l) (or (in-form? (car l)) (in-forms? (cdr l))))
          (else (eq? l sym))))
  (in-forms? forms))

;; All the nested lets at once: each inner let* would check the bindings
;; after it again, which made a long let* quadratic.
(define (pass1/expand-let* form)
  (let ((body (cddr form)))
    (pass1/expand
     (let nest ((bindings (cadr form)))
       (pass1/with-source
        (if (or (null? bindings) (null? (cdr bindings)))
            (cons 'let (cons bindings body))
            (list 'let (list (car bindings)) (nest (cdr bindings))))
        form)))))

(define (pass1/expand-lambda form)
  (if (pair? (cdr form))
      (let ((body (pass1/scope-body (cddr form) form)))
        (if (eq? body (cddr form))
            form
            (pass1/with-source (cons 'lambda (cons (cadr form) body)) form)))
      form))

(define (pass1/case->cond form)
  (let ((key (gensym 'key)))
    (list 'let (list (list key (cadr form)))
          (cons 'cond
                (map (lambda (clause)
                       (if (eq? (car clause) 'else)
                           clause
                           (cons (list 'memv key (list 'quote (car clause)))
                                 (cdr clause))))
                     (cddr form))))))

;; Quasiquote at nesting level depth; the result builds the list with
;; cons, append and list->vector, and quotes the parts without unquote.
(define (pass1/quasi x depth)
  (cond
   ((vector? x)
    (let ((l (pass1/quasi (vector->list x) depth)))
      (if (and (pair? l) (eq? (car l) 'quote))
          (list 'quote x)
          (list 'list->vector l))))
   ((not (pair? x)) (list 'quote x))
   ((eq? (car x) 'unquote)
    (if (= depth 0)
        (cadr x)
        (pass1/quasi-cons (list 'quote 'unquote)
                          (pass1/quasi (cdr x) (- depth 1)) x)))
   ((eq? (car x) 'quasiquote)
    (pass1/quasi-cons (list 'quote 'quasiquote)
                      (pass1/quasi (cdr x) (+ depth 1)) x))
   ((and (pair? (car x)) (eq? (caar x) 'unquote-splicing))
    (let ((rest (pass1/quasi (cdr x) depth)))
      (if (= depth 0)
          (if (equal? rest '(quote ()))
              (cadar x)
              (list 'append (cadar x) rest))
          (pass1/quasi-cons
           (pass1/quasi-cons (list 'quote 'unquote-splicing)
                             (pass1/quasi (cdar x) (- depth 1)) (car x))
           rest x))))
   (else
    (pass1/quasi-cons (pass1/quasi (car x) depth) (pass1/quasi (cdr x) depth) x))))

(define (pass1/quasi-cons a d x)
  (if (and (pair? a) (eq? (car a) 'quote) (pair? d) (eq? (car d) 'quote))
      (list 'quote x)
      (list 'cons a d)))

(define (expand-quasiquote x depth) (pass1/quasi x depth))

;; One step of the derived-form rules on the head of sexp.
(define (pass1/expand sexp)
  (if (not (pair? sexp))
      sexp
      (let ((head (car sexp)))
        (pass1/check-form sexp)
        (cond
         ((eq? head 'quote) sexp)
         ((eq? head 'define-macro) sexp)
         ((eq? head 'define)
          (if (and (pair? (cdr sexp)) (pair? (cadr sexp)))
              (pass1/expand (pass1/define->lambda sexp))
              sexp))
         ((eq? head 'let1)
          (pass1/expand
           (pass1/with-source
            (cons 'let (cons (list (list (cadr sexp) (caddr sexp))) (cdddr sexp)))
            sexp)))
         ((eq? head 'let) (pass1/expand-let sexp))
         ((eq? head 'let*) (pass1/expand-let* sexp))
         ((eq? head 'call-with-values)
          (if (and (pair? (cdr sexp)) (pair? (cddr sexp)) (null? (cdddr sexp)))
              (let ((vals (gensym 'vals)))
                (pass1/expand
                 (pass1/with-source
                  (list 'receive vals (list (cadr sexp))
                        (list 'apply (caddr sexp) vals))
                  sexp)))
              sexp))
         ((eq? head 'lambda) (pass1/expand-lambda sexp))
         ((eq? head 'when)
          (if (and (pair? (cdr sexp)) (pair? (cddr sexp)) (pass1/proper-list? sexp))
              (pass1/with-source (list 'cond (cdr sexp)) sexp)
              (syntax-error "malformed when")))
         ((eq? head 'unless)
          (if (and (pair? (cdr sexp)) (pair? (cddr sexp)) (pass1/proper-list? sexp))
              (pass1/with-source
               (list 'cond (cons (list 'not (cadr sexp)) (cddr sexp)))
               sexp)
              (syntax-error "malformed unless")))
         ((eq? head 'aif)
          (pass1/expand
           (pass1/with-source
            (list 'let (list (list 'it (cadr sexp)))
                  (cons 'if (cons 'it (cddr sexp))))
            sexp)))
         ((eq? head 'case)
          (pass1/expand (pass1/with-source (pass1/case->cond sexp) sexp)))
         ((eq? head 'quasiquote)
          (pass1/with-source (expand-quasiquote (cadr sexp) 0) sexp))
         (else sexp)))))

(define (pass1/macroexpand sexp)
  (let ((entry (and (pair? sexp) (symbol? (car sexp))
                    (assq (car sexp) top-level-macros))))
    (if entry
        (pass1/expand (vm/apply (cdr entry) (cdr sexp)))
        sexp)))

;; The environment ---------------------------------------------------------------
;;
;; A scope's environment is its lvars in front of the enclosing one, and a
;; plain lookup walks it to the binding. Where scopes nest deeply (a long
;; match: each clause's failure procedure holds the next clause) or bind
;; very many names (a body of many definitions), every reference to an
;; outer or global name would cost the whole length. So the environments
;; pass 1 makes are registered: a large scope's own names get a table, and
;; below a certain depth what a name means in an enclosing environment is
;; remembered per environment. Environments are never changed, so what is
;; remembered stays true; other lists are searched as they are.

(define pass1/searched-depth 32)
(define pass1/searched-scope 8)

;; environment -> #(enclosing-environment depth own-names-table-or-#f)
(define pass1/frames (make-eq-hashtable))
;; environment -> (eq-hashtable name -> lvar or #f)
(define pass1/lookups (make-eq-hashtable))

;; Forgets the registrations, so the environments of earlier compilations
;; are not kept; lookups in environments no longer registered just search.
(define (pass1/reset-env!)
  (set! pass1/frames (make-eq-hashtable))
  (set! pass1/lookups (make-eq-hashtable)))

(define (pass1/frame env) (and (pair? env) (hashtable-ref pass1/frames env #f)))

;; A scope without variables still makes its environment differ from the
;; top level's (), by this lvar that no name finds: a define met inside a
;; local scope is in an expression context.
(define pass1/scope-mark ($lvar #f #f 0 0))

(define (pass1/local-scope? lvars) (pair? lvars))

(define (pass1/extend-env new lvars)
  (let* ((own-lvars (if (null? new) (list pass1/scope-mark) new))
         (env (append own-lvars lvars))
         (outer (pass1/frame lvars))
         (n (length own-lvars))
         (own (and (> n pass1/searched-scope)
                   (let ((t (make-eq-hashtable)))
                     (compiler/for-each
                      (lambda (lvar)
                        (if (not (hashtable-ref t ($lvar.sym lvar) #f))
                            (hashtable-set! t ($lvar.sym lvar) lvar)))
                      own-lvars)
                     t))))
    (hashtable-set! pass1/frames env
                    (vector lvars (+ n (if outer (vector-ref outer 1) (length lvars))) own))
    env))

(define (pass1/lookup sym env)
  (let ((frame (pass1/frame env)))
    (cond
     ((or (not frame) (< (vector-ref frame 1) pass1/searched-depth))
      (pass1/find-symbol-in-lvars sym env))
     ((vector-ref frame 2)
      => (lambda (own)
           (or (hashtable-ref own sym #f)
               (pass1/remembered-lookup sym (vector-ref frame 0)))))
     (else
      (let ((outer (vector-ref frame 0)))
        (let scan ((l env))
          (cond ((eq? l outer) (pass1/remembered-lookup sym outer))
                ((eq? ($lvar.sym (car l)) sym) (car l))
                (else (scan (cdr l))))))))))

(define (pass1/remembered-lookup sym env)
  (if (null? env)
      #f
      (let ((table (or (hashtable-ref pass1/lookups env #f)
                       (let ((t (make-eq-hashtable)))
                         (hashtable-set! pass1/lookups env t)
                         t))))
        (let ((known (hashtable-ref table sym 'unknown)))
          (if (eq? known 'unknown)
              (let ((found (pass1/lookup sym env)))
                (hashtable-set! table sym found)
                found)
              known)))))

;; Translation -----------------------------------------------------------------

(define (pass1/translate sexp lvars tail?)
  (pass1/translate-expanded (pass1/expand sexp) lvars tail?))

(define (pass1/translate-args args lvars)
  (compiler/map (lambda (arg) (pass1/translate arg lvars #f)) args))

(define (pass1/refer->iform sym lvars)
  (let ((lvar (pass1/lookup sym lvars)))
    (if lvar ($local-ref lvar) ($global-ref sym))))

(define (pass1/lambda->iform name sexp lvars)
  (let ((parsed (and (pair? (cdr sexp)) (pass1/proper-list? (cddr sexp))
                     (pass1/parse-formals (cadr sexp)))))
    (if (not parsed)
        (error 'compiler "malformed lambda" sexp))
    (let* ((syms (car parsed))
           (new (pass1/make-lvars syms)))
      ($lambda (cons (source-info sexp) (cons name syms))
               name
               (cadr parsed)
               (cddr parsed)
               new
               (pass1/body->iform (cddr sexp) (pass1/extend-env new lvars) #t)
               '()
               '()))))

(define (pass1/body->iform body lvars tail?)
  (cond
   ((null? body) ($undef))
   ((null? (cdr body)) (pass1/translate (car body) lvars tail?))
   (else
    (let loop ((forms body) (acc '()))
      (if (null? (cdr forms))
          ($seq (reverse (cons (pass1/translate (car forms) lvars tail?) acc)) tail?)
          (loop (cdr forms) (cons (pass1/translate (car forms) lvars #f) acc)))))))

;; The init of a variable; a lambda is named after the variable, so that
;; stack traces and messages name the procedure.
(define (pass1/named-init name sexp lvars)
  (let ((x (pass1/expand sexp)))
    (if (and (pair? x) (eq? (car x) 'lambda))
        (pass1/lambda->iform name x lvars)
        (pass1/translate-expanded x lvars #f))))

(define (pass1/let vars inits body src lvars tail?)
  (let* ((init-iforms (compiler/map2 (lambda (var init) (pass1/named-init var init lvars))
                                     vars inits))
         (new (compiler/map2 (lambda (sym init) ($lvar sym init 0 0)) vars init-iforms)))
    ($let 'let new init-iforms
          (pass1/body->iform body (pass1/extend-env new lvars) tail?)
          tail? src)))

;; letrec and letrec*: an init that is a bare reference to a variable that
;; cannot have its value yet becomes a run-time error. For letrec that is
;; any of the form's variables; for letrec* the variable itself or a later one.
(define (pass1/letrec bindings body src lvars tail? star?)
  (let* ((syms (compiler/map car bindings))
         (new (compiler/map (lambda (sym) ($lvar sym ($undef) 0 0)) syms))
         (inner (pass1/extend-env new lvars))
         (inits (compiler/map (lambda (b) (pass1/named-init (car b) (cadr b) inner)) bindings)))
    (compiler/for-each2 (lambda (lvar init) (vector-set! lvar 2 init)) new inits)
    (let ((err
           (let loop ((is inits) (later new))
             (cond
              ((null? is) #f)
              ((and (iform-tag? (car is) $LOCAL-REF)
                    (memq (vector-ref (car is) 1) (if star? later new)))
               (make-compile-error
                'letrec
                "reference to uninitialized variable on letrec"
                (list (ungensym ($lvar.sym (vector-ref (car is) 1))))))
              (else (loop (cdr is) (cdr later)))))))
      ($let 'rec new inits (pass1/body->iform body inner tail?) tail? src err))))

(define (pass1/receive sexp lvars tail?)
  (let ((parsed (and (pair? (cdr sexp)) (pair? (cddr sexp)) (pair? (cdddr sexp))
                     (pass1/proper-list? (cdddr sexp))
                     (pass1/parse-formals (cadr sexp)))))
    (if (not parsed) (syntax-error "malformed receive"))
    (let* ((new (pass1/make-lvars (car parsed)))
           (vals (pass1/translate (caddr sexp) lvars #f))
           (body (pass1/body->iform (pass1/scope-body (cdddr sexp) sexp)
                                    (pass1/extend-env new lvars) tail?)))
      ($receive new (cadr parsed) (cddr parsed) vals body tail?))))

;; Definitions inside a body became a letrec* before translation; one still
;; met in a local scope stands where only an expression may, and would
;; otherwise define a global.
(define (pass1/define sexp lvars tail?)
  (let ((name (cadr sexp)))
    (if (pass1/local-scope? lvars)
        (error 'define "syntax error: define in an expression context" sexp))
    (if (null? (cddr sexp))
        ($define name ($undef))
        (let ((value (pass1/expand (caddr sexp))))
          (if (and (pair? value) (eq? (car value) 'lambda) (null? (cdddr sexp)))
              ($define name (pass1/lambda->iform name value lvars))
              ($define name (pass1/translate-expanded value lvars #f)))))))

(define (pass1/define-macro sexp)
  (let ((spec (cadr sexp)))
    (if (pair? spec)
        (let ((code (compile-partial (list 'lambda (cdr spec) (caddr sexp)))))
          (set! top-level-macros (cons (cons (car spec) code) top-level-macros)))
        (let ((code (compile-partial (caddr sexp))))
          (set! top-level-macros (cons (cons spec code) top-level-macros))))
    ($undef)))

(define (pass1/assign sym value lvars tail?)
  (let ((iform (if (and (pair? value) (eq? (car value) 'lambda))
                   (pass1/lambda->iform sym value lvars)
                   (pass1/translate-expanded value lvars #f)))
        (lvar (pass1/lookup sym lvars)))
    (if lvar
        (begin (lvar-set-count+! lvar 1)
               ($local-assign lvar iform))
        ($global-assign sym iform))))

;; Here and below, the parts of a form are translated from left to right
;; whatever order the host evaluates arguments in: translation runs macros,
;; makes names and counts references.
(define (pass1/if sexp lvars tail?)
  (let* ((test (pass1/translate (cadr sexp) lvars #f))
         (then (pass1/translate (caddr sexp) lvars tail?))
         (alt (if (null? (cdddr sexp))
                  ($undef)
                  (pass1/translate (cadddr sexp) lvars tail?))))
    ($if test then alt)))

(define (pass1/and->iform forms lvars tail?)
  (cond ((not (pass1/proper-list? forms))
         (error 'compiler "syntax-error: malformed and:" forms))
        ((null? forms) ($const #t))
        ((null? (cdr forms)) (pass1/translate (car forms) lvars tail?))
        (else (let* ((test (pass1/translate (car forms) lvars #f))
                     (rest (pass1/and->iform (cdr forms) lvars tail?)))
                ($if test rest ($it))))))

(define (pass1/or->iform forms lvars tail?)
  (cond ((not (pass1/proper-list? forms))
         (error 'compiler "syntax-error: malformed or:" forms))
        ((null? forms) ($const #f))
        ((null? (cdr forms)) (pass1/translate (car forms) lvars tail?))
        (else (let* ((test (pass1/translate (car forms) lvars #f))
                     (rest (pass1/or->iform (cdr forms) lvars tail?)))
                ($if test ($it) rest)))))

(define (pass1/cond->iform clauses lvars tail?)
  (if (null? clauses)
      ($undef)
      (let ((clause (car clauses))
            (rest (cdr clauses)))
        (cond
         ((eq? (car clause) 'else)
          (if (not (null? rest))
              (error 'compiler "syntax-error: 'else' clause followed by more clauses:"
                     clauses))
          (pass1/body->iform (cdr clause) lvars tail?))
         ((null? (cdr clause))
          (let* ((test (pass1/translate (car clause) lvars #f))
                 (alt (pass1/cond->iform rest lvars tail?)))
            ($if test ($it) alt)))
         ((eq? (cadr clause) '=>)
          (let* ((test (pass1/translate (car clause) lvars #f))
                 (tmp ($lvar 'tmp test 0 0))
                 (receiver (pass1/translate (caddr clause) lvars #f))
                 (call ($call receiver (list ($local-ref tmp)) tail? #f))
                 (alt (pass1/cond->iform rest lvars tail?)))
            ($let 'let (list tmp) (list test) ($if ($local-ref tmp) call alt) tail? #f)))
         (else
          (let* ((test (pass1/translate (car clause) lvars #f))
                 (then (pass1/body->iform (cdr clause) lvars tail?))
                 (alt (pass1/cond->iform rest lvars tail?)))
            ($if test then alt)))))))

(define (pass1/number-literals? args)
  (cond ((null? args) #t)
        ((number? (car args)) (pass1/number-literals? (cdr args)))
        (else #f)))

(define (pass1/asm-n-args head insn args lvars)
  (cond
   ((null? args)
    (cond ((eq? head '+) ($const 0))
          ((eq? head '*) ($const 1))
          ((eq? head 'append) ($const '()))
          (else (error head " got too few argment" args))))
   ((null? (cdr args))
    (cond ((eq? head '-)
           ($asm (insn NUMBER_MUL) (list ($const -1) (pass1/translate (car args) lvars #f))))
          ((eq? head '/)
           ($asm (insn NUMBER_DIV) (list ($const 1) (pass1/translate (car args) lvars #f))))
          ((eq? head 'append) (pass1/translate (car args) lvars #f))
          ((number? (car args)) ($const (car args)))
          ;; (+ x) and (* x) are x, once the builtin has checked that it is
          ;; a number (it keeps -0.0, which adding 0 would not).
          (else ($call ($global-ref head) (list (pass1/translate (car args) lvars #f))
                       #f #f))))
   (else
    (let loop ((acc ($asm insn (pass1/translate-args (list (car args) (cadr args)) lvars)))
               (rest (cddr args)))
      (if (null? rest)
          acc
          (loop ($asm insn (list acc (pass1/translate (car rest) lvars #f)))
                (cdr rest)))))))

(define (pass1/asm-numcmp head insn args lvars tail?)
  (cond
   ((or (null? args) (null? (cdr args)))
    (error head " got too few argument" args))
   ((null? (cddr args))
    ($asm insn (pass1/translate-args args lvars)))
   (else
    ;; Every argument is evaluated once, all of them before the first
    ;; comparison; pass 2 puts constants and plain variables back in place.
    ;; A comparison that fails leaves the arguments after it unchecked, so
    ;; the answer #f comes from the builtin, which checks every argument.
    (let* ((inits (pass1/translate-args args lvars))
           (temps (compiler/map (lambda (init) ($lvar 'arg init 0 0)) inits)))
      (define (refs) (compiler/map $local-ref temps))
      ($let 'let temps inits
            (let loop ((ts temps))
              (let ((test ($asm insn (list ($local-ref (car ts)) ($local-ref (cadr ts))))))
                (if (null? (cddr ts))
                    test
                    (let* ((then (loop (cdr ts)))
                           (checked ($call ($global-ref head) (refs) tail? #f)))
                      ($if test then checked)))))
            tail? #f)))))

;; The primitives that compile to one instruction, with their argument
;; counts; a use with another count is an ordinary call of the builtin.
(define pass1/fixed-primitives
  (list (list 'cons (insn CONS) 2)
        (list 'vector-ref (insn VECTOR_REF) 2)
        (list 'set-car! (insn SET_CAR) 2)
        (list 'set-cdr! (insn SET_CDR) 2)
        (list 'eq? (insn EQ) 2)
        (list 'eqv? (insn EQV) 2)
        (list 'equal? (insn EQUAL) 2)
        (list 'vector-set! (insn VECTOR_SET) 3)
        (list 'vector? (insn VECTOR_P) 1)
        (list 'vector-length (insn VECTOR_LENGTH) 1)
        (list 'car (insn CAR) 1)
        (list 'cdr (insn CDR) 1)
        (list 'caar (insn CAAR) 1)
        (list 'cadr (insn CADR) 1)
        (list 'cdar (insn CDAR) 1)
        (list 'cddr (insn CDDR) 1)
        (list 'not (insn NOT) 1)
        (list 'null? (insn NULL_P) 1)
        (list 'pair? (insn PAIR_P) 1)
        (list 'symbol? (insn SYMBOL_P) 1)))

(define pass1/n-arg-primitives
  (list (list 'append (insn APPEND2))
        (list '+ (insn NUMBER_ADD))
        (list '* (insn NUMBER_MUL))
        (list '/ (insn NUMBER_DIV))
        (list '- (insn NUMBER_SUB))))

(define pass1/comparisons
  (list (list '= (insn NUMBER_EQUAL))
        (list '>= (insn NUMBER_GE))
        (list '> (insn NUMBER_GT))
        (list '< (insn NUMBER_LT))
        (list '<= (insn NUMBER_LE))))

;; Primitives with an optional argument: (name insn min max).
(define pass1/optional-primitives
  (list (list 'make-vector (insn MAKE_VECTOR) 1 2)
        (list 'read (insn READ) 0 1)
        (list 'read-char (insn READ_CHAR) 0 1)))

(define (pass1/call proc args lvars tail?)
  (let ((entry (and (symbol? proc) (assq proc top-level-macros))))
    (if entry
        (pass1/translate (vm/apply (cdr entry) args) lvars tail?)
        (let* ((operator (pass1/translate proc lvars #f))
               (operands (pass1/translate-args args lvars)))
          ($call operator operands tail? #f)))))

(define (pass1/sexp->iform sexp lvars tail?)
  (if (pair? sexp) (pass1/check-form sexp))
  (pass1/translate-expanded sexp lvars tail?))

;; Every head this translation knows (forms and primitives): a call of any
;; other name goes straight to pass1/call.
(define pass1/known-heads #f)

(define (pass1/known-head? head)
  (if (not pass1/known-heads)
      (let ((t (make-eq-hashtable)))
        (compiler/for-each (lambda (name) (hashtable-set! t name #t))
                           (append pass1/core-forms
                                   (compiler/map car pass1/n-arg-primitives)
                                   (compiler/map car pass1/comparisons)
                                   (compiler/map car pass1/fixed-primitives)
                                   (compiler/map car pass1/optional-primitives)))
        (set! pass1/known-heads t)))
  (hashtable-ref pass1/known-heads head #f))

;; The translation of a form that pass1/expand has checked and expanded.
(define (pass1/translate-expanded sexp lvars tail?)
  (cond
   ((symbol? sexp) (pass1/refer->iform sexp lvars))
   ((not (pair? sexp)) ($const sexp))
   (else
    (let ((head (car sexp))
          (args (cdr sexp)))
      (cond
       ((not (and (symbol? head) (pass1/known-head? head)))
        (pass1/call head args lvars tail?))
       ((eq? head 'quote) ($const (car args)))
       ((eq? head 'lambda) (pass1/lambda->iform 'lambda sexp lvars))
       ((eq? head 'if) (pass1/if sexp lvars tail?))
       ((eq? head 'define) (pass1/define sexp lvars tail?))
       ((eq? head 'let) (pass1/let (compiler/map car (car args)) (compiler/map cadr (car args))
                                   (cdr args) (source-info sexp) lvars tail?))
       ((or (eq? head 'letrec) (eq? head 'letrec*))
        (pass1/letrec (car args) (pass1/scope-body (cdr args) sexp) (source-info sexp)
                      lvars tail? (eq? head 'letrec*)))
       ((eq? head 'set!)
        (pass1/assign (car args) (pass1/expand (cadr args)) lvars tail?))
       ((eq? head 'begin) (pass1/body->iform args lvars tail?))
       ((eq? head 'and) (pass1/and->iform args lvars tail?))
       ((eq? head 'or) (pass1/or->iform args lvars tail?))
       ((eq? head 'cond) (pass1/cond->iform args lvars tail?))
       ((eq? head 'receive) (pass1/receive sexp lvars tail?))
       ((eq? head 'define-macro) (pass1/define-macro sexp))
       ((eq? head 'undef) ($undef))
       ((or (eq? head '%call/cc) (eq? head '%call-with-current-continuation))
        ($call-cc (pass1/translate (car args) lvars #f) tail? #f))
       ((eq? head '%call-with-escape-continuation)
        ($call-cc (pass1/translate (car args) lvars #f) tail? #t))
       ((eq? head 'values) ($asm (insn VALUES) (pass1/translate-args args lvars)))
       ((eq? head 'vector) ($asm (insn VECTOR) (pass1/translate-args args lvars)))
       ((and (eq? head '-) (pair? args) (pair? (cdr args))
             (pass1/number-literals? args))
        (pass1/asm-n-args '+ (insn NUMBER_ADD)
                          (cons (car args) (compiler/map (lambda (x) (- x)) (cdr args)))
                          lvars))
       ((assq head pass1/n-arg-primitives)
        => (lambda (entry) (pass1/asm-n-args head (cadr entry) args lvars)))
       ((assq head pass1/comparisons)
        => (lambda (entry) (pass1/asm-numcmp head (cadr entry) args lvars tail?)))
       ((assq head pass1/fixed-primitives)
        => (lambda (entry)
             (if (and (pass1/proper-list? args) (= (length args) (caddr entry)))
                 ($asm (cadr entry) (pass1/translate-args args lvars))
                 (pass1/call head args lvars tail?))))
       ((assq head pass1/optional-primitives)
        => (lambda (entry)
             (if (and (pass1/proper-list? args)
                      (<= (caddr entry) (length args) (cadddr entry)))
                 ($asm (cadr entry) (pass1/translate-args args lvars))
                 (pass1/call head args lvars tail?))))
       (else (pass1/call head args lvars tail?)))))))
