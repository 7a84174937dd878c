;; The built-in macros of the compiler.
;;
;; Each is a define-macro whose transformer receives the operands of the form
;; and returns its expansion. The installer at the end of compiler.scm copies
;; the compiled transformers of the names in *built-in-macro-names* into
;; top-level-macros of the image; the helper macros of the compiler's own
;; sources (insn, iref, ...) are not installed.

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

;; The match family. Clauses are tried in order; the first whose pattern
;; matches runs; a clause (pat (=> fail) body ...) may call (fail) to go on
;; with the next clause. Patterns: _, a symbol (binds it), literals,
;; (quote d), (? pred pat ...), (= accessor pat), ($ struct pat ...),
;; (and pat ...), (or pat ...), (not pat ...), lists and vectors, a list or
;; vector with pat ... or pat ___ (zero or more) or pat ..k / pat __k (at
;; least k), quasi-patterns with unquote, and inside a pair, vector or
;; structure (set! id) / (get! id) for a setter / getter of that slot.
(define (macro/match-ellipsis? x) (or (eq? x '...) (eq? x '___)))

;; ..k and __k: the least count k, else #f.
(define (macro/match-at-least x)
  (and (symbol? x)
       (let ((s (symbol->string x)))
         (and (> (string-length s) 2)
              (or (string=? (substring s 0 2) "..") (string=? (substring s 0 2) "__"))
              (string->number (substring s 2 (string-length s)))))))

;; Returns code that evaluates success when val matches pat (with the
;; pattern's variables bound around success) and failure otherwise;
;; failure is a call of a thunk, so it may be duplicated.
(define (macro/match-pattern pat val success failure)
  (cond
   ((eq? pat '_) success)
   ((symbol? pat) `(let ((,pat ,val)) ,success))
   ((or (null? pat) (boolean? pat) (number? pat) (string? pat) (char? pat))
    `(if (equal? ,val ',pat) ,success ,failure))
   ((vector? pat) (macro/match-vector pat val success failure))
   ((not (pair? pat)) (syntax-error (list 'match "syntax error in pattern" pat)))
   ((eq? (car pat) 'quote) `(if (equal? ,val ',(cadr pat)) ,success ,failure))
   ((eq? (car pat) 'quasiquote) (macro/match-quasi (cadr pat) val success failure))
   ((eq? (car pat) '?)
    `(if (,(cadr pat) ,val)
         ,(macro/match-pattern (cons 'and (cddr pat)) val success failure)
         ,failure))
   ((eq? (car pat) 'and)
    (if (null? (cdr pat))
        success
        (macro/match-pattern (cadr pat) val
                             (macro/match-pattern (cons 'and (cddr pat)) val
                                                  success failure)
                             failure)))
   ((eq? (car pat) 'or)
    ;; Each alternative binds the same variables; they are passed on to one
    ;; shared success procedure.
    (let ((vars (macro/match-vars (cadr pat)))
          (k (gensym 'k)))
      `(let ((,k (lambda ,vars ,success)))
         ,(let loop ((alts (cdr pat)))
            (if (null? alts)
                failure
                (macro/match-pattern (car alts) val (cons k vars)
                                     (loop (cdr alts))))))))
   ((eq? (car pat) 'not)
    (macro/match-pattern (cons 'or (cdr pat)) val failure success))
   ((eq? (car pat) '$)
    ;; A structure of define-structure: a vector tagged <name>.
    (let ((tag (string->symbol (string-append "<" (symbol->string (cadr pat)) ">")))
          (fields (cddr pat)))
      `(if (and (vector? ,val) (= (vector-length ,val) ,(+ 1 (length fields)))
                (eq? (vector-ref ,val 0) ',tag))
           ,(let loop ((fs (reverse fields)) (i (length fields)) (code success))
              (if (null? fs)
                  code
                  (loop (cdr fs) (- i 1)
                        (macro/match-slot (car fs) val i code failure))))
           ,failure)))
   ((eq? (car pat) '=)
    (let ((v (gensym 'v)))
      `(let ((,v (,(cadr pat) ,val)))
         ,(macro/match-pattern (caddr pat) v success failure))))
   ((and (pair? (cdr pat)) (macro/match-at-least (cadr pat)) (null? (cddr pat)))
    `(if (and (list? ,val) (>= (length ,val) ,(macro/match-at-least (cadr pat))))
         ,(macro/match-ellipsis (car pat) val success failure)
         ,failure))
   ((and (pair? (cdr pat)) (macro/match-ellipsis? (cadr pat)) (null? (cddr pat)))
    (macro/match-ellipsis (car pat) val success failure))
   (else
    (let ((a (gensym 'a)) (d (gensym 'd)))
      `(if (pair? ,val)
           (let ((,a (car ,val)) (,d (cdr ,val)))
             ,(macro/match-located (car pat) a
                                   `(lambda () (car ,val))
                                   (let ((x (gensym 'x)))
                                     `(lambda (,x) (set-car! ,val ,x)))
                                   (macro/match-pattern (cdr pat) d success failure)
                                   failure))
           ,failure)))))

;; A pattern whose value was read from a location (a pair's car, a vector
;; or structure slot): (set! id) and (get! id) bind id to a procedure that
;; stores into or reads that location; other patterns match the value.
(define (macro/match-located pat val getter setter success failure)
  (cond ((macro/match-accessor? pat 'set!) `(let ((,(cadr pat) ,setter)) ,success))
        ((macro/match-accessor? pat 'get!) `(let ((,(cadr pat) ,getter)) ,success))
        (else (macro/match-pattern pat val success failure))))

(define (macro/match-accessor? pat head)
  (and (pair? pat) (eq? (car pat) head) (pair? (cdr pat)) (symbol? (cadr pat))
       (null? (cddr pat))))

;; Slot idx (code: a number or a variable) of the vector vec.
(define (macro/match-slot pat vec idx success failure)
  (let ((v (gensym 'v)) (x (gensym 'x)))
    `(let ((,v (vector-ref ,vec ,idx)))
       ,(macro/match-located pat v
                             `(lambda () (vector-ref ,vec ,idx))
                             `(lambda (,x) (vector-set! ,vec ,idx ,x))
                             success failure))))

;; The index of the element followed by a repetition marker, else #f.
(define (macro/match-repeat-index ps)
  (let loop ((ps ps) (i 0))
    (cond ((or (null? ps) (null? (cdr ps))) #f)
          ((or (macro/match-ellipsis? (cadr ps)) (macro/match-at-least (cadr ps))) i)
          (else (loop (cdr ps) (+ i 1))))))

;; #(p ...) fixed slots, or #(pre ... p marker post ...): the slots between
;; the fixed prefix and suffix all match p (at least k of them for ..k).
(define (macro/match-vector pat val success failure)
  (let* ((ps (vector->list pat))
         (j (macro/match-repeat-index ps)))
    (if (not j)
        (let ((n (length ps)))
          `(if (and (vector? ,val) (= (vector-length ,val) ,n))
               ,(let loop ((i (- n 1)) (code success))
                  (if (< i 0)
                      code
                      (loop (- i 1)
                            (macro/match-slot (list-ref ps i) val i code failure))))
               ,failure))
        (let* ((pre (let take ((l ps) (k j)) (if (= k 0) '() (cons (car l) (take (cdr l) (- k 1))))))
               (rep (list-ref ps j))
               (marker (list-ref ps (+ j 1)))
               (post (list-tail ps (+ j 2)))
               (least (if (macro/match-ellipsis? marker) 0 (macro/match-at-least marker)))
               (npost (length post))
               (n (gensym 'n)) (end (gensym 'end)) (loop (gensym 'loop)) (i (gensym 'i))
               (vars (macro/match-vars rep))
               (accs (compiler/map (lambda (v) (gensym v)) vars))
               (tail (let walk ((k (- npost 1)) (code success))
                       (if (< k 0)
                           code
                           (walk (- k 1)
                                 (macro/match-slot (list-ref post k) val `(- ,n ,(- npost k))
                                                   code failure)))))
               (repeat
                `(let ((,end (- ,n ,npost)))
                   (let ,loop ((,i ,j) ,@(compiler/map (lambda (acc) (list acc ''())) accs))
                     (if (< ,i ,end)
                         ,(macro/match-slot rep val i
                                            `(,loop (+ ,i 1)
                                                    ,@(map (lambda (v acc) (list 'cons v acc))
                                                           vars accs))
                                            failure)
                         (let ,(map (lambda (v acc) (list v (list 'reverse acc))) vars accs)
                           ,tail))))))
          `(if (and (vector? ,val) (>= (vector-length ,val) ,(+ j npost least)))
               (let ((,n (vector-length ,val)))
                 ,(let walk ((k (- j 1)) (code repeat))
                    (if (< k 0)
                        code
                        (walk (- k 1) (macro/match-slot (list-ref pre k) val k code failure)))))
               ,failure)))))

;; pat ... : every element matches pat; each variable of pat is bound to the
;; list of its values.
(define (macro/match-ellipsis pat val success failure)
  (let ((vars (macro/match-vars pat))
        (loop (gensym 'loop)) (l (gensym 'l)) (e (gensym 'e))
        (accs (compiler/map (lambda (v) (gensym v)) (macro/match-vars pat))))
    `(let ,loop ((,l ,val) ,@(compiler/map (lambda (acc) (list acc ''())) accs))
       (cond
        ((null? ,l)
         (let ,(map (lambda (v acc) (list v (list 'reverse acc))) vars accs)
           ,success))
        ((pair? ,l)
         (let ((,e (car ,l)))
           ,(macro/match-located pat e `(lambda () (car ,l))
                                 (let ((x (gensym 'x))) `(lambda (,x) (set-car! ,l ,x)))
                                 `(,loop (cdr ,l)
                                         ,@(map (lambda (v acc) (list 'cons v acc))
                                                vars accs))
                                 failure)))
        (else ,failure)))))

(define (macro/match-quasi q val success failure)
  (cond ((and (pair? q) (eq? (car q) 'unquote))
         (macro/match-pattern (cadr q) val success failure))
        ((pair? q)
         (let ((a (gensym 'a)) (d (gensym 'd)))
           `(if (pair? ,val)
                (let ((,a (car ,val)) (,d (cdr ,val)))
                  ,(macro/match-quasi (car q) a
                                      (macro/match-quasi (cdr q) d success failure)
                                      failure))
                ,failure)))
        (else `(if (equal? ,val ',q) ,success ,failure))))

(define (macro/match-vars pat)
  (cond ((eq? pat '_) '())
        ((macro/match-ellipsis? pat) '())
        ((symbol? pat) (list pat))
        ((vector? pat) (macro/match-vars (vector->list pat)))
        ((not (pair? pat)) '())
        ((eq? (car pat) 'quote) '())
        ((or (macro/match-accessor? pat 'set!) (macro/match-accessor? pat 'get!))
         (list (cadr pat)))
        ((eq? (car pat) '?) (macro/match-vars (cddr pat)))
        ((eq? (car pat) '=) (macro/match-vars (caddr pat)))
        ((eq? (car pat) '$) (macro/match-vars (cddr pat)))
        ((macro/match-at-least pat) '())
        ((eq? (car pat) 'or) (if (null? (cdr pat)) '() (macro/match-vars (cadr pat))))
        ((eq? (car pat) 'not) '())
        ((eq? (car pat) 'quasiquote) (macro/match-quasi-vars (cadr pat)))
        (else (append (macro/match-vars (car pat)) (macro/match-vars (cdr pat))))))

(define (macro/match-quasi-vars q)
  (cond ((and (pair? q) (eq? (car q) 'unquote)) (macro/match-vars (cadr q)))
        ((pair? q) (append (macro/match-quasi-vars (car q))
                           (macro/match-quasi-vars (cdr q))))
        (else '())))

(define (macro/match expr clauses)
  (let ((val (gensym 'val)))
    `(let ((,val ,expr))
       ,(let loop ((cs clauses))
          (if (null? cs)
              `(match:error ,val)
              (let* ((fail (gensym 'fail))
                     (body (cdar cs))
                     (body (if (and (pair? body) (pair? (car body))
                                    (eq? (caar body) '=>))
                               (list `(let ((,(cadar body) ,fail)) ,@(cdr body)))
                               body)))
                `(let ((,fail (lambda () ,(loop (cdr cs)))))
                   ,(macro/match-pattern (caar cs) val
                                         `(begin ,@body)
                                         (list fail)))))))))

(define-macro (match expr . clauses) (macro/match expr clauses))

(define-macro (match-lambda . clauses)
  (let ((x (gensym 'x)))
    `(lambda (,x) ,(macro/match x clauses))))

(define-macro (match-lambda* . clauses)
  (let ((x (gensym 'x)))
    `(lambda ,x ,(macro/match x clauses))))

(define-macro (match-let1 pat expr . body)
  (macro/match expr (list (cons pat body))))

(define-macro (match-let bindings . body)
  (macro/match (cons 'list (map cadr bindings))
               (list (cons (map car bindings) body))))

(define-macro (match-let* bindings . body)
  (if (null? bindings)
      `(let () ,@body)
      `(match-let (,(car bindings)) (match-let* ,(cdr bindings) ,@body))))

(define-macro (match-letrec bindings . body)
  (let ((vars (apply append (compiler/map (lambda (b) (macro/match-vars (car b)))
                                 bindings))))
    `(let ,(compiler/map (lambda (v) (list v #f)) vars)
       ,@(compiler/map (lambda (b)
                `(match-define ,(car b) ,(cadr b)))
              bindings)
       ,@body)))

(define-macro (match-define pat expr)
  (let ((tmp (gensym 'tmp)))
    `(begin
       (define ,tmp ,expr)
       ,@(compiler/map (lambda (v)
                `(define ,v ,(macro/match tmp (list (list pat v)))))
              (macro/match-vars pat)))))
