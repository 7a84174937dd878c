;; The set of installed libraries: the library record, the label table, the
;; collection, installing, and invoking and visiting in dependency order.
;;
;; A library's export environment maps labels to bindings (type . value);
;; installing enters them in the one label table, where the expander looks
;; up every label that is not bound in its lexical environment. A label is
;; entered once for the process: a second entry means two libraries claim
;; one binding, and the process ends.
;;
;; Offers: the library record (make-library, library?, library-id, ...,
;; set-library-invoke-state!, ...); current-library-collection,
;; current-library-expander and current-precompiled-library-loader;
;; find-library-by, find-library-by-name, library-exists?,
;; find-library-by-spec/die, install-library, install-library-record,
;; imported-label->binding, invoke-library, visit-library,
;; invoke-library-by-spec, installed-libraries, library-spec;
;; library/unique-symbol, for the names that a cache keeps.
;; find-library-by-name loads through find-external-library (library-files.scm).

(define-image-record library
  (id                ; a symbol unique to this installation
   name              ; a list of symbols
   version           ; a list of exact non-negative integers
   imp*              ; libraries it imports
   vis*              ; libraries to visit before it is visited
   inv*              ; libraries to invoke before it is invoked
   subst             ; ((exported name . label) ...)
   env               ; ((label . binding) ...)
   visit-state       ; a procedure running its macro definitions, then #t
   invoke-state      ; a procedure running its body, then #t
   visit-code        ; core code of the macro definitions, or #f
   invoke-code       ; core code of the body, or #f
   visible?          ; listed by installed-libraries without its argument
   source-file-name)) ; the file it was expanded from, or #f

(define library/label-table (make-eq-hashtable))

;; Library ids, labels and locations go into compiled-library caches, and
;; caches written by different runs meet in one process; but gensym counts
;; from zero in every process, so its names repeat from run to run (two
;; libraries compiled by separate runs would claim the same labels). These
;; names carry a tag of the run (its first use in microseconds) besides the
;; counter: G1f-5f3a2c0d1e, or G1f-5f3a2c0d1e@name when made from a name.
;; No gensym has that form, and ungensym still gives the name.
(define library/run-tag #f)

(define (library/unique-symbol . base)
  (unless library/run-tag
    (set! library/run-tag (number->string (microseconds) 16)))
  (let ((stem (string-append (symbol->string (gensym)) "-" library/run-tag)))
    (string->symbol (if (and (pair? base) (symbol? (car base)))
                        (string-append stem "@" (symbol->string (car base)))
                        stem))))

(define (library/procedure-guard who)
  (lambda (x)
    (if (procedure? x) x (assertion-violation who "not a procedure" x))))

;; A fresh copy, so a later change of the caller's list changes nothing here.
(define (library/string-list-guard who)
  (lambda (x)
    (if (and (list? x) (for-all string? x))
        (append x '())
        (assertion-violation who "not a list of strings" x))))

;; The libraries, newest first; called with a library, adds it once.
(define (library/make-collection)
  (let ((libraries '()))
    (case-lambda
      (() libraries)
      ((library)
       (unless (memq library libraries)
         (set! libraries (cons library libraries)))))))

(define current-library-collection
  (make-parameter (library/make-collection) (library/procedure-guard 'current-library-collection)))

(define current-library-expander
  (make-parameter (lambda args (assertion-violation 'library-expander "not initialized"))
                  (library/procedure-guard 'library-expander)))

(define current-precompiled-library-loader
  (make-parameter (lambda (file-name success) #f)))

(define (find-library-by predicate)
  (let loop ((libraries ((current-library-collection))))
    (cond ((null? libraries) #f)
          ((predicate (car libraries)) (car libraries))
          (else (loop (cdr libraries))))))

(define (library/installed-named name)
  (find-library-by (lambda (library) (equal? (library-name library) name))))

(define (library-exists? name)
  (if (library/installed-named name) #t #f))

(define (find-library-by-name name)
  (or (library/installed-named name)
      (find-external-library name)))

(define (find-library-by-spec/die spec)
  (let ((id (car spec)))
    (or (find-library-by (lambda (library) (eq? (library-id library) id)))
        (assertion-violation #f "cannot find library with required spec" spec))))

(define (install-library id name version imp* vis* inv* subst env visit-procedure invoke-procedure
                         visit-code invoke-code visible? source-file-name)
  (let ((imp-libraries (map find-library-by-spec/die imp*))
        (vis-libraries (map find-library-by-spec/die vis*))
        (inv-libraries (map find-library-by-spec/die inv*)))
    (unless (and (symbol? id) (list? name) (list? version))
      (assertion-violation 'install-library "invalid spec with id/name/ver" id name version))
    (when (library-exists? name)
      (assertion-violation 'install-library "library is already installed" name))
    (install-library-record
     (make-library id name version imp-libraries vis-libraries inv-libraries subst env
                   visit-procedure invoke-procedure visit-code invoke-code visible? source-file-name))))

(define (install-library-record library)
  (for-each
   (lambda (entry)
     (let* ((label (car entry))
            (binding (cdr entry))
            (binding (if (memq (car binding) '(global global-macro global-macro!))
                         (cons (car binding) (cons library (cdr binding)))
                         binding)))
       (when (hashtable-contains? library/label-table label)
         (format (current-error-port) "FATAL overwrite !! key=~a value=~a to ~a\n"
                 label (hashtable-ref library/label-table label #f) binding)
         ;; Two libraries claiming one label is a failure, not a normal end.
         (exit 255))
       (hashtable-set! library/label-table label binding)))
   (library-env library))
  ((current-library-collection) library))

(define (imported-label->binding label)
  (hashtable-ref library/label-table label #f))

;; The procedures that stand in a state while a visit or an invocation is
;; under way or has failed; calling one raises.
(define library/state-markers (make-eq-hashtable))

(define (library/state-marker who message library)
  (let ((marker (lambda () (assertion-violation who message library))))
    (hashtable-set! library/state-markers marker #t)
    marker))

;; Runs a library's visit or invoke procedure once, its dependencies first.
;; While the dependencies or the procedure run, the state is the
;; "circularity detected" marker, so a library that reaches itself again
;; raises instead of recursing; when they are left by an escape, it becomes
;; the "did not return" marker, which the next attempt raises.
(define (library/run-once library state set-state! dependencies who did-not-return)
  (let ((run (state library)))
    (cond ((not (procedure? run)) #f)
          ((hashtable-contains? library/state-markers run) (run))
          (else
           (let ((set-marker! (lambda (message)
                                (let ((old (state library)))
                                  (when (procedure? old) (hashtable-delete! library/state-markers old)))
                                (set-state! library (library/state-marker who message library)))))
             (set-marker! "circularity detected")
             (dynamic-wind
              (lambda () #f)
              (lambda ()
                (for-each (lambda (dependency)
                            (library/run-once dependency state set-state! dependencies who did-not-return))
                          (dependencies library))
                (run)
                (hashtable-delete! library/state-markers (state library))
                (set-state! library #t))
              (lambda ()
                (unless (eq? (state library) #t)
                  (set-marker! did-not-return)))))))))

(define (invoke-library library)
  (library/run-once library library-invoke-state set-library-invoke-state! library-inv*
                    'invoke "first invoke did not return"))

(define (visit-library library)
  (library/run-once library library-visit-state set-library-visit-state! library-vis*
                    'visit "first visit did not return"))

(define (invoke-library-by-spec spec)
  (invoke-library (find-library-by-spec/die spec)))

(define (installed-libraries . all?)
  (let ((libraries ((current-library-collection))))
    (if (and (pair? all?) (car all?))
        (append libraries '())
        (filter library-visible? libraries))))

(define (library-spec library)
  (unless (library? library)
    (assertion-violation 'library-spec "not a library" library))
  (list (library-id library) (library-name library) (library-version library)))
