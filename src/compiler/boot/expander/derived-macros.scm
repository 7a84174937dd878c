;; The derived expressions as built-in transformers: let, let*, cond, case,
;; do, when, unless, quasiquote, let-values, let*-values, delay, and the
;; auxiliary keywords.
;;
;; Each expands into core forms whose identifiers resolve in the system
;; environment (transformer-api.scm). A named let binds its procedure
;; around a call with the initial values, which are computed first, so the
;; loop's calls are calls of a known local procedure.
;;
;; Offers: the transformers, registered by name.

;; The variables a binding form binds are checked here, so that a duplicate
;; is reported with the form the user wrote.
(define-transformer (let x)
  (syntax-match x ()
    ((_ ((name val) ...) b1 b2 ...) (for-all identifier? name)
     (begin
       (expand/check-distinct name x)
       #'((lambda (name ...) b1 b2 ...) val ...)))
    ((_ tag ((name val) ...) b1 b2 ...) (and (identifier? tag) (for-all identifier? name))
     (begin
       (expand/check-distinct name x)
       (syntax-match (generate-temporaries name) ()
         ((t ...)
          #'((lambda (t ...)
               (letrec ((tag (lambda (name ...) b1 b2 ...))) (tag t ...)))
             val ...)))))))

;; All the bindings at once, so that a malformed one is reported with the
;; whole form.
(define-transformer (let* x)
  (syntax-match x ()
    ((_ () b1 b2 ...) #'(let () b1 b2 ...))
    ((_ ((name val) ...) b1 b2 ...) (for-all identifier? name)
     (let loop ((names name) (vals val))
       (if (null? (cdr names))
           #`(let ((#,(car names) #,(car vals))) b1 b2 ...)
           #`(let ((#,(car names) #,(car vals))) #,(loop (cdr names) (cdr vals))))))))

(define-transformer (when x)
  (syntax-match x ()
    ((_ test e1 e2 ...) #'(if test (begin e1 e2 ...)))))

(define-transformer (unless x)
  (syntax-match x ()
    ((_ test e1 e2 ...) #'(if test (if #f #f) (begin e1 e2 ...)))))

(define-transformer (delay x)
  (syntax-match x ()
    ((_ e) #'(make-promise (lambda () e)))))

;; cond and case ----------------------------------------------------------------

;; The clauses after the first as the else branch, or none.
(define (expand/clause-chain form clauses one)
  (let ((last? (null? (cdr clauses))))
    (one (car clauses) last? (if last? #f (expand/clause-chain form (cdr clauses) one)))))

(define (expand/else-misplaced form clause)
  (syntax-violation #f "incorrect position of keyword else" form clause))

(define-transformer (cond x)
  (syntax-match x ()
    ((_ c1 c2 ...)
     (expand/clause-chain
      x (cons c1 c2)
      (lambda (clause last? rest)
        (define (chain test then)
          (if rest #`(if #,test #,then #,rest) #`(if #,test #,then)))
        (syntax-match clause (else =>)
          ((else e1 e2 ...) (if last? #'(begin e1 e2 ...) (expand/else-misplaced x clause)))
          ((test => receiver)
           (if rest
               #`(let ((t test)) (if t (receiver t) #,rest))
               #'(let ((t test)) (if t (receiver t)))))
          ((test) (if rest #`(or test #,rest) #'(or test)))
          ((test e1 e2 ...) (chain #'test #'(begin e1 e2 ...)))
          (_ (syntax-violation #f (if last? "invalid last clause" "invalid syntax") x clause))))))))

(define-transformer (case x)
  (syntax-match x ()
    ((_ key c1 c2 ...)
     #`(let ((t key))
         #,(expand/clause-chain
            x (cons c1 c2)
            (lambda (clause last? rest)
              (syntax-match clause (else)
                ((else e1 e2 ...) (if last? #'(begin e1 e2 ...) (expand/else-misplaced x clause)))
                (((d) e1 e2 ...)
                 (if rest
                     #`(if (eqv? t 'd) (begin e1 e2 ...) #,rest)
                     #'(if (eqv? t 'd) (begin e1 e2 ...))))
                (((d ...) e1 e2 ...)
                 (if rest
                     #`(if (memv t '(d ...)) (begin e1 e2 ...) #,rest)
                     #'(if (memv t '(d ...)) (begin e1 e2 ...))))
                (_ (syntax-violation #f (if last? "invalid last clause" "invalid syntax")
                                     x clause)))))))))

;; do ------------------------------------------------------------------------------

(define-transformer (do x)
  (syntax-match x ()
    ((_ ((var init step ...) ...) (test e ...) command ...)
     (and (for-all identifier? var) (for-all (lambda (s) (<= (length s) 1)) step))
     (syntax-match (begin (expand/check-distinct var x)
                          (map (lambda (v s) (if (null? s) v (car s))) var step))
         ()
       ((next ...)
        #'(letrec ((loop (lambda (var ...)
                           (if test
                               (begin (if #f #f) e ...)
                               (begin command ... (loop next ...))))))
            (loop init ...)))))))

;; let-values and let*-values ---------------------------------------------------------

;; (temporary-formals . ((id . temporary) ...)) of a formals syntax object.
(define (expand/rename-formals formals form)
  (let loop ((f formals) (acc '()))
    (cond ((syntax-null? f)
           (let ((pairs (reverse acc)))
             (cons (map cdr pairs) pairs)))
          ((identifier? f)
           (let* ((t (car (generate-temporaries (list f))))
                  (pairs (reverse (cons (cons f t) acc))))
             (cons (expand/improper (map cdr pairs)) pairs)))
          ((and (syntax-pair? f) (identifier? (syntax-car f)))
           (loop (syntax-cdr f)
                 (cons (cons (syntax-car f) (car (generate-temporaries (list f)))) acc)))
          (else (syntax-violation #f "invalid binding" form formals)))))

(define (expand/improper l)
  (if (null? (cdr l)) (car l) (cons (car l) (expand/improper (cdr l)))))

;; The identifiers of all the formals of a let-values, which must be distinct.
(define (expand/check-formals formals-list form)
  (expand/check-distinct
   (apply append (map (lambda (formals) (map car (cdr (expand/rename-formals formals form))))
                      formals-list))
   form))

(define-transformer (let-values x)
  (syntax-match x ()
    ((_ () b1 b2 ...) #'(let () b1 b2 ...))
    ((_ ((formals expr)) b1 b2 ...)
     (begin (expand/check-formals (list formals) x)
            #'(call-with-values (lambda () expr) (lambda formals b1 b2 ...))))
    ((_ ((formals expr) ...) b1 b2 ...)
     ;; Every expression is evaluated outside all the bindings: each binds
     ;; temporaries, and the body binds the names to them.
     (let loop ((fs (begin (expand/check-formals formals x) formals)) (es expr) (renames '()))
       (if (null? fs)
           (syntax-match (apply append (reverse renames)) ()
             (((id . t) ...) #'(let ((id t) ...) b1 b2 ...)))
           (let ((renamed (expand/rename-formals (car fs) x)))
             #`(call-with-values (lambda () #,(car es))
                 (lambda #,(car renamed)
                   #,(loop (cdr fs) (cdr es) (cons (cdr renamed) renames))))))))
    ((_ bindings b1 b2 ...) (syntax-violation #f "malformed bindings" x bindings))))

(define-transformer (let*-values x)
  (syntax-match x ()
    ((_ () b1 b2 ...) #'(let () b1 b2 ...))
    ((_ ((formals expr) ...) b1 b2 ...)
     (begin
       (for-each (lambda (f) (expand/check-formals (list f) x)) formals)
       (let loop ((fs formals) (es expr))
         (if (null? (cdr fs))
             #`(let-values ((#,(car fs) #,(car es))) b1 b2 ...)
             #`(let-values ((#,(car fs) #,(car es))) #,(loop (cdr fs) (cdr es)))))))
    ((_ bindings b1 b2 ...) (syntax-violation #f "malformed bindings" x bindings))))

;; quasiquote --------------------------------------------------------------------

(define (expand/quoted-stx? code)
  (syntax-match code (quote)
    ((quote d) #t)
    (_ #f)))

;; The code that conses a and d, or the quoted template x when both are
;; quoted.
(define (expand/qq-pair x a d)
  (if (and (expand/quoted-stx? a) (expand/quoted-stx? d))
      #`(quote #,x)
      #`(cons #,a #,d)))

;; The code of template x at nesting level depth; parts without unquote
;; stay quoted.
(define (expand/quasiquote x depth)
  (syntax-match x (unquote unquote-splicing quasiquote)
    ((unquote e)
     (if (= depth 0)
         e
         (expand/qq-pair x #''unquote (expand/quasiquote (syntax-cdr x) (- depth 1)))))
    ((quasiquote e)
     (expand/qq-pair x #''quasiquote (expand/quasiquote (syntax-cdr x) (+ depth 1))))
    (((unquote e ...) . rest)
     (if (= depth 0)
         (fold-right (lambda (e acc) #`(cons #,e #,acc)) (expand/quasiquote rest depth) e)
         (expand/qq-pair x
                         (expand/qq-pair (syntax-car x) #''unquote
                                         (expand/quasiquote (syntax-cdr (syntax-car x)) (- depth 1)))
                         (expand/quasiquote rest depth))))
    (((unquote-splicing e ...) . rest)
     (if (= depth 0)
         (fold-right (lambda (e acc) #`(append #,e #,acc)) (expand/quasiquote rest depth) e)
         (expand/qq-pair x
                         (expand/qq-pair (syntax-car x) #''unquote-splicing
                                         (expand/quasiquote (syntax-cdr (syntax-car x)) (- depth 1)))
                         (expand/quasiquote rest depth))))
    ((a . d) (expand/qq-pair x (expand/quasiquote #'a depth) (expand/quasiquote #'d depth)))
    (#(e ...)
     (let ((code (expand/quasiquote #'(e ...) depth)))
       (if (expand/quoted-stx? code) #`(quote #,x) #`(list->vector #,code))))
    (_ #`(quote #,x))))

(define-transformer (quasiquote x)
  (syntax-match x ()
    ((_ e) (expand/quasiquote #'e 0))))

;; Auxiliary keywords ------------------------------------------------------------

(for-each
 (lambda (name)
   (register-transformer!
    name
    (lambda (x) (syntax-violation #f "incorrect usage of auxiliary keyword" x))))
 '(_ ... => else unquote unquote-splicing unsyntax unsyntax-splicing
   fields mutable immutable parent parent-rtd protocol sealed opaque nongenerative))
