;; Environments, eval, the interaction environment and the syntax procedures.
;;
;; An environment made by `environment` is the union of its imports: names,
;; their labels and the libraries it imported. eval expands a form as an
;; expression over it, invokes the libraries the code uses and runs it.
;; The interaction environment is made on first use from the exports of
;; (kelp interaction); its top-level definitions extend it for good: each
;; defined name gets a label in its rib and a global location, and its
;; keywords' bindings are kept with it.
;;
;; Offers: environment, environment?, environment-symbols,
;; environment-bindings, expand/eval (the `eval` of programs), expand,
;; interaction-environment, interaction-environment-symbols,
;; null-environment, scheme-report-environment, interaction-env-binding,
;; interaction-env-new-label!, and the syntax procedures bound-identifier=?,
;; free-identifier=?, datum->syntax, syntax->datum, generate-temporaries.

(define-image-record env (names labels itc rib))

(define-image-record interaction-env (rib r locs))

(define (environment . specs)
  (with-expansion-state
   #f
   (lambda ()
     (let ((subst (expand/resolve-import-specs specs (cons 'environment specs))))
       (make-env (map car subst) (map cdr subst) (reverse expand/import-collector) #f)))))

(define (environment? x) (or (env? x) (interaction-env? x)))

(define (expand/env-rib env)
  (or (env-rib env)
      (let ((rib (make-full-rib (env-names env) (env-labels env))))
        (set-env-rib! env rib)
        rib)))

(define (environment-symbols env)
  (cond ((env? env) (env-names env))
        ((interaction-env? env) (interaction-environment-symbols* env))
        (else (assertion-violation 'environment-symbols "not an environment" env))))

(define (environment-bindings env)
  (cond ((env? env)
         (map (lambda (name label) (cons name (label->binding* label)))
              (env-names env) (env-labels env)))
        ((interaction-env? env)
         (map (lambda (entry) (cons (car entry) (label->binding* (cddr entry))))
              (rib-entries (interaction-env-rib env))))
        (else (assertion-violation 'environment-bindings "not an environment" env))))

;; A label's binding outside of any expansion.
(define (label->binding* label)
  (with-expansion-state (and (interaction-env? expand/interaction) expand/interaction)
                        (lambda () (label->binding label))))

;; eval and expand -------------------------------------------------------------------

;; (core . libraries to invoke) of a form over env.
(define (expand/expand-in form env)
  (cond
   ((env? env)
    (with-expansion-state
     #f
     (lambda ()
       (let ((code (chi-expr (mkstx form '(top) (list (expand/env-rib env)) '()))))
         (cons code (reverse expand/invoke-collector))))))
   ((interaction-env? env)
    (with-expansion-state
     env
     (lambda ()
       (let ((code (chi-top-level (mkstx form '(top) (list (interaction-env-rib env)) '()) env)))
         (cons code (reverse expand/invoke-collector))))))
   (else #f)))

(define (expand form env)
  (let ((result (expand/expand-in form env)))
    (unless result (assertion-violation 'expand "not an environment" env))
    (values (car result) (cdr result))))

(define (expand/eval form env)
  (unless (environment? env) (error 'eval "not an environment" env))
  (let ((result (expand/expand-in form env)))
    (for-each invoke-library (cdr result))
    (eval-core (expanded->core (car result)))))

;; The interaction environment ----------------------------------------------------------

(define expand/interaction #f)

(define expand/interaction-library-name '(kelp interaction))

(define (interaction-environment)
  (or expand/interaction
      (let* ((subst (library-subst (find-library-by-name expand/interaction-library-name)))
             (rib (make-full-rib (map car subst) (map cdr subst))))
        (unseal-rib! rib)
        (set! expand/interaction (make-interaction-env rib (make-eq-hashtable) (make-eq-hashtable)))
        expand/interaction)))

(define (interaction-environment-symbols* env)
  (let ((seen (make-eq-hashtable)))
    (let loop ((entries (rib-entries (interaction-env-rib env))) (acc '()))
      (cond ((null? entries) (reverse acc))
            ((hashtable-ref seen (caar entries) #f) (loop (cdr entries) acc))
            (else (hashtable-set! seen (caar entries) #t)
                  (loop (cdr entries) (cons (caar entries) acc)))))))

(define (interaction-environment-symbols)
  (interaction-environment-symbols* (interaction-environment)))

(define (interaction-env-binding env label)
  (hashtable-ref (interaction-env-r env) label #f))

;; A variable of the interaction environment: its lexvar names its location
;; and belongs to every context.
(define (expand/interaction-bind-variable! env label id)
  (let* ((loc (gen-global id))
         (lv (make-lexvar loc #f #f #f)))
    (hashtable-set! (interaction-env-r env) label (cons 'lexical lv))
    (hashtable-set! (interaction-env-locs env) label loc)
    lv))

(define (interaction-env-new-label! env id)
  (let ((label (gen-label)))
    (extend-rib! (interaction-env-rib env) id label)
    (expand/interaction-bind-variable! env label id)
    label))

;; The variable a top-level define names in rib: the one already defined
;; there with the same name and marks, else a new one that shadows any
;; import.
(define (expand/interaction-variable! env rib id)
  (let* ((cell (expand/rib-cell rib (id->sym id) (stx-mark* id)))
         (b (and cell (interaction-env-binding env (car cell)))))
    (if (and b (eq? (car b) 'lexical))
        (cdr b)
        (let ((label (gen-label)))
          (extend-rib! rib id label)
          (expand/interaction-bind-variable! env label id)))))

;; One top-level form of the interaction environment, expanded and its
;; definitions made in order.
(define (chi-top-level e env)
  (expand/chi-top e env (interaction-env-rib env)))

;; Definitions enter rib: the environment's own, or a module's.
(define (expand/chi-top e env rib)
  (let ((b (expand/form-binding e)))
    (case (and b (car b))
      ((define)
       (let* ((parsed (expand/parse-define e))
              (lv (expand/interaction-variable! env rib (car parsed))))
         (build-assignment (lexvar-name lv) ((cdr parsed)))))
      ((define-syntax)
       (let* ((parsed (expand/parse-define-syntax e))
              (label (gen-label)))
         (extend-rib! rib (car parsed) label)
         (hashtable-set! (interaction-env-r env) label (cdr (expand/eval-transformer (cdr parsed))))
         (build-void)))
      ((begin)
       (let ((parts (syntax->list e)))
         (unless parts (expand/invalid-syntax e))
         (expand/top-level-sequence (cdr parts) env rib)))
      ((let-syntax letrec-syntax)
       (let ((parts (syntax->list e)))
         (unless (and parts (pair? (cdr parts))) (expand/invalid-syntax e))
         (let* ((bound (expand/let-syntax-rib (cadr parts) (eq? (car b) 'letrec-syntax) e))
                (inner (car bound)))
           ;; The keywords stay, for the macros defined in the forms.
           (for-each (lambda (entry)
                       (hashtable-set! (interaction-env-r env) (car entry) (cddr entry)))
                     (cdr bound))
           (expand/top-level-sequence (map (lambda (f) (add-subst inner f)) (cddr parts)) env rib))))
      ((macro local-macro local-macro! global-macro global-macro!)
       (expand/chi-top (add-subst rib (chi-macro b e)) env rib))
      ((module) (expand/top-level-module e env rib))
      ((import)
       (expand/body-import e rib)
       (build-void))
      ((library)
       (library-expander (strip e))
       (build-void))
      (else (chi-expr e)))))

(define (expand/top-level-sequence forms env rib)
  (if (null? forms)
      (build-void)
      (let loop ((forms forms) (acc '()))
        (if (null? forms)
            (build-sequence (reverse acc))
            (let ((code (expand/chi-top (car forms) env rib)))
              (loop (cdr forms) (cons code acc)))))))

;; A module of the interaction environment: collected as a body whose
;; definitions are variables of the environment.
(define (expand/top-level-module e env rib)
  (let ((state (make-body-state rib 'interaction #f '() '() '())))
    (expand/collect-module e state)
    (expand/body-entries->core state '() #f)))

;; The R5RS environments ---------------------------------------------------------------

(define expand/null-environment-library-name '(kelp r5rs null-environment))
(define expand/report-environment-library-name '(kelp r5rs scheme-report-environment))

(define (expand/r5rs-environment who name n)
  (unless (eqv? n 5) (assertion-violation who "not 5" n))
  (environment (cons 'library (list name))))

(define (null-environment n)
  (expand/r5rs-environment 'null-environment expand/null-environment-library-name n))

(define (scheme-report-environment n)
  (expand/r5rs-environment 'scheme-report-environment expand/report-environment-library-name n))

;; The syntax procedures ------------------------------------------------------------

(define (expand/check-identifier who x)
  (unless (identifier? x) (assertion-violation who "not an identifier" x)))

(define (bound-identifier=? x y)
  (expand/check-identifier 'bound-identifier=? x)
  (expand/check-identifier 'bound-identifier=? y)
  (bound-identifier=?* x y))

(define (free-identifier=? x y)
  (expand/check-identifier 'free-identifier=? x)
  (expand/check-identifier 'free-identifier=? y)
  (free-identifier=?* x y))

(define (datum->syntax id datum)
  (expand/check-identifier 'datum->syntax id)
  (mkstx datum (stx-mark* id) (stx-subst* id) (stx-ae* id)))

(define (syntax->datum x) (strip x))

(define (generate-temporaries ls)
  (let ((l (syntax->list ls)))
    (unless l (assertion-violation 'generate-temporaries "not a list" ls))
    (map (lambda (x) (make-stx (library/unique-symbol "t") '(top) '() '())) l)))

;; The names of this image's own procedures among the primitives, where
;; the global of the same name is another one.
(define expander-primitive-locations
  '((eval . expand/eval)
    (syntax-error . expand/syntax-error)))
