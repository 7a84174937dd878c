;; The built-in macros of the libraries that are not derived expressions:
;; define-record-type, define-condition-type, define-enumeration, guard,
;; parameterize, time, file-options, endianness, buffer-mode, eol-style,
;; error-handling-mode, define-struct, assert, include, trace-lambda and
;; trace-define.
;;
;; Each is a transformer written with define-transformer and syntax-match
;; (transformer-api.scm); their expansions name only what the system
;; environment binds. Procedures of the lower images that no library exports
;; (dynamic-bind, make-traced-procedure) are reached through symbol-value.
;;
;; Offers: the transformers, registered by name; make-traced-procedure.

;; --- Records ------------------------------------------------------------------------

(define (macro/identifier+ id prefix suffix)
  (datum->syntax id (string->symbol (string-append prefix (symbol->string (syntax->datum id)) suffix))))

;; The clauses of a define-record-type form, each keyword at most once:
;; ((keyword . clause) ...), keyword a symbol.
(define (macro/record-clauses form clauses keywords)
  (let loop ((clauses clauses) (seen '()))
    (if (null? clauses)
        seen
        (let* ((clause (car clauses))
               (parts (syntax->list clause)))
          (unless (and parts (pair? parts) (identifier? (car parts)))
            (syntax-violation #f "malformed define-record-type clause" form clause))
          (let ((keyword (find (lambda (k) (free-identifier=? (car parts) (expand/sys-id k))) keywords)))
            (unless keyword
              (syntax-violation #f "not a valid define-record-type keyword" form clause))
            (when (assq keyword seen)
              (syntax-violation #f (string-append "duplicate use of keyword " (symbol->string keyword))
                                form clause))
            (loop (cdr clauses) (cons (cons keyword clause) seen)))))))

;; A field spec as (mutable? name accessor mutator-or-#f).
(define (macro/field-spec record-name form spec)
  (let ((default-accessor (lambda (field) (macro/identifier+ record-name "" (string-append "-" (symbol->string (syntax->datum field))))))
        (default-mutator (lambda (field) (macro/identifier+ record-name "" (string-append "-" (symbol->string (syntax->datum field)) "-set!")))))
    (syntax-match spec (mutable immutable)
      ((immutable name accessor) (and (identifier? name) (identifier? accessor))
       (list #f name accessor #f))
      ((mutable name accessor mutator) (and (identifier? name) (identifier? accessor) (identifier? mutator))
       (list #t name accessor mutator))
      ((immutable name) (identifier? name) (list #f name (default-accessor name) #f))
      ((mutable name) (identifier? name) (list #t name (default-accessor name) (default-mutator name)))
      (name (identifier? name) (list #f name (default-accessor name) #f))
      (_ (syntax-violation #f "invalid field spec" form spec)))))

(define (macro/record-clause-value clauses keyword)
  (let ((c (assq keyword clauses)))
    (and c (cdr (syntax->list (cdr c))))))

(define-transformer (define-record-type x)
  (syntax-match x ()
    ((_ name-spec clause ...)
     (let* ((names (syntax-match name-spec ()
                     ((name constructor predicate)
                      (and (identifier? name) (identifier? constructor) (identifier? predicate))
                      (list name constructor predicate))
                     (name (identifier? name)
                           (list name (macro/identifier+ name "make-" "") (macro/identifier+ name "" "?")))
                     (_ (expand/invalid-syntax x))))
            (name (car names))
            (clauses (macro/record-clauses
                      x clause '(fields parent parent-rtd protocol sealed opaque nongenerative)))
            (one-value (lambda (keyword default)
                         (let ((v (macro/record-clause-value clauses keyword)))
                           (cond ((not v) default)
                                 ((= (length v) 1) (car v))
                                 (else (syntax-violation #f "malformed define-record-type clause" x
                                                         (cdr (assq keyword clauses))))))))
            (fields (map (lambda (spec) (macro/field-spec name x spec))
                         (or (macro/record-clause-value clauses 'fields) '())))
            (parent (one-value 'parent #f))
            (parent-rtd (macro/record-clause-value clauses 'parent-rtd))
            (uid (let ((v (macro/record-clause-value clauses 'nongenerative)))
                   (cond ((not v) #f)
                         ((null? v) (datum->syntax name (library/unique-symbol (syntax->datum name))))
                         ((and (= (length v) 1) (identifier? (car v))) (car v))
                         (else (syntax-violation #f "malformed define-record-type clause" x
                                                 (cdr (assq 'nongenerative clauses)))))))
            (field-vector (datum->syntax name
                                         (list->vector (map (lambda (f) (list (if (car f) 'mutable 'immutable)
                                                                               (syntax->datum (cadr f))))
                                                            fields)))))
       (when (and parent parent-rtd)
         (syntax-violation #f "malformed define-record-type clause" x (cdr (assq 'parent-rtd clauses))))
       (when (and parent-rtd (not (= (length parent-rtd) 2)))
         (syntax-violation #f "malformed define-record-type clause" x (cdr (assq 'parent-rtd clauses))))
       (syntax-match (list name (cadr names) (caddr names)
                           (cond (parent #`(record-type-descriptor #,parent)) (parent-rtd (car parent-rtd)) (else #f))
                           (cond (parent #`(record-constructor-descriptor #,parent)) (parent-rtd (cadr parent-rtd)) (else #f))
                           (one-value 'protocol #f) (one-value 'sealed #f) (one-value 'opaque #f)
                           uid field-vector
                           (map cadr fields)
                           (let loop ((fs fields) (k 0) (acc '()))
                             (if (null? fs) (reverse acc) (loop (cdr fs) (+ k 1) (cons (list (caddr (car fs)) k) acc))))
                           (let loop ((fs fields) (k 0) (acc '()))
                             (cond ((null? fs) (reverse acc))
                                   ((cadddr (car fs)) (loop (cdr fs) (+ k 1) (cons (list (cadddr (car fs)) k) acc)))
                                   (else (loop (cdr fs) (+ k 1) acc)))))
           ()
         ((name constructor predicate prtd prcd protocol sealed opaque uid field-vector
                field-names ((accessor i) ...) ((mutator j) ...))
          #'(begin
              (define rtd (make-record-type-descriptor 'name prtd 'uid sealed opaque 'field-vector))
              (define rcd (make-record-constructor-descriptor rtd prcd protocol))
              (define-syntax name (list '$rtd (syntax rtd) (syntax rcd)))
              (define constructor (record-constructor rcd))
              (define predicate (record-predicate rtd))
              (define accessor (record-accessor rtd i)) ...
              (define mutator (record-mutator rtd j)) ...)))))))

(define-transformer (define-condition-type x)
  (syntax-match x ()
    ((_ name parent constructor predicate (field accessor) ...)
     (and (identifier? name) (identifier? parent) (identifier? constructor) (identifier? predicate)
          (for-all identifier? field) (for-all identifier? accessor))
     (syntax-match (list (datum->syntax name (list->vector (map (lambda (f) (list 'immutable (syntax->datum f)))
                                                                field)))
                         (let loop ((k 0) (as accessor) (acc '()))
                           (if (null? as) (reverse acc) (loop (+ k 1) (cdr as) (cons k acc)))))
         ()
       ((field-vector (i ...))
        #'(begin
            (define rtd (make-record-type-descriptor 'name (record-type-descriptor parent) #f #f #f
                                                     'field-vector))
            (define rcd (make-record-constructor-descriptor rtd (record-constructor-descriptor parent) #f))
            (define-syntax name (list '$rtd (syntax rtd) (syntax rcd)))
            (define constructor (record-constructor rcd))
            (define predicate (condition-predicate rtd))
            (define accessor (condition-accessor rtd (record-accessor rtd i))) ...))))))

;; --- Enumerations -----------------------------------------------------------------

(define-transformer (define-enumeration x)
  (syntax-match x ()
    ((_ type-name (symbol ...) constructor)
     (and (identifier? type-name) (for-all identifier? symbol) (identifier? constructor))
     #'(begin
         (define universe (make-enumeration '(symbol ...)))
         (define-syntax type-name
           (lambda (y)
             (syntax-case y ()
               ((_ s) (and (identifier? #'s) (memq (syntax->datum #'s) '(symbol ...))) #''s)
               ((_ s) (syntax-violation 'type-name "not a symbol of the enumeration" y #'s)))))
         (define-syntax constructor
           (lambda (y)
             (syntax-case y ()
               ((_ s (... ...))
                (for-all (lambda (s) (memq s '(symbol ...))) (syntax->datum #'(s (... ...))))
                #'((enum-set-constructor universe) '(s (... ...))))
               ((_ s (... ...))
                (syntax-violation 'constructor "not symbols of the enumeration" y)))))))))

;; --- Exceptions and parameters -----------------------------------------------------

;; guard costs the same at any depth: its way out is an escape-only
;; continuation, so no stack is copied on entry or on a raise. The handler
;; moves to the guard form's dynamic extent, still on top of the raise, and
;; tests the clauses there; a clause taken leaves through the escape and its
;; body gives the guard form's values. When none is taken, the handler moves
;; back to the extent of the raise and raises again with raise-continuable.
;; The body's values leave with-exception-handler as a thunk.
(define (macro/guard-clause form c)
  (syntax-match c (else =>)
    ((else e1 e2 ...) #'(else (guard-k (lambda () e1 e2 ...))))
    ((test => receiver) #'(test => (lambda (v) (guard-k (lambda () (receiver v))))))
    ((test) #'(test => (lambda (v) (guard-k (lambda () v)))))
    ((test e1 e2 ...) #'(test (guard-k (lambda () e1 e2 ...))))
    (_ (syntax-violation #f "invalid guard clause" form c))))

(define-transformer (guard x)
  (syntax-match x ()
    ((_ (var clause1 clause2 ...) e1 e2 ...) (identifier? var)
     (let* ((clause (cons clause1 clause2))
            (clauses (map (lambda (c) (macro/guard-clause x c)) clause))
            (has-else? (and (pair? clause)
                            (syntax-match (car (reverse clause)) (else)
                              ((else e ...) #t)
                              (_ #f))))
            (tests (if has-else?
                       #`(cond #,@clauses)
                       #`(cond #,@clauses
                               (else ((symbol-value '%rewind-to!) raise-winders)
                                     (raise-continuable condition))))))
       #`(((symbol-value '%call/ec)
           (lambda (guard-k)
             (let ((guard-winders ((symbol-value '%current-winders))))
               (with-exception-handler
                (lambda (condition)
                  (let ((raise-winders ((symbol-value '%current-winders))))
                    ((symbol-value '%rewind-to!) guard-winders)
                    (let ((var condition)) #,tests)))
                (lambda ()
                  (call-with-values
                      (lambda () e1 e2 ...)
                    (lambda args (lambda () (apply values args))))))))))))))

(define-transformer (parameterize x)
  (syntax-match x ()
    ((_ () b1 b2 ...) #'(let () b1 b2 ...))
    ((_ ((p v) ...) b1 b2 ...)
     #'((symbol-value 'dynamic-bind) (list p ...) (list v ...) (lambda () b1 b2 ...)))))

;; --- Small forms ---------------------------------------------------------------------

(define-transformer (time x)
  (syntax-match x ()
    ((_ expr)
     #'(let* ((start (time-usage))
              (result ((lambda () expr))))
         (let* ((end (time-usage))
                (used (map - end start))
                (real (car used))
                (user (cadr used))
                (sys (caddr used)))
           (format #t "~%;;~a real ~a user ~a sys~%~!" real user sys)
           result)))))

(define-transformer (file-options x)
  (syntax-match x ()
    ((_ option ...)
     (for-all (lambda (o) (and (identifier? o) (memq (syntax->datum o) '(no-fail no-create no-truncate))))
              option)
     #'(make-file-options '(option ...)))))

;; (name symbol): the symbol, when it is one of the allowed ones.
(define (macro/symbol-form x allowed message)
  (syntax-match x ()
    ((_ s) (and (identifier? s) (memq (syntax->datum s) allowed)) #''s)
    ((_ s) (syntax-violation #f message x #'s))))

(define-transformer (endianness x)
  (macro/symbol-form x '(big little) "endianness must be big or little"))

(define-transformer (buffer-mode x)
  (macro/symbol-form x '(none line block) "buffer-mode must be none, line or block"))

(define-transformer (eol-style x)
  (macro/symbol-form x '(lf cr crlf nel crnel ls none) "eol-style must be lf, cr, crlf, nel, crnel, ls or none"))

(define-transformer (error-handling-mode x)
  (macro/symbol-form x '(ignore raise replace) "error-handling-mode must be ignore, raise or replace"))

(define-transformer (define-struct x)
  (syntax-violation #f "define-struct not supported" x))

(define-transformer (assert x)
  (syntax-match x ()
    ((_ expr)
     #`(let ((v expr))
         (if v v (assertion-error 'expr '#,(expand/source-of x)))))))

;; The data of the file, in the context of the include keyword.
(define-transformer (include x)
  (syntax-match x ()
    ((keyword file) (string? (syntax->datum file))
     (let ((data (with-input-from-file (syntax->datum file)
                   (lambda ()
                     (let loop ((acc '()))
                       (let ((datum (read)))
                         (if (eof-object? datum) (reverse acc) (loop (cons datum acc)))))))))
       #`(begin #,@(map (lambda (d) (datum->syntax keyword d)) data))))))

;; --- Tracing -------------------------------------------------------------------------

;; A procedure that writes each call and each value through trace-printer,
;; indented by the depth of traced calls.
(define macro/trace-depth 0)

(define (make-traced-procedure name procedure)
  (lambda args
    (let ((print (trace-printer))
          (indent (lambda () (display (make-string (* 2 macro/trace-depth) #\space)) (display "|"))))
      (indent)
      (print (cons name args))
      (newline)
      (set! macro/trace-depth (+ macro/trace-depth 1))
      (call-with-values
          (lambda () (apply procedure args))
        (lambda results
          (set! macro/trace-depth (- macro/trace-depth 1))
          (indent)
          (for-each (lambda (r) (print r) (display " ")) results)
          (newline)
          (apply values results))))))

(define-transformer (trace-lambda x)
  (syntax-match x ()
    ((_ name formals b1 b2 ...) (identifier? name)
     #'((symbol-value 'make-traced-procedure) 'name (lambda formals b1 b2 ...)))))

(define-transformer (trace-define x)
  (syntax-match x ()
    ((_ (name . formals) b1 b2 ...)
     (if (identifier? name)
         #'(define name ((symbol-value 'make-traced-procedure) 'name (lambda formals b1 b2 ...)))
         (syntax-violation #f "invalid name" x name)))
    ((_ name expr)
     (if (identifier? name)
         #'(define name ((symbol-value 'make-traced-procedure) 'name expr))
         (syntax-violation #f "invalid name" x name)))))
