;; Bindings of labels, the state of one expansion, and the expander's errors.
;;
;; A binding is a pair (type . value). The bindings made while a form is
;; expanded (lexical variables, local macros, pattern variables) live in one
;; table per expansion, keyed by their labels, which are unique; a binding
;; of an imported label is in the library manager's label table; the
;; interaction environment keeps the bindings its top-level forms made. A
;; lexical variable belongs to the context it was bound in: a transformer's
;; right-hand side is expanded in a new context, so the run-time variables
;; around it are out of its reach (displaced).
;;
;; Offers: the lexvar record, label->binding, id->label, id->binding,
;; expand/bind!, expand/new-lexical, with-expansion-state, the collectors
;; (expand/collect-invoke!, expand/collect-visit!, expand/collect-import!),
;; syntax-violation, syntax-violation*, expand/syntax-error,
;; assertion-error, make-source-condition, expand/invalid-syntax.

;; name: the variable of the core code; loc: the location of a library's
;; variable (set after the body's definitions) or #f; ctx: the context it
;; was bound in, #f for any (the interaction environment's variables).
(define-image-record lexvar (name assigned? ctx loc))

;; The state of the expansion in progress; with-expansion-state gives each
;; entry point (and each library expanded while another expansion waits for
;; it) a fresh one.
(define expand/bindings (make-eq-hashtable))
(define expand/ctx #f)
(define expand/invoke-collector '())
(define expand/visit-collector '())
(define expand/import-collector '())

(define (with-expansion-state interaction thunk)
  (let ((saved (list expand/bindings expand/ctx expand/invoke-collector
                     expand/visit-collector expand/import-collector top-level-context
                     expand/depth expand/resolutions)))
    (dynamic-wind
     (lambda ()
       (set! expand/bindings (make-eq-hashtable))
       (set! expand/resolutions (make-eq-hashtable))
       (set! expand/ctx (list 'ctx))
       (set! expand/invoke-collector '())
       (set! expand/visit-collector '())
       (set! expand/import-collector '())
       (set! expand/depth 0)
       (set! top-level-context interaction))
     thunk
     (lambda ()
       (set! expand/bindings (list-ref saved 0))
       (set! expand/ctx (list-ref saved 1))
       (set! expand/invoke-collector (list-ref saved 2))
       (set! expand/visit-collector (list-ref saved 3))
       (set! expand/import-collector (list-ref saved 4))
       (set! top-level-context (list-ref saved 5))
       (set! expand/depth (list-ref saved 6))
       (set! expand/resolutions (list-ref saved 7))))))

(define (expand/collect! list item)
  (if (memq item list) list (cons item list)))

(define (expand/collect-invoke! library)
  (set! expand/invoke-collector (expand/collect! expand/invoke-collector library)))

(define (expand/collect-visit! library)
  (set! expand/visit-collector (expand/collect! expand/visit-collector library)))

(define (expand/collect-import! library)
  (set! expand/import-collector (expand/collect! expand/import-collector library)))

;; Bindings ---------------------------------------------------------------------

(define (expand/bind! label binding)
  (hashtable-set! expand/bindings label binding))

(define (expand/new-lexical id)
  (make-lexvar (gen-lexical id) #f expand/ctx #f))

(define expand/displaced '(displaced-lexical . #f))

(define (label->binding label)
  (cond ((hashtable-ref expand/bindings label #f))
        ((imported-label->binding label))
        ((and top-level-context (interaction-env-binding top-level-context label)))
        (else expand/displaced)))

;; In the interaction environment an identifier without a label gets one, with
;; a location, so that a procedure may refer to a variable defined later.
(define (id->label id)
  (or (id->real-label id)
      (and top-level-context (interaction-env-new-label! top-level-context id))))

(define expand/unbound '(unbound . #f))

(define (id->binding id)
  (let ((label (id->label id)))
    (if label (label->binding label) expand/unbound)))

;; Errors -----------------------------------------------------------------------

;; The reader's (file line) of a form: of its datum, else of the forms it
;; came from.
(define (expand/source-of x)
  (let loop ((candidates (cons x (if (stx? x) (stx-ae* x) '()))))
    (if (null? candidates)
        #f
        (let ((datum (expand/datum (car candidates))))
          (or (and (pair? datum) (source-info datum))
              (loop (cdr candidates)))))))

(define expand/source-rcd #f)

(define (make-source-condition info)
  (if (pair? info)
      (begin
        (unless expand/source-rcd
          (set! expand/source-rcd
                (make-record-constructor-descriptor
                 (make-record-type-descriptor
                  '&source-information &condition-rtd 'kelp-condition/source-information #f #f
                  '#((immutable file-name) (immutable character)))
                 &condition-rcd #f)))
        ((record-constructor expand/source-rcd) (car info) (cdr info)))
      (condition)))

(define (expand/who-of form)
  (cond ((identifier? form) (id->sym form))
        ((and (syntax-pair? form) (identifier? (syntax-car form))) (id->sym (syntax-car form)))
        (else #f)))

(define (syntax-violation* who message form condition-object)
  (unless (string? message)
    (assertion-violation 'syntax-violation "message is not a string" message))
  (unless (or (string? who) (symbol? who) (not who))
    (assertion-violation 'syntax-violation "invalid who argument" who))
  (let ((who (or who (expand/who-of form))))
    (raise
     (apply condition
            (append (if who (list (make-who-condition who)) '())
                    (list (make-message-condition message)
                          condition-object
                          (make-source-condition (expand/source-of form))))))))

(define (syntax-violation . args)
  (if (and (pair? args) (pair? (cdr args)) (pair? (cddr args))
           (or (null? (cdddr args)) (null? (cddddr args))))
      (let ((who (car args))
            (message (cadr args))
            (form (caddr args))
            (subform (if (null? (cdddr args)) #f (cadddr args))))
        (syntax-violation* who message form
                           (make-syntax-violation (strip form) (strip subform))))
      (error 'apply "invalid arg count")))

(define (expand/invalid-syntax form)
  (syntax-violation #f "invalid syntax" form))

(define (expand/syntax-error form . strings)
  (for-each (lambda (s)
              (unless (string? s)
                (assertion-violation 'syntax-error "invalid argument" s)))
            strings)
  (raise (condition (make-message-condition
                     (if (null? strings) "invalid syntax" (apply string-append strings)))
                    (make-syntax-violation (strip form) #f))))

(define (assertion-error expression position)
  (raise (condition (make-assertion-violation)
                    (make-who-condition 'assert)
                    (make-message-condition "assertion failed")
                    (make-irritants-condition (list expression))
                    (make-source-condition position))))
