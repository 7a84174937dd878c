;; syntax-case patterns and syntax templates.
;;
;; A pattern is compiled (convert-pattern) into a matcher description and
;; the list of its pattern variables with their ellipsis depths. The
;; description is data built from any (a variable), _ (anything),
;; each-any (a list bound whole), () and pairs, and vectors #(each p),
;; #(each+ p (y ...) z) (p repeated, then the ys, then the tail z),
;; #(free-id id) (a literal; id may be the name of a system identifier),
;; #(atom datum) and #(vector p). syntax-dispatch matches a syntax object
;; against a description at run time and gives the values of the variables
;; in the order of the pattern, or #f.
;;
;; A template (the syntax form) is compiled by gen-syntax into code that
;; builds the output: quoted syntax objects for the parts without pattern
;; variables, cons, append and list->vector for the rest, and a checked map
;; (expand/syntax-map) for each ellipsis over the variables under it.
;;
;; Offers: convert-pattern, syntax-dispatch, gen-syntax, expand/syntax-map,
;; the core forms syntax-case and syntax, expand/ellipsis?, expand/underscore?.

(define (expand/ellipsis? x)
  (and (identifier? x) (free-identifier=?* x (expand/sys-id '...))))

(define (expand/underscore? x)
  (and (identifier? x) (free-identifier=?* x (expand/sys-id '_))))

(define (expand/literal? id literals)
  (exists (lambda (lit) (bound-identifier=?* lit id)) literals))

;; (description . pattern-variables), the variables as ((id . depth) ...) in
;; the order of the pattern.
(define (convert-pattern pattern literals)
  (define (misplaced p)
    (syntax-violation #f "misplaced ellipsis in syntax-case pattern" pattern p))
  ;; Gives (description . variables), variables newest first.
  (define (cvt p depth vars)
    (cond
     ((identifier? p)
      (cond ((expand/literal? p literals) (cons (vector 'free-id p) vars))
            ((expand/underscore? p) (cons '_ vars))
            ((expand/ellipsis? p) (misplaced p))
            (else (cons 'any (cons (cons p depth) vars)))))
     ((syntax-pair? p)
      (let ((next (syntax-cdr p)))
        (if (and (syntax-pair? next) (expand/ellipsis? (syntax-car next)))
            (let* ((head (cvt (syntax-car p) (+ depth 1) vars))
                   (tail (cvt-tail (syntax-cdr next) depth (cdr head))))
              (let ((ys (car tail)) (z (cadr tail)) (vars (cddr tail)))
                (cons (cond ((not (and (null? ys) (null? z))) (vector 'each+ (car head) ys z))
                            ((eq? (car head) 'any) 'each-any)
                            (else (vector 'each (car head))))
                      vars)))
            (let* ((a (cvt (syntax-car p) depth vars))
                   (d (cvt next depth (cdr a))))
              (cons (cons (car a) (car d)) (cdr d))))))
     ((syntax-null? p) (cons '() vars))
     ((syntax-vector? p)
      (let ((converted (cvt (syntax-vector->list p) depth vars)))
        (cons (vector 'vector (car converted)) (cdr converted))))
     (else (cons (vector 'atom (strip p)) vars))))
  ;; The elements after an ellipsis: (ys z . variables); a second ellipsis
  ;; among them is misplaced.
  (define (cvt-tail p depth vars)
    (let loop ((p p) (ys '()) (vars vars))
      (if (syntax-pair? p)
          (if (expand/ellipsis? (syntax-car p))
              (misplaced (syntax-car p))
              (let ((y (cvt (syntax-car p) depth vars)))
                (loop (syntax-cdr p) (cons (car y) ys) (cdr y))))
          (let ((z (cvt p depth vars)))
            (cons (reverse ys) (cons (car z) (cdr z)))))))
  (let ((result (cvt pattern 0 '())))
    (cons (car result) (reverse (cdr result)))))

;; syntax-dispatch -----------------------------------------------------------------

(define (expand/literal-id x) (if (symbol? x) (expand/sys-id x) x))

(define (expand/pattern-variable-count p)
  (cond ((memq p '(any each-any)) 1)
        ((pair? p) (+ (expand/pattern-variable-count (car p)) (expand/pattern-variable-count (cdr p))))
        ((vector? p)
         (case (vector-ref p 0)
           ((each vector) (expand/pattern-variable-count (vector-ref p 1)))
           ((each+) (+ (expand/pattern-variable-count (vector-ref p 1))
                       (apply + (map expand/pattern-variable-count (vector-ref p 2)))
                       (expand/pattern-variable-count (vector-ref p 3))))
           (else 0)))
        (else 0)))

(define (syntax-dispatch e p)
  (expand/match e p))

(define (expand/match e p)
  (cond
   ((eq? p 'any) (list e))
   ((eq? p '_) '())
   ((null? p) (and (syntax-null? e) '()))
   ((pair? p)
    (and (syntax-pair? e)
         (let ((a (expand/match (syntax-car e) (car p))))
           (and a
                (let ((d (expand/match (syntax-cdr e) (cdr p))))
                  (and d (if (null? a) d (append a d))))))))
   ((eq? p 'each-any)
    (let ((l (syntax->list e))) (and l (list l))))
   ((vector? p)
    (case (vector-ref p 0)
      ((each)
       (let ((l (syntax->list e)))
         (and l (expand/match-each l (vector-ref p 1)))))
      ((each+) (expand/match-each+ e (vector-ref p 1) (vector-ref p 2) (vector-ref p 3)))
      ((free-id)
       (and (identifier? e) (free-identifier=?* e (expand/literal-id (vector-ref p 1))) '()))
      ((atom) (and (equal? (strip e) (vector-ref p 1)) '()))
      ((vector)
       (and (syntax-vector? e) (expand/match (syntax-vector->list e) (vector-ref p 1))))
      (else #f)))
   (else #f)))

;; The matches of each element, turned into one list per variable.
(define (expand/match-each elements p)
  (let loop ((es elements) (acc '()))
    (if (null? es)
        (if (null? acc)
            (let loop ((n (expand/pattern-variable-count p)) (lists '()))
              (if (= n 0) lists (loop (- n 1) (cons '() lists))))
            (apply map list (reverse acc)))
        (let ((m (expand/match (car es) p)))
          (and m (loop (cdr es) (cons m acc)))))))

(define (expand/match-each+ e p ys z)
  ;; The pairs of e as a list, and what follows them.
  (let loop ((x e) (xs '()) (n 0))
    (if (and (syntax-pair? x) (< n 10000000))
        (loop (syntax-cdr x) (cons (syntax-car x) xs) (+ n 1))
        (let* ((xs (reverse xs))
               (k (- (length xs) (length ys))))
          (and (>= k 0)
               (let ((each (expand/match-each (list-head xs k) p))
                     (rest (expand/match (list-tail xs k) ys))
                     (tail (expand/match x z)))
                 (and each rest tail (append each rest tail))))))))

;; syntax-case ------------------------------------------------------------------------

(define (expand/syntax-case e)
  (let ((parts (syntax->list e)))
    (unless (and parts (expand/longer-than? parts 2)) (expand/invalid-syntax e))
    (let ((literals (syntax->list (caddr parts))))
      (unless literals (expand/invalid-syntax e))
      (for-each (lambda (lit)
                  (when (or (not (identifier? lit)) (expand/ellipsis? lit) (expand/underscore? lit))
                    (syntax-violation #f "invalid literal" e lit)))
                literals)
      (let ((tmp (gensym 'tmp)))
        (build-let (list tmp) (list (chi-expr (cadr parts)))
                   (expand/syntax-case-clauses tmp (cdddr parts) literals e))))))

(define (expand/syntax-case-clauses tmp clauses literals form)
  (if (null? clauses)
      ;; No clause matched: the form is reported with its position.
      (build-application (build-primref 'syntax-violation)
                         (list (build-data #f) (build-data "invalid syntax") tmp))
      (let ((clause (syntax->list (car clauses)))
            (next (lambda () (expand/syntax-case-clauses tmp (cdr clauses) literals form))))
        (unless (and clause (memv (length clause) '(2 3))) (expand/invalid-syntax form))
        (let* ((pattern (car clause))
               (fender (and (= (length clause) 3) (cadr clause)))
               (output (if fender (caddr clause) (cadr clause))))
          (if (and (identifier? pattern) (not (expand/literal? pattern literals))
                   (not (expand/underscore? pattern)) (not (expand/ellipsis? pattern)))
              ;; A lone variable matches anything: no dispatch.
              (let ((fender-code (and fender (expand/clause-code (list (cons pattern 0)) fender)))
                    (output-code (expand/clause-code (list (cons pattern 0)) output)))
                (if fender
                    (build-conditional (build-application fender-code (list tmp))
                                       (build-application output-code (list tmp))
                                       (next))
                    (build-application output-code (list tmp))))
              (let* ((converted (convert-pattern pattern literals))
                     (vars (cdr converted))
                     (dup (expand/duplicate-id (map car vars))))
                (when dup (syntax-violation #f "duplicate pattern variable" pattern dup))
                (let* ((m (gensym 'm))
                      (apply-to-m (lambda (code)
                                    (build-application (build-primref 'apply) (list code m)))))
                  (build-let
                   (list m)
                   (list (build-application (build-primref 'syntax-dispatch)
                                            (list tmp (build-data (car converted)))))
                   (build-conditional
                    (if fender
                        (build-conditional m (apply-to-m (expand/clause-code vars fender)) (build-data #f))
                        m)
                    (apply-to-m (expand/clause-code vars output))
                    (next))))))))))

;; A procedure over the pattern variables' values whose body is form, with
;; the variables bound as pattern variables around it.
(define (expand/clause-code vars form)
  (let ((rib (make-empty-rib)))
    (let ((lexvars (map (lambda (var)
                          (let ((label (gen-local-label))
                                (lv (expand/new-lexical (car var))))
                            (extend-rib! rib (car var) label)
                            (expand/bind! label (cons 'syntax (cons lv (cdr var))))
                            lv))
                        vars)))
      (build-lambda (map lexvar-name lexvars) (chi-expr (add-subst rib form))))))

;; Templates ---------------------------------------------------------------------

;; Gives (code . maps): maps holds, per enclosing ellipsis (innermost
;; first), the variables that ellipsis maps over as ((outer . inner) ...).
(define (gen-syntax form e maps ellipsis?)
  (cond
   ((identifier? e)
    (let ((b (id->binding e)))
      (cond ((eq? (car b) 'syntax)
             (gen-syntax-reference form (expand/lexical-reference e (cadr b)) (cddr b) maps))
            ((ellipsis? e) (syntax-violation #f "misplaced ellipsis in syntax form" form e))
            (else (cons (build-data e) maps)))))
   ((syntax-pair? e)
    (let ((head (syntax-car e))
          (tail (syntax-cdr e)))
      (cond
       ((and (ellipsis? head) (syntax-pair? tail) (syntax-null? (syntax-cdr tail)))
        ;; (... template): the template with ellipses taken literally.
        (gen-syntax form (syntax-car tail) maps (lambda (x) #f)))
       ((ellipsis? head) (syntax-violation #f "misplaced ellipsis in syntax form" form e))
       ((and (syntax-pair? tail) (ellipsis? (syntax-car tail)))
        (let count ((rest (syntax-cdr tail)) (k 1))
          (if (and (syntax-pair? rest) (ellipsis? (syntax-car rest)))
              (count (syntax-cdr rest) (+ k 1))
              (let* ((inner (gen-syntax form head
                                        (let add ((k k) (maps maps))
                                          (if (= k 0) maps (add (- k 1) (cons '() maps))))
                                        ellipsis?))
                     (mapped (let pop ((k k) (code (car inner)) (maps (cdr inner)) (first? #t))
                               (if (= k 0)
                                   (cons code maps)
                                   (begin
                                     (when (null? (car maps))
                                       (syntax-violation #f "extra ellipsis in syntax form" form e))
                                     (let ((code (gen-syntax-map code (car maps))))
                                       (pop (- k 1)
                                            (if first?
                                                code
                                                (build-application (build-primref 'apply)
                                                                   (list (build-primref 'append) code)))
                                            (cdr maps) #f))))))
                     (rest-result (gen-syntax form rest (cdr mapped) ellipsis?)))
                (cons (if (equal? (car rest-result) '(quote ()))
                          (car mapped)
                          (build-application (build-primref 'append)
                                             (list (car mapped) (car rest-result))))
                      (cdr rest-result))))))
       (else
        (let* ((a (gen-syntax form head maps ellipsis?))
               (d (gen-syntax form tail (cdr a) ellipsis?)))
          ;; Quoted parts are joined, not replaced by e: an escaped
          ;; ellipsis inside makes them differ from e.
          (cons (if (and (expand/quoted? (car a)) (expand/quoted? (car d)))
                    (build-data (cons (cadr (car a)) (cadr (car d))))
                    (build-application (build-primref 'cons) (list (car a) (car d))))
                (cdr d)))))))
   ;; The empty list needs no wrap: lists the template builds end in ().
   ((syntax-null? e) (cons (build-data '()) maps))
   ((syntax-vector? e)
    (let ((l (gen-syntax form (syntax-vector->list e) maps ellipsis?)))
      (cons (if (expand/quoted? (car l))
                (build-data (list->vector (syntax->list (cadr (car l)))))
                (build-application (build-primref 'list->vector) (list (car l))))
            (cdr l))))
   (else (cons (build-data e) maps))))

(define (expand/quoted? code) (and (pair? code) (eq? (car code) 'quote)))

;; A pattern variable of the given depth inside the enclosing ellipses: at
;; depth 0 its variable; deeper, the variable each of the innermost
;; ellipses binds to one element of the list the next one out gives.
(define (gen-syntax-reference form var depth maps)
  (cond ((= depth 0) (cons var maps))
        ((null? maps) (syntax-violation #f "missing ellipsis in syntax form" form))
        (else
         (let* ((outer (gen-syntax-reference form var (- depth 1) (cdr maps)))
                (level (car maps))
                (entry (assq (car outer) level)))
           (if entry
               (cons (cdr entry) (cons level (cdr outer)))
               (let ((inner (gensym 'e)))
                 (cons inner (cons (cons (cons (car outer) inner) level) (cdr outer)))))))))

(define (gen-syntax-map code level)
  (if (and (null? (cdr level)) (eq? code (cdar level)))
      (caar level)
      (build-application (build-primref 'expand/syntax-map)
                         (cons (build-lambda (map cdr level) code) (map car level)))))

(define (expand/syntax-map procedure . lists)
  (for-each (lambda (l)
              (unless (list? l) (assertion-violation 'syntax "not a list" l)))
            lists)
  (let ((n (length (car lists))))
    (for-each (lambda (l)
                (unless (= (length l) n) (assertion-violation 'syntax "length mismatch" lists)))
              (cdr lists)))
  (apply map procedure lists))

(define (expand/syntax e)
  (let ((parts (syntax->list e)))
    (unless (and parts (= (length parts) 2)) (expand/invalid-syntax e))
    (car (gen-syntax e (cadr parts) '() expand/ellipsis?))))

(expand/define-core-form 'syntax-case expand/syntax-case)
(expand/define-core-form 'syntax expand/syntax)
