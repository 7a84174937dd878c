;; The macros of (rnrs syntax-case) and syntax-rules as built-in
;; transformers: syntax-rules, with-syntax, identifier-syntax and
;; quasisyntax, each rewritten into syntax-case and syntax.
;;
;; Offers: the transformers, registered by name.

(define-transformer (syntax-rules x)
  (syntax-match x ()
    ((_ (literal ...) clause ...)
     (syntax-match (begin
                     ;; The literals are checked here, so that a bad one is
                     ;; reported with the syntax-rules form.
                     (for-each (lambda (lit)
                                 (when (or (not (identifier? lit)) (expand/ellipsis? lit)
                                           (expand/underscore? lit))
                                   (syntax-violation #f "invalid literal" x lit)))
                               literal)
                     (map (lambda (clause)
                            (syntax-match clause ()
                              (((keyword . pattern) template) (identifier? keyword)
                               #'((_ . pattern) #'template))
                              (_ (syntax-violation #f "invalid syntax-rules pattern" x clause))))
                          clause))
         ()
       ((clause ...) #'(lambda (x) (syntax-case x (literal ...) clause ...)))))))

(define-transformer (with-syntax x)
  (syntax-match x ()
    ((_ () b1 b2 ...) #'(let () b1 b2 ...))
    ((_ ((pattern e) binding ...) b1 b2 ...)
     #'(syntax-case e ()
         (pattern (with-syntax (binding ...) b1 b2 ...))
         (other (syntax-violation 'with-syntax "pattern does not match value" #'other))))))

(define-transformer (identifier-syntax x)
  (syntax-match x (set!)
    ((_ e)
     #'(lambda (x)
         (syntax-case x ()
           (id (identifier? #'id) #'e)
           ((_ x (... ...)) #'(e x (... ...))))))
    ((_ (id exp1) ((set! var val) exp2)) (and (identifier? id) (identifier? var))
     #'(make-variable-transformer
        (lambda (x)
          (syntax-case x (set!)
            ((set! var val) #'exp2)
            ((id x (... ...)) #'(exp1 x (... ...)))
            (id (identifier? #'id) #'exp1)))))))

;; quasisyntax: each unsyntax at level 0 becomes a pattern variable of a
;; with-syntax around the template, and each unsyntax-splicing one followed
;; by an ellipsis.
(define (expand/quasisyntax template)
  (let ((bindings '()))
    (define (bind! pattern e)
      (set! bindings (cons (list pattern e) bindings)))
    (define (temp) (car (generate-temporaries '(t))))
    ;; The template with its unsyntax forms replaced.
    (define (walk x depth)
      (syntax-match x (unsyntax unsyntax-splicing quasisyntax)
        ((unsyntax e)
         (if (= depth 0)
             (let ((t (temp))) (bind! t #'e) t)
             (list (expand/sys-id 'unsyntax) (walk #'e (- depth 1)))))
        ((unsyntax . _) (syntax-violation #f "incorrect use of unsyntax" template x))
        ((unsyntax-splicing . _) (syntax-violation #f "incorrect use of unsyntax-splicing" template x))
        ((quasisyntax e) (list (expand/sys-id 'quasisyntax) (walk #'e (+ depth 1))))
        (((unsyntax e ...) . rest)
         (if (= depth 0)
             (let ((ts (map (lambda (e) (let ((t (temp))) (bind! t e) t)) e)))
               (append ts (walk #'rest depth)))
             (cons (cons (expand/sys-id 'unsyntax) (map (lambda (e) (walk e (- depth 1))) e))
                   (walk #'rest depth))))
        (((unsyntax-splicing e ...) . rest)
         (if (= depth 0)
             (let ((ts (map (lambda (e) (let ((t (temp))) (bind! (list t (expand/sys-id '...)) e) t))
                            e)))
               (append (apply append (map (lambda (t) (list t (expand/sys-id '...))) ts))
                       (walk #'rest depth)))
             (cons (cons (expand/sys-id 'unsyntax-splicing) (map (lambda (e) (walk e (- depth 1))) e))
                   (walk #'rest depth))))
        ((a . d) (cons (walk #'a depth) (walk #'d depth)))
        (#(e ...) (list->vector (walk #'(e ...) depth)))
        (_ x)))
    (let ((body (walk template 0)))
      (syntax-match (reverse bindings) ()
        (((pattern e) ...) #`(with-syntax ((pattern e) ...) (syntax #,body)))))))

(define-transformer (quasisyntax x)
  (syntax-match x ()
    ((_ template) (expand/quasisyntax #'template))))
