;; Expressions, bodies, the core forms and macro calls.
;;
;; chi-expr turns one syntax object in expression context into core code.
;; Bodies are collected left to right: a definition extends the body's rib
;; and is expanded only after the last definition has been seen; a macro
;; use is expanded in place and looked at again; begin and let-syntax
;; splice; define-syntax is expanded and evaluated at once. Internal bodies
;; end at their first expression; library, program and module bodies may
;; mix definitions and expressions, and their expressions keep their place
;; among the definitions.
;;
;; Offers: chi-expr, chi-internal-body, chi-lambda-clause, do-macro-call,
;; expand/collect-body with expand/body-entries->core, the registries of
;; core forms (expand/define-core-form) and built-in transformers
;; (register-transformer!), expand/eval-transformer, expand/sys-id,
;; make-variable-transformer.

;; Registries --------------------------------------------------------------------

(define expand/core-forms (make-eq-hashtable))

(define (expand/define-core-form name handler)
  (hashtable-set! expand/core-forms name handler))

;; Built-in transformers, by the name their `macro` binding gives.
(define expand/transformers (make-eq-hashtable))

(define (register-transformer! name procedure)
  (hashtable-set! expand/transformers name procedure))

(define-image-record var-transformer (procedure))

(define (make-variable-transformer procedure)
  (unless (procedure? procedure)
    (assertion-violation 'make-variable-transformer "not a procedure" procedure))
  (make-var-transformer procedure))

;; Identifiers of the system environment ------------------------------------------

;; The library whose exports are every built-in binding; the built-in
;; transformers' templates resolve their identifiers in it.
(define expand/system-library-name '(kelp system))

(define expand/system-rib #f)

(define (expand/system-rib*)
  (or expand/system-rib
      (let* ((library (find-library-by-name expand/system-library-name))
             (subst (library-subst library)))
        (set! expand/system-rib (make-full-rib (map car subst) (map cdr subst)))
        expand/system-rib)))

(define expand/sys-ids (make-eq-hashtable))

(define (expand/sys-id sym)
  (or (hashtable-ref expand/sys-ids sym #f)
      (let ((id (make-stx sym '(top) (list (expand/system-rib*)) '())))
        (hashtable-set! expand/sys-ids sym id)
        id)))

;; Errors of expression context ------------------------------------------------------

;; A syntax violation, as R6RS has it, that is also an &undefined one.
(define (expand/unbound-error id)
  (syntax-violation* #f "unbound identifier" id
                     (condition (make-syntax-violation (strip id) #f) (make-undefined-violation))))

(define (expand/non-expression type form)
  (syntax-violation
   #f
   (string-append
    (case type
      ((define) "a definition")
      ((define-syntax) "a define-syntax")
      ((module) "a module definition")
      ((library) "a library definition")
      ((import) "an import declaration")
      ((export) "an export declaration")
      (else "a non-expression"))
    " was found where an expression was expected")
   form))

;; The form that holds the one being expanded, for the position of errors
;; in forms that have none of their own (identifiers).
(define expand/context-form #f)

;; Expressions ---------------------------------------------------------------------

;; How deep the forms being expanded are nested. Far beyond any program
;; (the limit is ten times 100,000), it stops a form that contains itself,
;; which code made by a program can do, before the stack runs out.
(define expand/depth 0)
(define expand/depth-limit 1000000)

(define (chi-expr e)
  (cond
   ((identifier? e) (chi-identifier e))
   ((syntax-pair? e)
    (let ((head (syntax-car e))
          (saved expand/context-form))
      (when (and (pair? (expand/datum e)) (source-info (expand/datum e)))
        (set! expand/context-form e))
      (set! expand/depth (+ expand/depth 1))
      (when (> expand/depth expand/depth-limit)
        (set! expand/depth 0)
        (syntax-violation #f "form nested too deep" e))
      (let ((result (if (identifier? head)
                        (chi-keyword-form e (id->binding head))
                        (chi-application e))))
        (set! expand/depth (- expand/depth 1))
        (set! expand/context-form saved)
        result)))
   (else (chi-constant e))))

;; Numbers, strings, characters, bytevectors and booleans evaluate to
;; themselves; the empty list and a vector are no expressions.
(define (chi-constant e)
  (let ((datum (strip e)))
    (if (or (null? datum) (vector? datum))
        (expand/invalid-syntax (expand/position-form-id (if (stx? e) e (make-stx e '() '() '()))))
        (build-data datum))))

(define (expand/variable-reference id b)
  (case (car b)
    ((lexical) (expand/lexical-reference id (cdr b)))
    ((global) (expand/global-reference (cdr b)))
    (else (build-primref (cdr b)))))

(define (chi-identifier id)
  (let ((b (id->binding id)))
    (case (car b)
      ((lexical global core-prim) (expand/variable-reference id b))
      ((macro local-macro local-macro! global-macro global-macro!)
       (chi-expr (chi-macro b id)))
      ((core-macro begin set! let-syntax letrec-syntax) (expand/invalid-syntax id))
      (else (expand/bad-reference b id)))))

;; The errors of an identifier that is no expression.
(define (expand/bad-reference b id)
  (case (car b)
    ((syntax) (syntax-violation #f "reference to pattern variable outside a syntax form"
                                (expand/position-form-id id)))
    ((displaced-lexical) (syntax-violation #f "identifier out of context" (expand/position-form-id id)))
    ((unbound) (expand/unbound-error (expand/position-form-id id)))
    (else (expand/non-expression (car b) id))))

;; An unbound identifier (or a constant that is no expression) is reported
;; with its name and, when it has no position of its own, the position of
;; the form around it.
(define (expand/position-form-id id)
  (if (or (expand/source-of id) (not expand/context-form))
      id
      (make-stx (stx-expr id) (stx-mark* id) (stx-subst* id)
                (append (stx-ae* id) (list expand/context-form)))))

(define (expand/lexical-reference id lv)
  (let ((ctx (lexvar-ctx lv)))
    (if (or (not ctx) (eq? ctx expand/ctx))
        (lexvar-name lv)
        (syntax-violation #f "identifier out of context" (expand/position-form-id id)))))

;; value: (library . location)
(define (expand/global-reference value)
  (expand/collect-invoke! (car value))
  (cdr value))

(define (chi-keyword-form e b)
  (case (car b)
    ((lexical global core-prim)
     ;; The operator's binding is known: it is not looked up again.
     (let ((parts (syntax->list e)))
       (if parts
           (build-application (expand/variable-reference (car parts) b) (map chi-expr (cdr parts)))
           (expand/invalid-syntax e))))
    ((unbound) (chi-application e))
    ((core-macro)
     (let ((handler (hashtable-ref expand/core-forms (cdr b) #f)))
       (if handler
           (handler e)
           (assertion-violation 'chi-expr "BUG: no core form" (cdr b)))))
    ((macro)
     (or (and (eq? (cdr b) 'let) (expand/plain-let e))
         (chi-expr (chi-macro b e))))
    ((local-macro local-macro! global-macro global-macro!)
     (chi-expr (chi-macro b e)))
    ((set!) (chi-set! e))
    ((begin) (chi-begin e))
    ((let-syntax letrec-syntax) (chi-let-syntax e (eq? (car b) 'letrec-syntax)))
    ((syntax displaced-lexical) (expand/bad-reference b (syntax-car e)))
    (else (expand/bad-reference b e))))

(define (chi-application e)
  (let ((parts (syntax->list e)))
    (if parts
        (build-application (chi-expr (car parts)) (map chi-expr (cdr parts)))
        (expand/invalid-syntax e))))

(define (chi-begin e)
  (let ((parts (syntax->list e)))
    (if (and parts (pair? (cdr parts)))
        (build-sequence (map chi-expr (cdr parts)))
        (expand/invalid-syntax e))))

(define (chi-set! e)
  (let ((parts (syntax->list e)))
    (unless (and parts (= (length parts) 3) (identifier? (cadr parts)))
      (expand/invalid-syntax e))
    (let* ((id (cadr parts))
           (b (id->binding id)))
      (case (car b)
        ((lexical)
         (let ((lv (cdr b)))
           (expand/lexical-reference id lv)
           (set-lexvar-assigned?! lv #t)
           (let ((assignment (build-assignment (lexvar-name lv) (chi-expr (caddr parts)))))
             (if (lexvar-loc lv)
                 (build-sequence
                  (list assignment (build-assignment (lexvar-loc lv) (lexvar-name lv))))
                 assignment))))
        ((global) (syntax-violation #f "attempt to modify imported binding" e id))
        ((core-prim) (syntax-violation #f "cannot modify imported core primitive" e id))
        ((local-macro! global-macro!) (chi-expr (chi-macro b e)))
        ((syntax displaced-lexical unbound) (expand/bad-reference b id))
        (else (expand/invalid-syntax e))))))

;; The commonest macro uses, (let ((name val) ...) body ...) and the named
;; (let tag ((name val) ...) body ...), with distinct names, are expanded
;; here as the let transformer's output would be, without building that
;; output: the procedure first, then the values. Any other use of let (a
;; malformed one) gives #f and goes to the transformer, which reports the
;; errors.
(define (expand/plain-let e)
  (let* ((parts (syntax->list e))
         (tag (and parts (expand/longer-than? parts 3) (identifier? (cadr parts)) (cadr parts)))
         (bindings (and parts (expand/longer-than? parts 2)
                        (syntax->list (if tag (caddr parts) (cadr parts)))))
         (pairs (and bindings
                     (let loop ((bs bindings) (acc '()))
                       (if (null? bs)
                           (reverse acc)
                           (let ((pair (syntax->list (car bs))))
                             (and pair (= (length pair) 2) (identifier? (car pair))
                                  (loop (cdr bs) (cons pair acc)))))))))
    (and pairs
         (let ((names (map car pairs)))
           (expand/check-distinct names e)
           (if tag
               (expand/named-let e tag names (cdddr parts) pairs)
               (let* ((clause (chi-lambda-clause names (cddr parts) e))
                      (lambda-code (build-lambda/source (car clause) (cdr clause) (expand/source-of e))))
                 (build-application lambda-code (map (lambda (pair) (chi-expr (cadr pair))) pairs))))))))

;; ((lambda (t ...) (letrec ((tag (lambda (name ...) body ...))) (tag t ...))) val ...):
;; the values are computed before the procedure is bound, outside its scope.
(define (expand/named-let e tag names body pairs)
  (let* ((bound (expand/bind-lexicals (list tag)))
         (rib (car bound))
         (tag-name (lexvar-name (cadr bound)))
         (clause (chi-lambda-clause names (map (lambda (f) (add-subst rib f)) body) e))
         (temps (map (lambda (name) (gen-lexical name)) names)))
    (build-application
     (build-lambda temps
                   (build-letrec (list tag-name)
                                 (list (build-lambda/source (car clause) (cdr clause) (expand/source-of e)))
                                 (build-application tag-name temps)))
     (map (lambda (pair) (chi-expr (cadr pair))) pairs))))

;; Macro calls --------------------------------------------------------------------

(define (expand/binding-transformer b)
  (case (car b)
    ((macro)
     (or (hashtable-ref expand/transformers (cdr b) #f)
         (assertion-violation 'chi-macro "BUG: no transformer" (cdr b))))
    ((local-macro local-macro!) (cdr b))
    ((global-macro global-macro!)
     (let ((library (cadr b)))
       (visit-library library)
       (let ((value (symbol-value (cddr b))))
         (if (var-transformer? value) (var-transformer-procedure value) value))))
    (else (assertion-violation 'chi-macro "BUG: not a macro" b))))

(define (chi-macro b e) (do-macro-call (expand/binding-transformer b) e))

(define (do-macro-call transformer e)
  (let ((output (transformer (add-mark anti-mark e e))))
    (expand/check-output output e)
    (add-mark (gen-mark) output e)))

;; A raw symbol in a transformer's output would have no meaning; only the
;; parts outside every syntax object are walked.
(define (expand/check-output output e)
  (let ((seen #f) (count 0))
    (let walk ((x output))
      (cond ((stx? x))
            ((symbol? x)
             (syntax-violation #f "raw symbol encountered in output of macro" e x))
            ((or (pair? x) (vector? x))
             (set! count (+ count 1))
             (when (> count 10000)
               (unless seen (set! seen (make-eq-hashtable))))
             (unless (and seen (hashtable-ref seen x #f))
               (when seen (hashtable-set! seen x #t))
               (if (pair? x)
                   (begin (walk (car x)) (walk (cdr x)))
                   (for-each walk (vector->list x)))))))))

;; Right-hand sides of define-syntax and let-syntax: expanded in a context of
;; their own, with the libraries their code uses invoked before it runs.
(define (expand/chi-transformer-code rhs)
  (let ((saved-ctx expand/ctx)
        (saved-invoke expand/invoke-collector)
        (saved-context expand/context-form))
    (set! expand/ctx (list 'ctx))
    (set! expand/invoke-collector '())
    (let* ((code (chi-expr rhs))
           (libraries expand/invoke-collector))
      (set! expand/ctx saved-ctx)
      (set! expand/invoke-collector saved-invoke)
      (set! expand/context-form saved-context)
      (for-each (lambda (library)
                  (invoke-library library)
                  (expand/collect-visit! library))
                (reverse libraries))
      code)))

(define (expand/eval-core-code code)
  (eval-core (expanded->core code)))

;; The binding a transformer's value gives: a procedure, a variable
;; transformer, or a record type's ($rtd rtd-id rcd-id).
(define (expand/transformer-binding value local? rhs)
  (cond ((procedure? value) (cons (if local? 'local-macro 'global-macro) value))
        ((var-transformer? value)
         (cons (if local? 'local-macro! 'global-macro!) (var-transformer-procedure value)))
        ((and (pair? value) (eq? (car value) '$rtd)) value)
        (else (syntax-violation #f "invalid transformer" rhs))))

;; (code . binding)
(define (expand/eval-transformer rhs)
  (let* ((code (expand/chi-transformer-code rhs))
         (value (expand/eval-core-code code)))
    (cons code (expand/transformer-binding value #t rhs))))

;; Formals and lambda ------------------------------------------------------------

;; (ids . rest?) of a formals syntax object, or #f when it is not one.
(define (expand/parse-formals formals)
  (let loop ((f formals) (acc '()))
    (cond ((syntax-null? f) (cons (reverse acc) #f))
          ((identifier? f) (cons (reverse (cons f acc)) #t))
          ((and (syntax-pair? f) (identifier? (syntax-car f)))
           (loop (syntax-cdr f) (cons (syntax-car f) acc)))
          (else #f))))

;; The first identifier of ids that appears twice, or #f.
(define (expand/duplicate-id ids)
  (if (expand/longer-than? ids 20)
      (let ((table (make-eq-hashtable)))
        (let loop ((ids ids))
          (cond ((null? ids) #f)
                ((exists (lambda (other) (bound-identifier=?* other (car ids)))
                         (hashtable-ref table (id->sym (car ids)) '()))
                 (car ids))
                (else
                 (hashtable-set! table (id->sym (car ids))
                                 (cons (car ids) (hashtable-ref table (id->sym (car ids)) '())))
                 (loop (cdr ids))))))
      (let loop ((ids ids))
        (cond ((null? ids) #f)
              ((exists (lambda (other) (bound-identifier=?* other (car ids))) (cdr ids)) (car ids))
              (else (loop (cdr ids)))))))

(define (expand/check-distinct ids form)
  (let ((dup (expand/duplicate-id ids)))
    (when dup (syntax-violation #f "invalid syntax" form dup))))

;; Binds ids to new lexical variables in a new rib: (rib . lexvars).
(define (expand/bind-lexicals ids)
  (let ((rib (make-empty-rib)))
    (cons rib
          (map (lambda (id)
                 (let ((label (gen-local-label))
                       (lv (expand/new-lexical id)))
                   (extend-rib! rib id label)
                   (expand/bind! label (cons 'lexical lv))
                   lv))
               ids))))

(define (expand/core-formals lexvars rest?)
  (let loop ((lvs lexvars))
    (cond ((null? lvs) '())
          ((and rest? (null? (cdr lvs))) (lexvar-name (car lvs)))
          (else (cons (lexvar-name (car lvs)) (loop (cdr lvs)))))))

;; (formals . body) in core for the formals syntax and the body forms.
(define (chi-lambda-clause formals body form)
  (let ((parsed (expand/parse-formals formals)))
    (unless (and parsed (pair? body)) (expand/invalid-syntax form))
    (expand/check-distinct (car parsed) form)
    (let* ((bound (expand/bind-lexicals (car parsed)))
           (rib (car bound)))
      (cons (expand/core-formals (cdr bound) (cdr parsed))
            (chi-internal-body (map (lambda (f) (add-subst rib f)) body) form)))))

(define (expand/lambda e)
  (let ((parts (syntax->list e)))
    (unless (and parts (pair? (cdr parts)) (pair? (cddr parts))) (expand/invalid-syntax e))
    (let ((clause (chi-lambda-clause (cadr parts) (cddr parts) e)))
      (build-lambda/source (car clause) (cdr clause) (expand/source-of e)))))

(define (expand/case-lambda e)
  (let ((parts (syntax->list e)))
    (unless parts (expand/invalid-syntax e))
    (build-case-lambda
     (map (lambda (clause)
            (let ((clause-parts (syntax->list clause)))
              (unless (and clause-parts (pair? clause-parts)) (expand/invalid-syntax e))
              (chi-lambda-clause (car clause-parts) (cdr clause-parts) e)))
          (cdr parts)))))

;; Other core forms ----------------------------------------------------------------

(define (expand/quote e)
  (let ((parts (syntax->list e)))
    (if (and parts (= (length parts) 2))
        (build-data (strip (cadr parts)))
        (expand/invalid-syntax e))))

(define (expand/if e)
  (let ((parts (syntax->list e)))
    (cond ((and parts (= (length parts) 3))
           (build-one-armed-conditional (chi-expr (cadr parts)) (chi-expr (caddr parts))))
          ((and parts (= (length parts) 4))
           (build-conditional (chi-expr (cadr parts)) (chi-expr (caddr parts))
                              (chi-expr (cadddr parts))))
          (else (expand/invalid-syntax e)))))

(define (expand/and e)
  (let ((parts (syntax->list e)))
    (unless parts (expand/invalid-syntax e))
    (cons 'and (map chi-expr (cdr parts)))))

(define (expand/or e)
  (let ((parts (syntax->list e)))
    (unless parts (expand/invalid-syntax e))
    (cons 'or (map chi-expr (cdr parts)))))

;; ((id rhs) ...) -> (ids . rhss), or an invalid-syntax error.
(define (expand/parse-bindings bindings form)
  (let ((parts (syntax->list bindings)))
    (unless parts (expand/invalid-syntax form))
    (let ((pairs (map (lambda (b)
                        (let ((bparts (syntax->list b)))
                          (unless (and bparts (= (length bparts) 2) (identifier? (car bparts)))
                            (expand/invalid-syntax form))
                          bparts))
                      parts)))
      (let ((ids (map car pairs)))
        (expand/check-distinct ids form)
        (cons ids (map cadr pairs))))))

(define (expand/letrec e star?)
  (let ((parts (syntax->list e)))
    (unless (and parts (expand/longer-than? parts 2)) (expand/invalid-syntax e))
    (let* ((parsed (expand/parse-bindings (cadr parts) e))
           (bound (expand/bind-lexicals (car parsed)))
           (rib (car bound))
           (inits (map (lambda (rhs) (chi-expr (add-subst rib rhs))) (cdr parsed)))
           (body (chi-internal-body (map (lambda (f) (add-subst rib f)) (cddr parts)) e))
           (vars (map lexvar-name (cdr bound))))
      (if star? (build-letrec* vars inits body) (build-letrec vars inits body)))))

;; In expression context the forms of let-syntax and letrec-syntax are
;; expressions (in a body they are spliced into it, see expand/collect-body).
(define (chi-let-syntax e rec?)
  (let ((parts (syntax->list e)))
    (unless (and parts (expand/longer-than? parts 2)) (expand/invalid-syntax e))
    (let ((rib (car (expand/let-syntax-rib (cadr parts) rec? e))))
      (build-sequence (map (lambda (f) (chi-expr (add-subst rib f))) (cddr parts))))))

;; Binds the keywords of a let-syntax or letrec-syntax form in a new rib:
;; (rib . ((label code . binding) ...)). Where its forms are spliced into a
;; library's body, the keywords' entries join the library's macros, as the
;; macros the library exports may use them.
(define (expand/let-syntax-rib bindings rec? form)
  (let* ((parsed (expand/parse-bindings bindings form))
         (rib (make-empty-rib))
         (labels (map (lambda (id) (gen-label)) (car parsed))))
    (for-each (lambda (id label) (extend-rib! rib id label)) (car parsed) labels)
    (let ((results (map (lambda (rhs) (expand/eval-transformer (if rec? (add-subst rib rhs) rhs)))
                        (cdr parsed))))
      (for-each (lambda (label result) (expand/bind! label (cdr result))) labels results)
      (cons rib (map cons labels results)))))

;; (record-type-descriptor name) and its sisters: the name is bound to a
;; record type ($rtd rtd-id rcd-id, or $core-rtd rtd-name rcd-name).
(define (expand/record-type-part e which)
  (let ((parts (syntax->list e)))
    (unless (and parts (= (length parts) 2) (identifier? (cadr parts))) (expand/invalid-syntax e))
    (let ((b (id->binding (cadr parts))))
      (case (car b)
        (($rtd) (chi-expr (which (cdr b))))
        (($core-rtd) (chi-expr (expand/sys-id (which (cdr b)))))
        (else (syntax-violation #f "not a record type" e (cadr parts)))))))

(define (expand/foreign-call e)
  (syntax-violation 'foreign-call "ffi not supported on this architecture" e))

(for-each (lambda (entry) (expand/define-core-form (car entry) (cdr entry)))
          (list (cons 'quote expand/quote)
                (cons 'if expand/if)
                (cons 'lambda expand/lambda)
                (cons 'case-lambda expand/case-lambda)
                (cons 'and expand/and)
                (cons 'or expand/or)
                (cons 'letrec (lambda (e) (expand/letrec e #f)))
                (cons 'letrec* (lambda (e) (expand/letrec e #t)))
                (cons 'record-type-descriptor (lambda (e) (expand/record-type-part e car)))
                (cons 'type-descriptor (lambda (e) (expand/record-type-part e car)))
                (cons 'record-constructor-descriptor (lambda (e) (expand/record-type-part e cadr)))
                (cons 'foreign-call expand/foreign-call)))

;; Bodies -----------------------------------------------------------------------------

;; The binding that decides how a body form is treated: its head
;; identifier's, or its own when it is an identifier; else #f.
(define (expand/form-binding e)
  (cond ((identifier? e) (id->binding e))
        ((and (syntax-pair? e) (identifier? (syntax-car e))) (id->binding (syntax-car e)))
        (else #f)))

(define (expand/macro-binding? b)
  (and b (memq (car b) '(macro local-macro local-macro! global-macro global-macro!))))

;; (id . rhs-thunk) of a define form; the thunk expands the right-hand side.
(define (expand/parse-define e)
  (let ((parts (syntax->list e)))
    (cond
     ((and parts (= (length parts) 2) (identifier? (cadr parts)))
      (cons (cadr parts) build-void))
     ((and parts (= (length parts) 3) (identifier? (cadr parts)))
      (let ((rhs (caddr parts)))
        (cons (cadr parts) (lambda () (chi-expr rhs)))))
     ((and parts (expand/longer-than? parts 2) (syntax-pair? (cadr parts))
           (identifier? (syntax-car (cadr parts))))
      (let ((name (syntax-car (cadr parts)))
            (formals (syntax-cdr (cadr parts)))
            (body (cddr parts)))
        (cons name
              (lambda ()
                (let ((clause (chi-lambda-clause formals body e)))
                  (build-lambda/source (car clause) (cdr clause) (expand/source-of e)))))))
     (else (expand/invalid-syntax e)))))

(define (expand/parse-define-syntax e)
  (let ((parts (syntax->list e)))
    (if (and parts (= (length parts) 3) (identifier? (cadr parts)))
        (cons (cadr parts) (caddr parts))
        (expand/invalid-syntax e))))

;; A body being collected. entries: newest first, each a vector
;; #(lexvar thunk) for a definition or #(#f thunk) for an expression of a
;; body that may mix them; macros: the keywords the body defines, each
;; (label code . binding), newest first; labels: #(label lexvar) of the
;; variables it defines.
(define-image-record body-state (rib kind import-rib entries macros labels))

;; Collects forms into state until the forms run out or, in an internal
;; body, the first expression; gives the forms left (the expressions).
;; kind: internal, library, program.
(define (expand/collect-body forms state)
  (let loop ((forms forms))
    (if (null? forms)
        '()
        (let* ((e (car forms))
               (b (expand/form-binding e)))
          (case (and b (car b))
            ((define)
             (let ((parsed (expand/parse-define e)))
               (expand/define-variable! state (car parsed) (cdr parsed))
               (loop (cdr forms))))
            ((define-syntax)
             (let* ((parsed (expand/parse-define-syntax e))
                    (label (expand/define-label! state (car parsed)))
                    (result (expand/eval-transformer (cdr parsed))))
               (expand/state-bind! state label (cdr result))
               (set-body-state-macros! state (cons (cons label result) (body-state-macros state)))
               (loop (cdr forms))))
            ((begin)
             (let ((parts (syntax->list e)))
               (unless parts (expand/invalid-syntax e))
               (loop (append (cdr parts) (cdr forms)))))
            ((let-syntax letrec-syntax)
             (let ((parts (syntax->list e)))
               (unless (and parts (pair? (cdr parts))) (expand/invalid-syntax e))
               (let* ((bound (expand/let-syntax-rib (cadr parts) (eq? (car b) 'letrec-syntax) e))
                      (rib (car bound)))
                 (set-body-state-macros! state (append (cdr bound) (body-state-macros state)))
                 (when (eq? (body-state-kind state) 'interaction)
                   (for-each (lambda (entry) (expand/state-bind! state (car entry) (cddr entry)))
                             (cdr bound)))
                 (loop (append (map (lambda (f) (add-subst rib f)) (cddr parts)) (cdr forms))))))
            ((macro local-macro local-macro! global-macro global-macro!)
             ;; The output's definitions enter the body's rib with the
             ;; macro's mark; the rib goes in front of the mark again so
             ;; the output's own references find them.
             (loop (cons (add-subst (body-state-rib state) (chi-macro b e)) (cdr forms))))
            ((module)
             (expand/collect-module e state)
             (loop (cdr forms)))
            ((import)
             (expand/body-import e (body-state-rib state))
             (loop (cdr forms)))
            (else
             (if (eq? (body-state-kind state) 'internal)
                 forms
                 (begin
                   (expand/add-entry! state #f (lambda () (chi-expr e)))
                   (loop (cdr forms))))))))))

(define (expand/add-entry! state lexvar thunk)
  (set-body-state-entries! state (cons (vector lexvar thunk) (body-state-entries state))))

;; The label of a definition's identifier, entered in the body's rib. A
;; library or program may not define what it imports. Only a library's
;; labels are seen from outside the expansion (its exports, and the
;; identifiers its macros put in the code of others), so only they are
;; symbols unique across runs.
(define (expand/define-label! state id)
  (let ((import-rib (body-state-import-rib state)))
    (let ((cell (and import-rib (expand/rib-cell import-rib (id->sym id) (stx-mark* id)))))
      (when cell
        (syntax-violation #f (if (expand/keyword-binding? (label->binding (car cell)))
                                 "cannot redefine keyword"
                                 "multiple definitions of identifier")
                          id)))
    (let ((label (if (eq? (body-state-kind state) 'library) (gen-label) (gen-local-label))))
      (extend-rib! (body-state-rib state) id label)
      label)))

(define (expand/keyword-binding? b)
  (not (memq (car b) '(lexical global core-prim displaced-lexical unbound))))

;; A body of the interaction environment (a module there) keeps its
;; bindings with the environment, and its variables are locations.
(define (expand/state-bind! state label binding)
  (if (eq? (body-state-kind state) 'interaction)
      (hashtable-set! (interaction-env-r top-level-context) label binding)
      (expand/bind! label binding)))

(define (expand/define-variable! state id thunk)
  (let* ((label (expand/define-label! state id))
         (lv (if (eq? (body-state-kind state) 'interaction)
                 (make-lexvar (gen-global id) #f #f #f)
                 (expand/new-lexical id))))
    (when (eq? (body-state-kind state) 'library)
      (set-lexvar-loc! lv (gen-global id)))
    (expand/state-bind! state label (cons 'lexical lv))
    (set-body-state-labels! state (cons (vector label lv) (body-state-labels state)))
    (expand/add-entry! state lv thunk)))

;; The core code of a collected body: its definitions as a letrec* (a
;; library-letrec* for a library or program) around the expressions. An
;; expression among the definitions is bound to a variable of its own, which
;; the body mentions so that it keeps its place.
(define (expand/body-entries->core state exprs library-name)
  (let* ((entries (reverse (body-state-entries state)))
         (trailing (let loop ((es (reverse entries)) (acc '()))
                     (if (and (pair? es) (not (vector-ref (car es) 0)))
                         (loop (cdr es) (cons (car es) acc))
                         acc)))
         (defs (list-head entries (- (length entries) (length trailing))))
         (rib (body-state-rib state))
         (interaction? (eq? (body-state-kind state) 'interaction)))
    ;; The interaction environment's rib takes new names at any time.
    (unless interaction? (seal-rib! rib))
    (let* ((lexvars (map (lambda (entry)
                           (or (vector-ref entry 0) (make-lexvar (gensym 'e) #f expand/ctx #f)))
                         defs))
           (inits (map (lambda (entry) ((vector-ref entry 1))) defs))
           (body-exprs (append (map (lambda (entry) ((vector-ref entry 1))) trailing)
                               (map chi-expr exprs)))
           (dummies (let loop ((ds defs) (lvs lexvars) (acc '()))
                      (cond ((null? ds) (reverse acc))
                            ((vector-ref (car ds) 0) (loop (cdr ds) (cdr lvs) acc))
                            (else (loop (cdr ds) (cdr lvs) (cons (lexvar-name (car lvs)) acc))))))
           (body (build-sequence
                  (append (if interaction? '() dummies)
                          (if (null? body-exprs) (list (build-void)) body-exprs))))
           (vars (map lexvar-name lexvars)))
      (unless interaction? (unseal-rib! rib))
      (case (body-state-kind state)
        ((internal) (build-letrec* vars inits body))
        ;; The interaction environment's variables are its locations, set
        ;; in order.
        ((interaction)
         (build-sequence
          (append (map (lambda (entry lv init)
                         (if (vector-ref entry 0) (build-assignment (lexvar-name lv) init) init))
                       defs lexvars inits)
                  (list body))))
        (else (build-library-letrec* library-name vars (map lexvar-loc lexvars) inits body))))))

;; A body whose first form is an expression holds no definition (one after
;; an expression is an error either way), so it needs no rib of its own.
(define (expand/expression-form? e)
  (let ((b (expand/form-binding e)))
    (or (not b)
        (memq (car b) '(lexical global core-prim core-macro set! unbound displaced-lexical syntax))
        ;; let always expands to an application.
        (and (eq? (car b) 'macro) (eq? (cdr b) 'let)))))

(define (chi-internal-body forms form)
  (if (and (pair? forms) (expand/expression-form? (car forms)))
      (build-sequence (map chi-expr forms))
      (expand/chi-internal-body forms form)))

(define (expand/chi-internal-body forms form)
  (let* ((rib (make-empty-rib))
         (state (make-body-state rib 'internal #f '() '() '()))
         (exprs (expand/collect-body (map (lambda (f) (add-subst rib f)) forms) state)))
    (when (null? exprs) (syntax-violation #f "no expression in body" form))
    (expand/body-entries->core state exprs #f)))

;; Modules -------------------------------------------------------------------------

(define-image-record module-interface (first-mark exp-id-vec exp-lab-vec))

;; (module name (export-id ...) form ...) or (module (export-id ...) form ...):
;; the forms' definitions join the enclosing body; the exported names are
;; bound where the module is imported (or at once, for a module without a
;; name).
(define (expand/collect-module e state)
  (let* ((parts (syntax->list e))
         (named? (and parts (pair? (cdr parts)) (identifier? (cadr parts))))
         (name (and named? (cadr parts)))
         (rest (and parts (pair? (cdr parts)) (if named? (cddr parts) (cdr parts)))))
    (unless (and rest (pair? rest))
      (if (and parts (pair? (cdr parts)) (not named?) (not (syntax->list (cadr parts))))
          (syntax-violation #f "module name must be an identifier" e (cadr parts))
          (expand/invalid-syntax e)))
    (let ((exports (syntax->list (car rest))))
      (unless (and exports (for-all identifier? exports))
        (syntax-violation #f "module exports must be identifiers" e (car rest)))
      (let* ((rib (make-empty-rib))
             (inner (make-body-state rib (if (eq? (body-state-kind state) 'internal) 'module
                                             (body-state-kind state))
                                     #f '() '() '())))
        (let ((left (expand/collect-body (map (lambda (f) (add-subst rib f)) (cdr rest)) inner)))
          (for-each (lambda (f) (expand/add-entry! inner #f (lambda () (chi-expr f)))) left))
        ;; The module's definitions and expressions join the enclosing body.
        (set-body-state-entries! state (append (body-state-entries inner) (body-state-entries state)))
        (set-body-state-macros! state (append (body-state-macros inner) (body-state-macros state)))
        (set-body-state-labels! state (append (body-state-labels inner) (body-state-labels state)))
        (let ((labels (map (lambda (id)
                             (or (id->real-label (add-subst rib id))
                                 (syntax-violation #f "cannot find module export" e id)))
                           exports)))
          (if named?
              (let ((label (expand/define-label! state name))
                    (binding (cons '$module (make-module-interface
                                             #f (list->vector exports) (list->vector labels)))))
                (expand/state-bind! state label binding)
                (set-body-state-macros! state (cons (cons label (cons #f binding))
                                                    (body-state-macros state))))
              (for-each (lambda (id label) (extend-rib! (body-state-rib state) id label))
                        exports labels)))))))

;; (import module-name ...) in a body, or an import of libraries.
(define (expand/body-import e rib)
  (let ((parts (syntax->list e)))
    (unless (and parts (pair? (cdr parts))) (syntax-violation #f "malformed import form" e))
    (for-each
     (lambda (spec)
       (if (identifier? spec)
           (let ((b (id->binding spec)))
             (unless (eq? (car b) '$module) (syntax-violation #f "invalid import" e spec))
             (let ((interface (cdr b)))
               (vector-for-each
                (lambda (id label)
                  (extend-rib! rib (make-stx (id->sym id) (stx-mark* spec) '() '()) label))
                (module-interface-exp-id-vec interface)
                (module-interface-exp-lab-vec interface))))
           (for-each (lambda (entry)
                       (extend-rib! rib (make-stx (car entry) (stx-mark* (car parts)) '() '())
                                    (cdr entry)))
                     (expand/resolve-import-spec (strip spec) e))))
     (cdr parts))))
