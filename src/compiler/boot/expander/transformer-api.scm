;; Writing built-in transformers in the image's own language.
;;
;; A built-in macro is a procedure from the syntax object of its use to the
;; syntax object of its expansion, registered under the name its `macro`
;; binding gives (builtin-library-table.scm):
;;
;;   (define-transformer (when x)
;;     (syntax-match x ()
;;       ((_ test e1 e2 ...) #'(if test (begin e1 e2 ...)))))
;;
;; (syntax-match expr (literal ...) clause ...) matches expr against each
;; clause's pattern in turn, as syntax-case does; a clause is (pattern body)
;; or (pattern fender body). Patterns: `_`, `...` after a subpattern (also
;; before more elements and a dotted tail), pattern variables (any other
;; symbol), literals (matched with free-identifier=? against the system
;; binding of that name), lists, dotted lists, vectors and constants. The
;; pattern variables are plain variables of the fender and body: a syntax
;; object at depth 0, a list of them under one ellipsis, and so on. When no
;; clause matches, the syntax violation "invalid syntax" is raised with the
;; form.
;;
;; Inside define-transformer and syntax-match bodies, #'template (syntax)
;; builds the output: pattern variables stand for what they matched (with
;; `...` after them as in syntax-case, and (... ...) for a literal
;; ellipsis); every other symbol becomes an identifier bound as the system
;; environment binds that name, so `if`, `begin`, `let` mean the core forms
;; whatever the user has bound; the fresh mark of the macro call keeps the
;; identifiers a template introduces (temporaries such as `t`) apart from
;; the user's. #`template (quasisyntax) is the same, with #,expr (unsyntax)
;; putting the value of expr in place and #,@expr (unsyntax-splicing)
;; splicing a list of values. Templates are compiled when the image is
;; built. Pattern variables must not be rebound inside a body (a template
;; would still see the pattern variable).
;;
;; Helpers a transformer may call: syntax->list (a syntax list as a list,
;; or #f), identifier?, free-identifier=?, bound-identifier=?,
;; syntax->datum, datum->syntax, generate-temporaries, syntax-violation,
;; expand/invalid-syntax (form), and expand/sys-id (name), the identifier of
;; a system binding. A transformer can also give a ($rtd rtd-id rcd-id) pair
;; as the value of a define-syntax in its output (through a quasisyntax
;; quoting it): the defined name then names a record type for
;; record-type-descriptor, record-constructor-descriptor and the parent
;; clause of define-record-type.
;;
;; Templates work the same in helper procedures outside these forms, where
;; there are no pattern variables.
;;
;; Offers: define-transformer, syntax-match, and syntax and quasisyntax as
;; macros of the image's language.

(define-macro (define-transformer spec . body)
  (list 'expand/template-dsl 'transformer spec body))

(define-macro (syntax-match expr literals . clauses)
  (list 'expand/template-dsl 'match '() expr literals clauses))

;; Templates outside any syntax-match, in helper procedures: no pattern
;; variables.
(define-macro (syntax template)
  (list 'expand/template-dsl 'template template #f))

(define-macro (quasisyntax template)
  (list 'expand/template-dsl 'template template #t))

;; Both forms above, and the syntax-match forms nested in their bodies,
;; which carry the pattern variables around them as env: ((name . depth) ...).
(define-macro (expand/template-dsl mode . args)
  (let ()
    (define (fail message x) (error 'syntax-match message x))
    (define (ellipsis? x) (eq? x '...))
    (define (proper-list? x) (list? x))

    ;; Patterns -> (description . ((name . depth) ...)).
    (define (convert pattern literals)
      (define (cvt p depth vars)
        (cond
         ((symbol? p)
          (cond ((memq p literals) (cons (vector 'free-id p) vars))
                ((eq? p '_) (cons '_ vars))
                ((ellipsis? p) (fail "misplaced ellipsis in pattern" pattern))
                ((assq p vars) (fail "duplicate pattern variable" p))
                (else (cons 'any (cons (cons p depth) vars)))))
         ((pair? p)
          (if (and (pair? (cdr p)) (ellipsis? (cadr p)))
              (let* ((head (cvt (car p) (+ depth 1) vars))
                     (tail (cvt-tail (cddr p) depth (cdr head))))
                (let ((ys (car tail)) (z (cadr tail)))
                  (cons (cond ((not (and (null? ys) (null? z))) (vector 'each+ (car head) ys z))
                              ((eq? (car head) 'any) 'each-any)
                              (else (vector 'each (car head))))
                        (cddr tail))))
              (let* ((a (cvt (car p) depth vars))
                     (d (cvt (cdr p) depth (cdr a))))
                (cons (cons (car a) (car d)) (cdr d)))))
         ((null? p) (cons '() vars))
         ((vector? p)
          (let ((c (cvt (vector->list p) depth vars)))
            (cons (vector 'vector (car c)) (cdr c))))
         (else (cons (vector 'atom p) vars))))
      (define (cvt-tail p depth vars)
        (let loop ((p p) (ys '()) (vars vars))
          (if (pair? p)
              (if (ellipsis? (car p))
                  (fail "misplaced ellipsis in pattern" pattern)
                  (let ((y (cvt (car p) depth vars)))
                    (loop (cdr p) (cons (car y) ys) (cdr y))))
              (let ((z (cvt p depth vars)))
                (cons (reverse ys) (cons (car z) (cdr z)))))))
      (let ((result (cvt pattern 0 '())))
        (cons (car result) (reverse (cdr result)))))

    ;; Templates -> code. gen gives (code . maps) as the expander's own
    ;; template compiler does; quasi? tells whether unsyntax is live.
    (define (constant? code) (and (pair? code) (eq? (car code) 'quote)))
    (define (template t env quasi?)
      (let ((result (gen t env '() ellipsis? quasi?)))
        (car result)))
    (define (gen t env maps ell? quasi?)
      (cond
       ((symbol? t)
        (let ((v (assq t env)))
          (cond (v (gen-ref t (cdr v) maps))
                ((ell? t) (fail "misplaced ellipsis in template" t))
                (else (cons (list 'expand/sys-id (list 'quote t)) maps)))))
       ((pair? t)
        (cond
         ((and quasi? (eq? (car t) 'unsyntax) (pair? (cdr t)) (null? (cddr t)))
          (cons (walk (cadr t) env) maps))
         ((and (ell? (car t)) (pair? (cdr t)) (null? (cddr t)))
          (gen (cadr t) env maps (lambda (x) #f) quasi?))
         ((and quasi? (pair? (car t)) (eq? (caar t) 'unsyntax-splicing))
          (let ((rest (gen (cdr t) env maps ell? quasi?)))
            (cons (list 'append (walk (cadar t) env) (car rest)) (cdr rest))))
         ((and (pair? (cdr t)) (ell? (cadr t)))
          (let count ((rest (cddr t)) (k 1))
            (if (and (pair? rest) (ell? (car rest)))
                (count (cdr rest) (+ k 1))
                (let* ((inner (gen (car t) env
                                   (let add ((k k) (maps maps))
                                     (if (= k 0) maps (add (- k 1) (cons '() maps))))
                                   ell? quasi?))
                       (mapped (let pop ((k k) (code (car inner)) (maps (cdr inner)) (first? #t))
                                 (if (= k 0)
                                     (cons code maps)
                                     (begin
                                       (when (null? (car maps)) (fail "extra ellipsis in template" t))
                                       (let ((code (gen-map code (car maps))))
                                         (pop (- k 1)
                                              (if first? code (list 'apply 'append code))
                                              (cdr maps) #f))))))
                       (rest-result (gen rest env (cdr mapped) ell? quasi?)))
                  (cons (if (equal? (car rest-result) ''())
                            (car mapped)
                            (list 'append (car mapped) (car rest-result)))
                        (cdr rest-result))))))
         (else
          (let* ((a (gen (car t) env maps ell? quasi?))
                 (d (gen (cdr t) env (cdr a) ell? quasi?)))
            (cons (if (and (constant? (car a)) (constant? (car d)))
                      (list 'quote t)
                      (list 'cons (car a) (car d)))
                  (cdr d))))))
       ((vector? t)
        (let ((l (gen (vector->list t) env maps ell? quasi?)))
          (cons (if (constant? (car l)) (list 'quote t) (list 'list->vector (car l)))
                (cdr l))))
       (else (cons (list 'quote t) maps))))
    (define (gen-ref name depth maps)
      (cond ((= depth 0) (cons name maps))
            ((null? maps) (fail "missing ellipsis in template" name))
            (else
             (let* ((outer (gen-ref name (- depth 1) (cdr maps)))
                    (level (car maps))
                    (entry (assq (car outer) level)))
               (if entry
                   (cons (cdr entry) (cons level (cdr outer)))
                   (let ((inner (gensym 'e)))
                     (cons inner (cons (cons (cons (car outer) inner) level) (cdr outer)))))))))
    (define (gen-map code level)
      (if (and (null? (cdr level)) (eq? code (cdar level)))
          (caar level)
          (cons 'expand/syntax-map (cons (list 'lambda (map cdr level) code) (map car level)))))

    ;; Code of a body: its templates compiled, nested syntax-match forms
    ;; given the pattern variables around them.
    (define (walk x env)
      (cond ((not (pair? x)) x)
            ((eq? (car x) 'quote) x)
            ((and (memq (car x) '(syntax quasisyntax)) (pair? (cdr x)) (null? (cddr x)))
             (template (cadr x) env (eq? (car x) 'quasisyntax)))
            ((and (eq? (car x) 'syntax-match) (proper-list? x) (>= (length x) 3))
             (list 'expand/template-dsl 'match env (walk (cadr x) env) (caddr x) (cdddr x)))
            ((proper-list? x) (map (lambda (y) (walk y env)) x))
            (else (cons (walk (car x) env) (walk (cdr x) env)))))

    (define (compile-match env expr literals clauses)
      (let ((t (gensym 'form)))
        (list 'let (list (list t expr))
              (let loop ((clauses clauses))
                (if (null? clauses)
                    (list 'syntax-violation #f "invalid syntax" t)
                    (let* ((clause (car clauses))
                           (fender (and (= (length clause) 3) (cadr clause)))
                           (body (if fender (caddr clause) (cadr clause)))
                           (converted (convert (car clause) literals))
                           (vars (cdr converted))
                           (inner-env (append vars env))
                           (names (map car vars))
                           (m (gensym 'match)))
                      (list 'let (list (list m (list 'syntax-dispatch t (list 'quote (car converted)))))
                            (list 'if
                                  (if fender
                                      (list 'and m (list 'apply (list 'lambda names (walk fender inner-env)) m))
                                      m)
                                  (list 'apply (list 'lambda names (walk body inner-env)) m)
                                  (loop (cdr clauses))))))))))

    (case mode
      ((transformer)
       (let ((spec (car args)) (body (cadr args)))
         (list 'register-transformer! (list 'quote (car spec))
               (cons 'lambda (cons (cdr spec) (walk body '()))))))
      ((template) (template (car args) '() (cadr args)))
      (else (compile-match (car args) (cadr args) (caddr args) (cadddr args))))))
