;; The built-in macros of the compiler.
;;
;; Each is a define-macro whose transformer receives the operands of the form
;; and returns its expansion. The installer at the end of compiler.scm copies
;; the compiled transformers of the names in *built-in-macro-names* into
;; top-level-macros of the image; the helper macros of the compiler's own
;; sources (insn, iref, ...) are not installed. The match family is in
;; match-macros.scm.

(define *built-in-macro-names*
  '(define-simple-struct do acond guard receive defmacro match-let1 gentemp
    case-lambda match match-lambda match-lambda* match-let match-let*
    match-letrec match-define defstruct define-structure
    define-const-structure parameterize))

(define (macro/proper-list? x)
  (cond ((null? x) #t)
        ((pair? x) (macro/proper-list? (cdr x)))
        (else #f)))

;; (do ((var init step) ...) (test expr ...) body ...): a named loop.
(define (macro/do specs end body)
  (if (not (and (macro/proper-list? specs) (pair? end)
                (macro/proper-list? end) (macro/proper-list? body)))
      (syntax-error "malformed do"))
  (for-each (lambda (spec)
              (if (not (and (pair? spec) (symbol? (car spec))
                            (pair? (cdr spec))
                            (macro/proper-list? spec)
                            (<= (length spec) 3)))
                  (syntax-error "malformed do")))
            specs)
  (let ((loop (gensym 'do-loop)))
    `(let ,loop ,(compiler/map (lambda (spec) (list (car spec) (cadr spec))) specs)
       (if ,(car end)
           ,(if (null? (cdr end)) '(if #f #f) `(begin ,@(cdr end)))
           (begin ,@body
                  (,loop ,@(map (lambda (spec)
                                  (if (null? (cddr spec))
                                      (car spec)
                                      (caddr spec)))
                                specs)))))))

(define-macro (do specs end . body) (macro/do specs end body))

;; (acond (test body ...) ...): cond whose bodies see the test's value as it.
(define (macro/acond clauses)
  (cond ((null? clauses) '(if #f #f))
        ((eq? (caar clauses) 'else) `(begin ,@(cdar clauses)))
        (else `(let ((it ,(caar clauses)))
                 (if it
                     (begin ,@(cdar clauses))
                     ,(macro/acond (cdr clauses)))))))

(define-macro (acond . clauses) (macro/acond clauses))

;; (guard (var clause ...) body ...). Entering costs the same at any depth:
;; the way out is an escape-only continuation. The handler first moves to
;; the guard form's dynamic extent (running the after thunks on the way)
;; and evaluates the clause tests there, still on top of the raise; a
;; matching clause leaves through the escape and its body runs as the
;; guard form's value. Without one, the handler moves back to the extent
;; of the raise and raises again from there with raise-continuable. So no
;; stack is ever copied. The body's values come back as a thunk, the
;; normal way out of with-exception-handler.
(define (macro/guard spec body)
  (let ((var (car spec))
        (guard-k (gensym 'guard-k))
        (guard-winders (gensym 'guard-winders))
        (raise-winders (gensym 'raise-winders))
        (condition (gensym 'condition))
        (value (gensym 'value))
        (args (gensym 'args)))
    (define (leave . body) `(,guard-k (lambda () ,@body)))
    (define (clause c)
      (cond ((not (and (pair? c) (macro/proper-list? c)))
             (syntax-error (list 'guard "malformed clause" c)))
            ((eq? (car c) 'else) `(else ,(apply leave (cdr c))))
            ((null? (cdr c)) `(,(car c) => (lambda (,value) ,(leave value))))
            ((and (eq? (cadr c) '=>) (pair? (cddr c)) (null? (cdddr c)))
             `(,(car c) => (lambda (,value) ,(leave `(,(caddr c) ,value)))))
            (else `(,(car c) ,(apply leave (cdr c))))))
    (let* ((clauses (map clause (cdr spec)))
           (has-else (and (pair? clauses) (eq? (car (list-ref clauses (- (length clauses) 1))) 'else))))
      `((%call/ec
         (lambda (,guard-k)
           (let ((,guard-winders (%current-winders)))
             (with-exception-handler
              (lambda (,condition)
                (let ((,raise-winders (%current-winders)))
                  (%rewind-to! ,guard-winders)
                  (let ((,var ,condition))
                    (cond ,@clauses
                          ,@(if has-else
                                '()
                                `((else (%rewind-to! ,raise-winders)
                                        (raise-continuable ,condition))))))))
              (lambda ()
                (call-with-values
                    (lambda () ,@body)
                  (lambda ,args
                    (lambda () (apply values ,args)))))))))))))

(define-macro (guard spec . body) (macro/guard spec body))

;; receive is a core form of pass 1; the macro serves code that reaches it
;; through macroexpand.
(define-macro (receive formals expr . body)
  `(call-with-values (lambda () ,expr) (lambda ,formals ,@body)))

(define-macro (defmacro name formals . body)
  `(define-macro (,name . ,formals) ,@body))

(define-macro (gentemp) (list 'quote (gensym)))

;; (case-lambda (formals body ...) ...): dispatch on the argument count.
(define (macro/formals-count formals)
  (let loop ((f formals) (n 0))
    (if (pair? f) (loop (cdr f) (+ n 1)) (cons n (not (null? f))))))

(define (macro/case-lambda clauses)
  (let ((args (gensym 'args))
        (n (gensym 'n)))
    `(lambda ,args
       (let ((,n (length ,args)))
         (cond
          ,@(map (lambda (clause)
                   (let ((count (macro/formals-count (car clause))))
                     `((,(if (cdr count) '>= '=) ,n ,(car count))
                       (apply (lambda ,(car clause) ,@(cdr clause)) ,args))))
                 clauses)
          (else (assertion-violation 'case-lambda
                                     "wrong number of arguments" ,args)))))))

(define-macro (case-lambda . clauses) (macro/case-lambda clauses))

;; (parameterize ((param value) ...) body ...)
(define-macro (parameterize bindings . body)
  `(dynamic-bind (list ,@(map car bindings))
                 (list ,@(map cadr bindings))
                 (lambda () ,@body)))

;; Structures as tagged vectors: element 0 is the tag symbol <name>.
;; (define-structure (name field ...)) and its sisters define make-name,
;; name?, name-field and set-name-field!.
(define (macro/structure name fields mutable?)
  (let ((tag (string->symbol (string-append "<" (symbol->string name) ">")))
        (obj (gensym 'obj))
        (val (gensym 'val))
        (prefix (string-append (symbol->string name) "-")))
    `(begin
       (define (,(string->symbol (string-append "make-" (symbol->string name)))
                ,@fields)
         (vector ',tag ,@fields))
       (define (,(string->symbol (string-append (symbol->string name) "?"))
                ,obj)
         (and (vector? ,obj)
              (= (vector-length ,obj) ,(+ (length fields) 1))
              (eq? (vector-ref ,obj 0) ',tag)))
       ,@(let loop ((fs fields) (i 1) (acc '()))
           (if (null? fs)
               (reverse acc)
               (let* ((field (symbol->string (car fs)))
                      (getter `(define (,(string->symbol
                                          (string-append prefix field))
                                        ,obj)
                                 (vector-ref ,obj ,i)))
                      (setter `(define (,(string->symbol
                                          (string-append "set-" prefix field "!"))
                                        ,obj ,val)
                                 (vector-set! ,obj ,i ,val))))
                 (loop (cdr fs) (+ i 1)
                       (if mutable?
                           (cons setter (cons getter acc))
                           (cons getter acc)))))))))

(define (macro/structure-form who spec mutable?)
  (if (and (pair? spec) (symbol? (car spec)) (macro/proper-list? spec))
      (macro/structure (car spec) (cdr spec) mutable?)
      (syntax-error (list who spec))))

(define-macro (define-simple-struct name . fields)
  (macro/structure name fields #t))
(define-macro (define-simple-struct name . fields)
  (macro/structure name fields #t))
(define-macro (defstruct name . fields)
  (macro/structure name fields #t))
(define-macro (define-structure spec)
  (macro/structure-form 'define-structure spec #t))
(define-macro (define-const-structure spec)
  (macro/structure-form 'define-const-structure spec #f))
