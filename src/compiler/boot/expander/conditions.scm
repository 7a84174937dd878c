;; The 28 standard condition types, made first when the expander image runs.
;;
;; Making them has a side effect the native side relies on: the record
;; builtins bind the globals "&condition-rtd", "&<type>-rtd" and
;; "&<type>-rcd", and keep the first descriptors made under each standard
;; name, from which the native raisers build their conditions. A program that
;; later makes a type of its own named &message rebinds the plain global but
;; changes neither what native errors build nor the descriptors kept here.
;;
;; Offers: the constructors, predicates and accessors programs see
;; (make-message-condition, message-condition?, condition-message, ...);
;; the image's own descriptors condition/&<type>-rtd and condition/&<type>-rcd;
;; condition/locations, the alist from the system library's names
;; &<type>-rtd and &<type>-rcd to those locations; condition/type-names, the
;; 28 names in creation order. Stores the maker of the condition for a
;; handler that returned from a non-continuable raise in
;; create-non-continuable-violation, which the base library's raise calls.

;; One row per type, in creation order:
;;   (type parent (field ...) constructor predicate accessor ...)
;; Each type is non-generative (its uid is kelp/ followed by its name), not
;; sealed, not opaque, its fields immutable; each constructor descriptor has
;; the parent's as parent and no protocol, so a constructor takes the fields
;; of every level, the root's first. The macro is one expression because a
;; transformer runs while the image is compiled, before any of its own
;; definitions exist.
(define-macro (condition/define-standard-types . rows)
  (let* ((name+ (lambda (prefix type suffix)
                  (string->symbol (string-append prefix (symbol->string type) suffix))))
         (rtd (lambda (type) (name+ "condition/" type "-rtd")))
         (rcd (lambda (type) (name+ "condition/" type "-rcd")))
         (row-forms
          (lambda (row)
            (let ((type (car row))
                  (parent (cadr row))
                  (fields (caddr row))
                  (constructor (cadddr row))
                  (predicate (car (cddddr row)))
                  (accessors (cdr (cddddr row))))
              (append
               (list `(define ,(rtd type)
                        (make-record-type-descriptor
                         ',type ,(and parent (rtd parent)) ',(name+ "kelp/" type "") #f #f
                         ',(list->vector (map (lambda (f) (list 'immutable f)) fields))))
                     `(define ,(rcd type)
                        (make-record-constructor-descriptor ,(rtd type) ,(and parent (rcd parent)) #f))
                     `(define ,constructor (record-constructor ,(rcd type)))
                     `(define ,predicate (condition-predicate ,(rtd type))))
               (let loop ((as accessors) (k 0) (acc '()))
                 (if (null? as)
                     (reverse acc)
                     (loop (cdr as) (+ k 1)
                           (cons `(define ,(car as)
                                    (condition-accessor ,(rtd type) (record-accessor ,(rtd type) ,k)))
                                 acc)))))))))
    `(begin
       ,@(apply append (map row-forms rows))
       (define condition/type-names ',(map car rows))
       (define condition/locations
         ',(apply append
                  (map (lambda (row)
                         (list (cons (name+ "" (car row) "-rtd") (rtd (car row)))
                               (cons (name+ "" (car row) "-rcd") (rcd (car row)))))
                       rows))))))

(condition/define-standard-types
 (&condition #f () make-&condition &condition?)
 (&message &condition (message) make-message-condition message-condition? condition-message)
 (&warning &condition () make-warning warning?)
 (&serious &condition () make-serious-condition serious-condition?)
 (&error &serious () make-error error?)
 (&violation &serious () make-violation violation?)
 (&assertion &violation () make-assertion-violation assertion-violation?)
 (&irritants &condition (irritants) make-irritants-condition irritants-condition? condition-irritants)
 (&who &condition (who) make-who-condition who-condition? condition-who)
 (&non-continuable &violation () make-non-continuable-violation non-continuable-violation?)
 (&implementation-restriction &violation ()
  make-implementation-restriction-violation implementation-restriction-violation?)
 (&lexical &violation () make-lexical-violation lexical-violation?)
 (&syntax &violation (form subform) make-syntax-violation syntax-violation?
  syntax-violation-form syntax-violation-subform)
 (&undefined &violation () make-undefined-violation undefined-violation?)
 (&i/o &error () make-i/o-error i/o-error?)
 (&i/o-read &i/o () make-i/o-read-error i/o-read-error?)
 (&i/o-write &i/o () make-i/o-write-error i/o-write-error?)
 (&i/o-invalid-position &i/o (position) make-i/o-invalid-position-error i/o-invalid-position-error?
  i/o-error-position)
 (&i/o-filename &i/o (filename) make-i/o-filename-error i/o-filename-error? i/o-error-filename)
 (&i/o-file-protection &i/o-filename () make-i/o-file-protection-error i/o-file-protection-error?)
 (&i/o-file-is-read-only &i/o-file-protection () make-i/o-file-is-read-only-error
  i/o-file-is-read-only-error?)
 (&i/o-file-already-exists &i/o-filename () make-i/o-file-already-exists-error
  i/o-file-already-exists-error?)
 (&i/o-file-does-not-exist &i/o-filename () make-i/o-file-does-not-exist-error
  i/o-file-does-not-exist-error?)
 (&i/o-port &i/o (port) make-i/o-port-error i/o-port-error? i/o-error-port)
 (&i/o-decoding &i/o-port () make-i/o-decoding-error i/o-decoding-error?)
 (&i/o-encoding &i/o-port (char) make-i/o-encoding-error i/o-encoding-error? i/o-encoding-error-char)
 (&no-infinities &implementation-restriction () make-no-infinities-violation no-infinities-violation?)
 (&no-nans &implementation-restriction () make-no-nans-violation no-nans-violation?))

;; What the base library's raise passes to the outer handler when a handler
;; returns from a non-continuable raise of c.
(define (condition/non-continuable-violation c)
  (condition (make-non-continuable-violation)
             (make-who-condition 'raise)
             (make-message-condition "returned from non-continuable exception")
             (make-irritants-condition (list c))))

(set-symbol-value! 'create-non-continuable-violation condition/non-continuable-violation)
