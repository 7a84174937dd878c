;; The built-in libraries: the generator of their table and their
;; installation.
;;
;; builtin-library-table.scm holds the table, as one use of
;; builtin/define-libraries, the macro below. The macro checks the table and turns it into three
;; constants, at the image's build time:
;;   builtin/libraries   one entry per library, in installation order:
;;                       (id name version visible? subst env), subst the
;;                       list of (exported name . label), sorted by name;
;;                       env is () except for the library of all system
;;                       bindings, which holds the binding of every label
;;   builtin/locations   (name . global) for the core-prims this image
;;                       defines itself
;;   builtin/kind-names  (kind name ...) per binding kind, for the tests
;; An exported name has one label in every library that exports it, the
;; symbol builtin-label/<name>; a library's id is builtin-library/ followed
;; by the components of its name separated by "/". Both are fixed symbols so
;; that a compiled library's cache, which records them, stays valid across
;; runs.
;;
;; Offers: current-primitive-locations, a parameter holding the procedure
;; that gives the global of a primitive's name, or #f when the primitive
;; lives at the global of its own name (expanded->core asks it);
;; builtin/install-libraries!, run once at start-up before the driver.

;; A transformer runs while the image is being compiled, before any
;; definition of the image exists, so the generator is one expression.
(define-macro (builtin/define-libraries . table)
  (letrec*
      ((fail (lambda (message . irritants)
               (apply error 'builtin/define-libraries message irritants)))
       (symbol<? (lambda (a b) (string<? (symbol->string a) (symbol->string b))))
       (symbol+ (lambda (a b) (string->symbol (string-append a b))))
       (union (lambda (a b)
                (let loop ((b b) (acc a))
                  (cond ((null? b) acc)
                        ((memq (car b) acc) (loop (cdr b) acc))
                        (else (loop (cdr b) (cons (car b) acc)))))))
       (section (lambda (key)
                  (let ((s (assq key table)))
                    (if s (cdr s) (fail "missing section" key)))))
       (libraries (filter (lambda (x) (eq? (car x) 'library)) table))
       (lib-name cadr)
       (lib-version caddr)
       (lib-visible? (lambda (lib)
                       (case (cadddr lib)
                         ((visible) #t)
                         ((hidden) #f)
                         (else (fail "visibility must be visible or hidden" (lib-name lib))))))
       (lib-clauses (lambda (lib) (cddddr lib)))
       (find-library (lambda (name)
                       (or (find (lambda (lib) (equal? (lib-name lib) name)) libraries)
                           (fail "no such library in the table" name))))
       ;; The export list of a library; `pending' catches a library whose
       ;; list depends on itself.
       (exports
        (lambda (lib pending)
          (when (member (lib-name lib) pending)
            (fail "export list depends on itself" (lib-name lib)))
          (let loop ((clauses (lib-clauses lib)) (names '()) (removed '()))
            (if (null? clauses)
                (list-sort symbol<? (filter (lambda (n) (not (memq n removed))) names))
                (let ((clause (car clauses))
                      (pending (cons (lib-name lib) pending)))
                  (case (car clause)
                    ((names)
                     (loop (cdr clauses) (union names (cdr clause)) removed))
                    ((exports-of)
                     (loop (cdr clauses)
                           (fold-left (lambda (acc name) (union acc (exports (find-library name) pending)))
                                      names (cdr clause))
                           removed))
                    ((exports-of-all)
                     (loop (cdr clauses)
                           (fold-left (lambda (acc other) (union acc (exports other pending)))
                                      names (remq lib libraries))
                           removed))
                    ((without) (loop (cdr clauses) names (append (cdr clause) removed)))
                    (else (fail "unknown clause" (lib-name lib) clause))))))))
       (export-lists (map (lambda (lib) (exports lib '())) libraries))
       (all-names (list-sort symbol<? (fold-left union '() export-lists)))
       (kinds (section 'kinds))
       (kind-of (lambda (name)
                  (let ((k (find (lambda (k) (memq name (cdr k))) kinds)))
                    (if k (car k) 'core-prim))))
       (binding
        (lambda (name)
          (case (kind-of name)
            ((core-prim core-macro macro) (cons (kind-of name) name))
            ((special) (cons name #f))
            (($core-rtd) (list '$core-rtd
                               (symbol+ (symbol->string name) "-rtd")
                               (symbol+ (symbol->string name) "-rcd")))
            (else (fail "unknown binding kind" (kind-of name))))))
       (label (lambda (name) (symbol+ "builtin-label/" (symbol->string name))))
       (library-id
        (lambda (name)
          (symbol+ "builtin-library"
                   (apply string-append (map (lambda (s) (string-append "/" (symbol->string s))) name)))))
       (locations
        (apply append
               (map (lambda (clause)
                      (case (car clause)
                        ((prefixed) (map (lambda (n) (cons n (symbol+ (symbol->string (cadr clause))
                                                                      (symbol->string n))))
                                         (cddr clause)))
                        ((same) (map (lambda (n) (cons n n)) (cdr clause)))
                        ((at) (map (lambda (p) (cons (car p) (cadr p))) (cdr clause)))
                        (else (fail "unknown locations clause" clause))))
                    (section 'locations))))
       (system-library
        (let ((all (filter (lambda (lib) (assq 'exports-of-all (lib-clauses lib))) libraries)))
          (if (= (length all) 1) (car all) (fail "one library must export all the others' names")))))
    (for-each (lambda (k)
                (for-each (lambda (n)
                            (unless (memq n all-names) (fail "kind given to a name no library exports" n))
                            (unless (eq? (kind-of n) (car k)) (fail "name given two kinds" n)))
                          (cdr k)))
              kinds)
    (for-each (lambda (p)
                (unless (memq (car p) all-names) (fail "location given to a name no library exports" (car p)))
                (unless (eq? (kind-of (car p)) 'core-prim) (fail "location given to a name that is no core-prim" (car p)))
                (unless (eq? (assq (car p) locations) p) (fail "name given two locations" (car p))))
              locations)
    `(begin
       (define builtin/libraries
         ',(map (lambda (lib names)
                  (list (library-id (lib-name lib))
                        (lib-name lib)
                        (lib-version lib)
                        (lib-visible? lib)
                        (map (lambda (n) (cons n (label n))) names)
                        (if (eq? lib system-library)
                            (map (lambda (n) (cons (label n) (binding n))) all-names)
                            '())))
                libraries export-lists))
       (define builtin/locations ',locations)
       (define builtin/kind-names
         ',(map (lambda (kind) (cons kind (filter (lambda (n) (eq? (kind-of n) kind)) all-names)))
                '(core-prim core-macro macro special $core-rtd))))))

;; The primitive-location table. Until the libraries are installed it knows
;; no primitive, so every one lives at the global of its own name.
(define current-primitive-locations (make-parameter (lambda (name) #f)))

(define (builtin/install-libraries!)
  (let ((table (make-eq-hashtable)))
    (for-each (lambda (p) (hashtable-set! table (car p) (cdr p))) builtin/locations)
    (current-primitive-locations (lambda (name) (hashtable-ref table name #f))))
  (for-each (lambda (entry)
              (let ((id (car entry)) (name (cadr entry)) (version (caddr entry))
                    (visible? (cadddr entry)) (subst (car (cddddr entry))) (env (cadr (cddddr entry))))
                (install-library id name version '() '() '() subst env values values #f #f visible? #f)))
            builtin/libraries))
