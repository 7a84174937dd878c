;; Libraries, top-level programs, and their import and export specs.
;;
;; An import spec resolves to an alist from the names it brings to their
;; labels; the imports of a library or program are joined into one sealed
;; rib, and its body is collected into a second rib in front of it. A
;; library's variables become a library-letrec*: lexical inside its body,
;; and stored in a location of their own for the code of other libraries.
;; Its macros are stored in locations when the library is visited.
;;
;; Offers: top-level-expander, library-expander, core-library-expander,
;; boot-library-expand, expand/resolve-import-spec,
;; expand/resolve-import-specs, expand/parse-library-name.

;; Library names and versions ---------------------------------------------------------

(define (expand/version? x)
  (and (list? x) (for-all (lambda (n) (and (integer? n) (exact? n) (>= n 0))) x)))

;; A library name (id ... [version]) -> (name . version).
(define (expand/parse-library-name spec form)
  (unless (and (list? spec) (pair? spec))
    (syntax-violation 'library (if (null? spec) "empty library name" "invalid library name")
                      form spec))
  (let* ((last-part (expand/last spec))
         (versioned? (list? last-part))
         (ids (if versioned? (list-head spec (- (length spec) 1)) spec)))
    (unless (and (pair? ids) (for-all symbol? ids) (or (not versioned?) (expand/version? last-part)))
      (syntax-violation 'library (if (null? ids) "empty library name" "invalid library name")
                        form spec))
    (cons ids (if versioned? last-part '()))))

(define (expand/sub-version-match? ref n form)
  (cond ((and (integer? ref) (exact? ref) (>= ref 0)) (= n ref))
        ((and (pair? ref) (list? ref))
         (case (car ref)
           ((>=) (and (= (length ref) 2) (expand/sub-version-integer (cadr ref) form) (>= n (cadr ref))))
           ((<=) (and (= (length ref) 2) (expand/sub-version-integer (cadr ref) form) (<= n (cadr ref))))
           ((and) (for-all (lambda (r) (expand/sub-version-match? r n form)) (cdr ref)))
           ((or) (exists (lambda (r) (expand/sub-version-match? r n form)) (cdr ref)))
           ((not) (if (= (length ref) 2)
                      (not (expand/sub-version-match? (cadr ref) n form))
                      (syntax-violation 'import "invalid sub-version spec" form ref)))
           (else (syntax-violation 'import "invalid sub-version spec" form ref))))
        (else (syntax-violation 'import "invalid sub-version spec" form ref))))

(define (expand/sub-version-integer x form)
  (if (and (integer? x) (exact? x) (>= x 0))
      #t
      (syntax-violation 'import "invalid sub-version spec" form x)))

(define (expand/version-match? ref version form)
  (cond
   ((not (list? ref)) (syntax-violation 'import "invalid version spec" form ref))
   ((and (pair? ref) (memq (car ref) '(and or not)))
    (case (car ref)
      ((and) (for-all (lambda (r) (expand/version-match? r version form)) (cdr ref)))
      ((or) (exists (lambda (r) (expand/version-match? r version form)) (cdr ref)))
      (else (if (= (length ref) 2)
                (not (expand/version-match? (cadr ref) version form))
                (syntax-violation 'import "invalid version spec" form ref)))))
   (else
    (let loop ((refs ref) (version version))
      (cond ((null? refs) #t)
            ((null? version)
             ;; Still check the remaining references' shape.
             (for-each (lambda (r) (expand/sub-version-match? r 0 form)) refs)
             #f)
            (else (and (expand/sub-version-match? (car refs) (car version) form)
                       (loop (cdr refs) (cdr version)))))))))

;; Imports --------------------------------------------------------------------------------

;; The library of a library reference (id ... [version-reference]).
(define (expand/find-library reference form)
  (unless (and (list? reference) (pair? reference))
    (syntax-violation 'import "invalid import spec" form reference))
  (let* ((last-part (expand/last reference))
         (versioned? (list? last-part))
         (name (if versioned? (list-head reference (- (length reference) 1)) reference)))
    (unless (and (pair? name) (for-all symbol? name))
      (syntax-violation 'import "invalid import spec" form reference))
    (let ((library (find-library-by-name name)))
      (unless library
        (syntax-violation 'import "cannot find library with required name" form name))
      (when (and versioned? (not (expand/version-match? last-part (library-version library) form)))
        (syntax-violation 'import "library version does not match the version reference" form reference))
      (expand/collect-import! library)
      library)))

(define (expand/identifiers? x) (and (list? x) (for-all symbol? x)))

;; An import set -> ((name . label) ...).
(define (expand/resolve-import-set spec form)
  (define (bad) (syntax-violation 'import "invalid import spec" form spec))
  (define (find-all names subst message)
    (for-each (lambda (name)
                (unless (assq name subst) (syntax-violation 'import message form name)))
              names))
  (if (and (pair? spec) (list? spec))
      (case (car spec)
        ((library)
         (if (= (length spec) 2)
             (library-subst (expand/find-library (cadr spec) form))
             (bad)))
        ((only)
         (unless (and (pair? (cdr spec)) (expand/identifiers? (cddr spec))) (bad))
         (let ((subst (expand/resolve-import-set (cadr spec) form)))
           (find-all (cddr spec) subst "cannot find identifier")
           (filter (lambda (entry) (memq (car entry) (cddr spec))) subst)))
        ((except)
         (unless (and (pair? (cdr spec)) (expand/identifiers? (cddr spec))) (bad))
         (let ((subst (expand/resolve-import-set (cadr spec) form)))
           (find-all (cddr spec) subst "cannot find identifier")
           (filter (lambda (entry) (not (memq (car entry) (cddr spec)))) subst)))
        ((prefix)
         (unless (and (= (length spec) 3) (symbol? (caddr spec))) (bad))
         (let ((prefix (symbol->string (caddr spec))))
           (map (lambda (entry)
                  (cons (string->symbol (string-append prefix (symbol->string (car entry))))
                        (cdr entry)))
                (expand/resolve-import-set (cadr spec) form))))
        ((rename)
         (unless (and (pair? (cdr spec))
                      (for-all (lambda (r) (and (list? r) (= (length r) 2) (expand/identifiers? r)))
                               (cddr spec)))
           (bad))
         (let ((subst (expand/resolve-import-set (cadr spec) form))
               (renames (cddr spec)))
           (find-all (map car renames) subst "cannot rename unbound identifier")
           (map (lambda (entry)
                  (let ((r (assq (car entry) renames)))
                    (if r (cons (cadr r) (cdr entry)) entry)))
                subst)))
        (else (library-subst (expand/find-library spec form))))
      (bad)))

(define (expand/import-level? x)
  (or (memq x '(run expand))
      (and (list? x) (= (length x) 2) (eq? (car x) 'meta) (integer? (cadr x)) (exact? (cadr x)))))

;; An import spec (an import set, or (for set level ...): one phase, so the
;; levels are checked and ignored).
(define (expand/resolve-import-spec spec form)
  (if (and (list? spec) (pair? spec) (eq? (car spec) 'for)
           (pair? (cdr spec)) (for-all expand/import-level? (cddr spec)))
      (expand/resolve-import-set (cadr spec) form)
      (expand/resolve-import-set spec form)))

;; The imports of specs joined: ((name . label) ...), each name once.
(define (expand/resolve-import-specs specs form)
  (let ((table (make-eq-hashtable))
        (acc '()))
    (for-each
     (lambda (spec)
       (for-each (lambda (entry)
                   (let ((seen (hashtable-ref table (car entry) #f)))
                     (cond ((not seen)
                            (hashtable-set! table (car entry) (cdr entry))
                            (set! acc (cons entry acc)))
                           ((not (eq? seen (cdr entry)))
                            (syntax-violation 'import "two imports with different bindings"
                                              form (car entry))))))
                 (expand/resolve-import-spec spec form)))
     specs)
    (reverse acc)))

(define (expand/import-rib specs form)
  (let ((subst (expand/resolve-import-specs specs form)))
    (make-full-rib (map car subst) (map cdr subst))))

;; Bodies of libraries and programs ----------------------------------------------------

(define (expand/wrap-top form rib import-rib)
  (mkstx form '(top) (list rib import-rib) '()))

;; Expands the body forms (raw data) over the imports; gives the body state
;; and the core code.
(define (expand/top-body forms import-rib kind name)
  (let* ((rib (make-empty-rib))
         (state (make-body-state rib kind import-rib '() '() '())))
    (expand/collect-body (map (lambda (f) (expand/wrap-top f rib import-rib)) forms) state)
    (cons state (expand/body-entries->core state '() name))))

;; Top-level programs -----------------------------------------------------------------

(define (expand/import-form? form)
  (and (pair? form) (eq? (car form) 'import)))

;; (libraries-to-invoke . core)
(define (expand/top-level-program forms)
  (cond ((or (not (pair? forms)) (not (expand/import-form? (car forms))))
         (if (and (pair? forms) (not (pair? (car forms))))
             (assertion-violation 'expander "invalid syntax of top-level program")
             (assertion-violation 'expander "top-level program is missing an (import ---) clause")))
        ((not (list? (car forms))) (syntax-violation 'import "invalid import form" (car forms)))
        (else
         (with-expansion-state
          #f
          (lambda ()
            (let* ((import-rib (expand/import-rib (cdar forms) (car forms)))
                   (result (expand/top-body (cdr forms) import-rib 'program #f)))
              (cons (reverse expand/invoke-collector) (cdr result))))))))

(define (top-level-expander forms)
  (let ((result (expand/top-level-program forms)))
    (values (car result) (cdr result))))

;; Libraries ----------------------------------------------------------------------------

(define (expand/parse-library form)
  (let ((form (strip form)))
    (unless (and (list? form) (= (length (expand/take form 4)) 4)
                 (eq? (car form) 'library)
                 (expand/clause? (caddr form) 'export)
                 (expand/clause? (cadddr form) 'import))
      (syntax-violation 'library "malformed library" form))
    (list (expand/parse-library-name (cadr form) form)
          (cdr (caddr form))
          (cdr (cadddr form))
          (cddddr form)
          form)))

(define (expand/take l n)
  (if (or (= n 0) (not (pair? l))) '() (cons (car l) (expand/take (cdr l) (- n 1)))))

(define (expand/last l) (if (pair? (cdr l)) (expand/last (cdr l)) (car l)))

(define (expand/clause? x head) (and (list? x) (pair? x) (eq? (car x) head)))

;; Export specs -> ((internal . external) ...).
(define (expand/parse-exports specs form)
  (apply append
         (map (lambda (spec)
                (cond ((symbol? spec) (list (cons spec spec)))
                      ((and (list? spec) (pair? spec) (eq? (car spec) 'rename))
                       (map (lambda (r)
                              (unless (and (list? r) (= (length r) 2) (expand/identifiers? r))
                                (syntax-violation 'export "invalid export" form r))
                              (cons (car r) (cadr r)))
                            (cdr spec)))
                      (else (syntax-violation 'export "invalid export specifier" form spec))))
              specs)))

;; The export substitution: ((external . label) ...).
(define (expand/export-subst exports rib import-rib form)
  (let ((table (make-eq-hashtable)))
    (map (lambda (export)
           (let* ((id (expand/wrap-top (car export) rib import-rib))
                  (label (id->real-label id)))
             (unless label (syntax-violation 'export "cannot export unbound identifier" form (car export)))
             (let ((b (label->binding label)))
               (when (and (eq? (car b) 'lexical) (lexvar-assigned? (cdr b)))
                 (syntax-violation 'export "attempt to export mutated variable" form (car export))))
             (let ((seen (hashtable-ref table (cdr export) #f)))
               (when (and seen (not (eq? seen label)))
                 (syntax-violation 'export "invalid exports" form (cdr export)))
               (hashtable-set! table (cdr export) label))
             (cons (cdr export) label)))
         exports)))

;; The bindings the library defines, for its export environment, and its
;; macros with their locations: (env . ((location . transformer) ...)).
(define (expand/library-env state)
  (let ((env '()) (stores '()))
    (for-each (lambda (entry)
                (let ((label (vector-ref entry 0))
                      (lv (vector-ref entry 1)))
                  (set! env (cons (cons label (cons 'global (lexvar-loc lv))) env))))
              (body-state-labels state))
    (for-each (lambda (macro)
                (let ((label (car macro))
                      (binding (cddr macro)))
                  (case (car binding)
                    ((local-macro local-macro!)
                     (let ((loc (gen-global 'macro)))
                       (set! env (cons (cons label (cons (if (eq? (car binding) 'local-macro)
                                                             'global-macro 'global-macro!)
                                                         loc))
                                       env))
                       (set! stores (cons (list loc (cadr macro)
                                                (if (eq? (car binding) 'local-macro)
                                                    (cdr binding)
                                                    (make-var-transformer (cdr binding))))
                                          stores))))
                    (else (set! env (cons (cons label binding) env))))))
              (body-state-macros state))
    (cons env (reverse stores))))

;; The library's parts: a list (id name version imp* vis* inv* invoke-code
;; visit-code subst env visit-procedure invoke-procedure).
(define (core-library-expander form name-check)
  (let* ((parsed (expand/parse-library form))
         (name (car (car parsed)))
         (version (cdr (car parsed)))
         (source (list-ref parsed 4)))
    (name-check name)
    (with-expansion-state
     #f
     (lambda ()
       (let* ((import-rib (expand/import-rib (caddr parsed) source))
              (result (expand/top-body (cadddr parsed) import-rib 'library name))
              (state (car result))
              (invoke-code (cdr result))
              (subst (expand/export-subst (expand/parse-exports (cadr parsed) source)
                                          (body-state-rib state) import-rib source))
              (env+stores (expand/library-env state))
              (stores (cdr env+stores))
              (visit-code (if (null? stores)
                              (build-void)
                              (build-sequence (map (lambda (s) (build-assignment (car s) (cadr s)))
                                                   stores)))))
         (list (library/unique-symbol (expand/library-name-string name))
               name version
               (reverse expand/import-collector)
               (reverse expand/visit-collector)
               (reverse expand/invoke-collector)
               invoke-code visit-code subst (car env+stores)
               (lambda ()
                 (for-each (lambda (s) (set-symbol-value! (car s) (caddr s))) stores))
               (lambda () (eval-core (expanded->core invoke-code)))))))))

(define (expand/library-name-string name)
  (let loop ((parts name) (acc ""))
    (if (null? parts)
        acc
        (loop (cdr parts)
              (string-append acc (if (string=? acc "") "" ".") (symbol->string (car parts)))))))

(define (library-expander form . options)
  (let* ((file-name (if (pair? options) (car options) #f))
         (name-check (if (and (pair? options) (pair? (cdr options))) (cadr options) (lambda (name) #f)))
         (parts (core-library-expander form name-check)))
    (let ((id (list-ref parts 0)) (name (list-ref parts 1)) (version (list-ref parts 2))
          (imp* (list-ref parts 3)) (vis* (list-ref parts 4)) (inv* (list-ref parts 5))
          (invoke-code (list-ref parts 6)) (visit-code (list-ref parts 7))
          (subst (list-ref parts 8)) (env (list-ref parts 9)))
      (install-library id name version
                       (map library-spec imp*) (map library-spec vis*) (map library-spec inv*)
                       subst env (list-ref parts 10) (list-ref parts 11)
                       visit-code invoke-code #t file-name)
      (values id name version imp* vis* inv* invoke-code visit-code subst env))))

(define (boot-library-expand form)
  (receive (id name version imp* vis* inv* invoke-code visit-code subst env)
      (library-expander form)
    (values name invoke-code subst env)))

(current-library-expander library-expander)
