;; Development stand-ins for what the expander image's other files provide
;; (the record macro, the condition types, the library manager). Loaded by
;; tools/expander-dev/load.scm under `kelp -5`; never part of the image.

(define-macro (define-image-record name fields)
  (let* ((text (symbol->string name))
         (named (lambda (prefix suffix) (string->symbol (string-append prefix text suffix))))
         (rtd (named "" "/rtd")))
    `(begin
       (define ,rtd
         (make-record-type-descriptor
          ',name #f ',(named "kelp-record/" "") #t #t
          ',(list->vector (map (lambda (f) (list 'mutable f)) fields))))
       (define ,(named "make-" "") (record-constructor (make-record-constructor-descriptor ,rtd #f #f)))
       (define ,(named "" "?") (record-predicate ,rtd))
       ,@(let loop ((fs fields) (k 0) (acc '()))
           (if (null? fs)
               (reverse acc)
               (loop (cdr fs) (+ k 1)
                     (cons `(define ,(string->symbol (string-append "set-" text "-" (symbol->string (car fs)) "!"))
                              (record-mutator ,rtd ,k))
                           (cons `(define ,(string->symbol (string-append text "-" (symbol->string (car fs))))
                                    (record-accessor ,rtd ,k))
                                 acc))))))))

(define-macro (standin/condition-type name parent fields constructor predicate . accessors)
  (let ((rtd (string->symbol (string-append "standin/" (symbol->string name) "-rtd")))
        (rcd (string->symbol (string-append "standin/" (symbol->string name) "-rcd")))
        (prtd (and parent (string->symbol (string-append "standin/" (symbol->string parent) "-rtd"))))
        (prcd (and parent (string->symbol (string-append "standin/" (symbol->string parent) "-rcd")))))
    `(begin
       (define ,rtd (make-record-type-descriptor ',name ,prtd ',(string->symbol (string-append "standin/" (symbol->string name))) #f #f
                                                 ',(list->vector (map (lambda (f) (list 'immutable f)) fields))))
       (define ,rcd (make-record-constructor-descriptor ,rtd ,prcd #f))
       (define ,constructor (record-constructor ,rcd))
       (define ,predicate (condition-predicate ,rtd))
       ,@(let loop ((as accessors) (k 0) (acc '()))
           (if (null? as) (reverse acc)
               (loop (cdr as) (+ k 1)
                     (cons `(define ,(car as) (condition-accessor ,rtd (record-accessor ,rtd ,k))) acc)))))))

(standin/condition-type &condition #f () make-&condition &condition?)
(standin/condition-type &message &condition (message) make-message-condition message-condition? condition-message)
(standin/condition-type &serious &condition () make-serious-condition serious-condition?)
(standin/condition-type &error &serious () make-error error?)
(standin/condition-type &violation &serious () make-violation violation?)
(standin/condition-type &assertion &violation () make-assertion-violation assertion-violation?)
(standin/condition-type &irritants &condition (irritants) make-irritants-condition irritants-condition? condition-irritants)
(standin/condition-type &who &condition (who) make-who-condition who-condition? condition-who)
(standin/condition-type &syntax &violation (form subform) make-syntax-violation syntax-violation? syntax-violation-form syntax-violation-subform)
(standin/condition-type &undefined &violation () make-undefined-violation undefined-violation?)

;; The library manager, reduced to what the expander calls.
(define-image-record library
  (id name version imp* vis* inv* subst env visit-state invoke-state visit-code invoke-code
   visible? source-file-name))

(define standin/label-table (make-eq-hashtable))
(define standin/libraries '())

(define (find-library-by-name name)
  (let loop ((ls standin/libraries))
    (cond ((null? ls) (standin/load-library name))
          ((equal? (library-name (car ls)) name) (car ls))
          (else (loop (cdr ls))))))

(define (find-library-by-spec/die spec)
  (let loop ((ls standin/libraries))
    (cond ((null? ls) (assertion-violation #f "cannot find library with required spec" spec))
          ((eq? (library-id (car ls)) (car spec)) (car ls))
          (else (loop (cdr ls))))))

(define (library-spec library)
  (list (library-id library) (library-name library) (library-version library)))

(define (install-library id name version imp* vis* inv* subst env visit invoke visit-code invoke-code
                         visible? file)
  (let ((library (make-library id name version (map find-library-by-spec/die imp*)
                               (map find-library-by-spec/die vis*) (map find-library-by-spec/die inv*)
                               subst env visit invoke visit-code invoke-code visible? file)))
    (for-each (lambda (entry)
                (let ((binding (cdr entry)))
                  (hashtable-set! standin/label-table (car entry)
                                  (if (memq (car binding) '(global global-macro global-macro!))
                                      (cons (car binding) (cons library (cdr binding)))
                                      binding))))
              env)
    (set! standin/libraries (cons library standin/libraries))))

(define (imported-label->binding label) (hashtable-ref standin/label-table label #f))

(define (standin/run-once library state set-state! deps)
  (let ((p (state library)))
    (when (procedure? p)
      (set-state! library (lambda () (assertion-violation 'invoke "circularity detected" library)))
      (for-each (lambda (d) (standin/run-once d state set-state! deps)) (deps library))
      (p)
      (set-state! library #t))))

(define (invoke-library library)
  (standin/run-once library library-invoke-state set-library-invoke-state! library-inv*))

(define (visit-library library)
  (standin/run-once library library-visit-state set-library-visit-state! library-vis*))

;; Libraries from files: (a b) is a/b.sls under the directories of standin/path.
(define standin/path '("."))
(define standin/pending '())

(define (standin/load-library name)
  (when (member name standin/pending)
    (assertion-violation #f "circular attempt to import library was detected" name))
  (let ((file (let loop ((dirs standin/path))
                (if (null? dirs)
                    (assertion-violation 'expander "cannot locate library in library-path" name)
                    (let ((f (string-append (car dirs)
                                            (apply string-append
                                                   (map (lambda (s) (string-append "/" (symbol->string s))) name))
                                            ".sls")))
                      (if (file-exists? f) f (loop (cdr dirs))))))))
    (set! standin/pending (cons name standin/pending))
    (library-expander (with-input-from-file file read) file)
    (set! standin/pending (cdr standin/pending))
    (find-library-by-name name)))

(define standin/primitive-locations
  (lambda (name) (cond ((assq name expander-primitive-locations) => cdr) (else #f))))

(define (current-primitive-locations) standin/primitive-locations)
