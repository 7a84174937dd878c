;; The match family of built-in macros: match, match-lambda, match-lambda*,
;; match-let, match-let*, match-letrec, match-define and match-let1 (the
;; installer in compiler.scm puts them into top-level-macros; the code they
;; produce calls match:error of the matcher image when no clause matches).
;;
;; A use expands in two steps. match/parse checks a pattern and turns it
;; into a tree of nodes, raising the expansion errors ("syntax error in
;; pattern", "duplicate variable in pattern", ...); match/gen turns a node
;; into code that tests a value and binds the pattern's variables. Clauses
;; are tried in order and the first whose pattern matches runs; a clause
;; (pat (=> fail) body ...) may call (fail) to go on with the next one.
;;
;; Patterns: _ (anything), a symbol (binds it), literals and (quote d),
;; (? pred pat ...), (= proc pat), ($ struct pat ...), (and pat ...),
;; (or pat ...) (every alternative binds the same variables), (not pat ...)
;; (binds nothing), lists and vectors, where one element may be followed by
;; a repetition marker: ... or ___ (zero or more), ..k or __k (at least k),
;; with fixed elements before and after it; quasi-patterns with unquote and,
;; as the last element of a list, unquote-splicing; and in a slot of a pair,
;; vector or structure, (set! id) and (get! id) for a setter and a getter of
;; that slot.
;;
;; While matching, every variable lives under a generated name; the body
;; alone sees the pattern's own names. So predicates, accessors and the
;; procedures the generated code calls are never captured by a pattern
;; variable.

;;; ------------------------------------------------------------------------
;;; Nodes
;;
;; (any)                     anything
;; (var name temp)           anything, bound to temp
;; (setter name temp)        a procedure storing into the slot
;; (getter name temp)        a procedure reading the slot
;; (lit datum)               a value equal to datum
;; (pred expr node)          (expr value) holds and node matches
;; (app expr node)           node matches (expr value)
;; (and node ...)            every node matches
;; (or vars node ...)        one node matches; vars: ((name . temp) ...)
;; (not node ...)            no node matches
;; (pair car-node cdr-node)  a pair
;; (rep elem least suffix outs)
;;                           a proper list: elements matching elem, at least
;;                           least of them, then one element per node of the
;;                           list suffix; outs: ((name . temp) ...), elem's
;;                           variables, each bound to the list of its values
;; (vec nodes)               a vector, one element per node
;; (vec-rep prefix elem least suffix outs)
;;                           a vector: prefix and suffix as fixed elements,
;;                           the elements between as rep's
;; (struct tag nodes)        a structure of define-structure: a vector tagged
;;                           tag, one field per node

(define (match/error message form) (error 'match message form))

(define match/keywords '(quote quasiquote unquote unquote-splicing ? = $ and or not set! get!))

;; The least count of a repetition marker (..., ___, ..k, __k), else #f.
(define (match/marker-least x)
  (cond ((or (eq? x '...) (eq? x '___)) 0)
        ((symbol? x)
         (let* ((s (symbol->string x)) (n (string-length s)))
           (and (> n 2)
                (or (string=? (substring s 0 2) "..") (string=? (substring s 0 2) "__"))
                (let digits ((i 2))
                  (cond ((= i n) (string->number (substring s 2 n)))
                        ((char<=? #\0 (string-ref s i) #\9) (digits (+ i 1)))
                        (else #f))))))
        (else #f)))

;; The variables a node binds, ((name . temp) ...), in pattern order.
(define (match/vars node)
  (let ((kind (car node)))
    (cond ((memq kind '(var setter getter)) (list (cons (cadr node) (caddr node))))
          ((memq kind '(pred app)) (match/vars (caddr node)))
          ((eq? kind 'and) (match/vars-of (cdr node)))
          ((eq? kind 'or) (cadr node))
          ((eq? kind 'pair) (append (match/vars (cadr node)) (match/vars (caddr node))))
          ((eq? kind 'rep) (append (list-ref node 4) (match/vars-of (list-ref node 3))))
          ((eq? kind 'vec) (match/vars-of (cadr node)))
          ((eq? kind 'vec-rep)
           (append (match/vars-of (list-ref node 1)) (list-ref node 5) (match/vars-of (list-ref node 4))))
          ((eq? kind 'struct) (match/vars-of (caddr node)))
          (else '()))))

(define (match/vars-of nodes) (apply append (map match/vars nodes)))

(define (match/check-duplicates node pat)
  (let loop ((names (map car (match/vars node))))
    (when (pair? names)
      (when (memq (car names) (cdr names))
        (match/error "duplicate variable in pattern" pat))
      (loop (cdr names)))))

(define (match/same-names? a b)
  (and (= (length a) (length b))
       (let loop ((a a))
         (or (null? a) (and (memq (car a) b) (loop (cdr a)))))))

;; The variables of a repetition's element, each with the name of its list.
(define (match/outs elem)
  (map (lambda (v) (cons (car v) (gensym (car v)))) (match/vars elem)))

;;; ------------------------------------------------------------------------
;;; Parsing
;;
;; slot? tells whether the value comes from a slot of a pair, vector or
;; structure, where set! and get! patterns may stand.

(define (match/parse-top pat)
  (let ((node (match/parse pat #f)))
    (match/check-duplicates node pat)
    node))

(define (match/parse pat slot?)
  (define (malformed) (match/error "syntax error in pattern" pat))
  (define (arguments n)                 ; (head x1 ... xn) exactly
    (and (list? pat) (= (length pat) (+ n 1))))
  (cond
   ((eq? pat '_) '(any))
   ((symbol? pat)
    (if (or (match/marker-least pat) (memq pat match/keywords))
        (malformed)
        (list 'var pat (gensym pat))))
   ((vector? pat)
    (match/parse-sequence (vector->list pat) '(lit ()) #t (lambda (p) (match/parse p #t)) pat))
   ((not (pair? pat)) (list 'lit pat))
   ((not (memq (car pat) match/keywords)) (match/parse-list pat))
   ((eq? (car pat) 'quote) (if (arguments 1) (list 'lit (cadr pat)) (malformed)))
   ((eq? (car pat) 'quasiquote) (if (arguments 1) (match/parse-quasi (cadr pat) slot?) (malformed)))
   ((eq? (car pat) '?)
    (if (and (list? pat) (pair? (cdr pat)))
        (list 'pred (cadr pat) (cons 'and (map (lambda (p) (match/parse p slot?)) (cddr pat))))
        (malformed)))
   ((eq? (car pat) '=) (if (arguments 2) (list 'app (cadr pat) (match/parse (caddr pat) #f)) (malformed)))
   ((eq? (car pat) '$)
    (if (and (list? pat) (pair? (cdr pat)) (symbol? (cadr pat)))
        (list 'struct
              (string->symbol (string-append "<" (symbol->string (cadr pat)) ">"))
              (map (lambda (p) (match/parse p #t)) (cddr pat)))
        (malformed)))
   ((eq? (car pat) 'and)
    (if (list? pat) (cons 'and (map (lambda (p) (match/parse p slot?)) (cdr pat))) (malformed)))
   ((eq? (car pat) 'or)
    (if (and (list? pat) (pair? (cdr pat))) (match/parse-or pat slot?) (malformed)))
   ((eq? (car pat) 'not)
    (if (list? pat)
        (let ((nodes (map (lambda (p) (match/parse p #f)) (cdr pat))))
          (when (pair? (match/vars-of nodes)) (match/error "no variables allowed in" pat))
          (cons 'not nodes))
        (malformed)))
   ((or (eq? (car pat) 'set!) (eq? (car pat) 'get!))
    (cond ((not (and (arguments 1) (symbol? (cadr pat)) (not (eq? (cadr pat) '_))
                     (not (match/marker-least (cadr pat)))))
           (malformed))
          ((not slot?)
           (match/error (if (eq? (car pat) 'set!) "unnested set! pattern" "unnested get! pattern") pat))
          (else (list (if (eq? (car pat) 'set!) 'setter 'getter) (cadr pat) (gensym (cadr pat))))))
   ((eq? (car pat) 'unquote-splicing) (match/error "invalid use of unquote-splicing in pattern" pat))
   (else (malformed))))

(define (match/parse-or pat slot?)
  (let* ((alts (map (lambda (p) (match/parse p slot?)) (cdr pat)))
         (names (map car (match/vars (car alts)))))
    (for-each (lambda (alt)
                (match/check-duplicates alt pat)
                (unless (match/same-names? names (map car (match/vars alt)))
                  (match/error "variables of or-pattern differ in" pat)))
              alts)
    (cons 'or (cons (map (lambda (n) (cons n (gensym n))) names) alts))))

;; A list pattern that is not a keyword form: its elements up to the tail.
(define (match/parse-list pat)
  (let walk ((p pat) (elements '()))
    (if (pair? p)
        (walk (cdr p) (cons (car p) elements))
        (match/parse-sequence (reverse elements)
                              (if (null? p) '(lit ()) (match/parse p #f))
                              #f
                              (lambda (e) (match/parse e #t))
                              pat))))

;; The elements of a list (vector? #f, ending in the pattern tail) or of a
;; vector, each parsed by parse-element; one of them may be followed by a
;; repetition marker.
(define (match/parse-sequence elements tail vector? parse-element pat)
  (define (malformed) (match/error "syntax error in pattern" pat))
  (let scan ((es elements) (before '()))
    (cond
     ((null? es)
      (let ((nodes (map parse-element elements)))
        (if vector?
            (list 'vec nodes)
            (match/prefixed nodes tail))))
     ((not (match/marker-least (car es))) (scan (cdr es) (cons (car es) before)))
     ((or (null? before) (not (equal? tail '(lit ()))) (exists match/marker-least (cdr es)))
      (malformed))
     (else
      (let* ((prefix (map parse-element (reverse (cdr before))))
             (elem (parse-element (car before)))
             (least (match/marker-least (car es)))
             (suffix (map parse-element (cdr es)))
             (outs (match/outs elem)))
        (if vector?
            (list 'vec-rep prefix elem least suffix outs)
            (match/prefixed prefix (list 'rep elem least suffix outs))))))))

;; The pairs of nodes in front of the node tail.
(define (match/prefixed nodes tail)
  (let fold ((ns (reverse nodes)) (node tail))
    (if (null? ns) node (fold (cdr ns) (list 'pair (car ns) node)))))

;; Quasi-patterns: data to match literally, with unquoted patterns inside.
(define (match/parse-quasi q slot?)
  (define (unquoted? x head) (and (pair? x) (eq? (car x) head) (pair? (cdr x)) (null? (cddr x))))
  (define (element e) (match/parse-quasi e #t))
  (cond
   ((unquoted? q 'unquote) (match/parse (cadr q) slot?))
   ((and (pair? q) (eq? (car q) 'unquote-splicing))
    (match/error "invalid use of unquote-splicing in pattern" q))
   ((pair? q)
    (let walk ((p q) (elements '()))
      (cond ((unquoted? p 'unquote)      ; (a . ,rest)
             (match/parse-sequence (reverse elements) (match/parse (cadr p) #f) #f element q))
            ((and (pair? p) (pair? (car p)) (eq? (caar p) 'unquote-splicing))
             (if (and (null? (cdr p)) (unquoted? (car p) 'unquote-splicing))
                 (match/parse-sequence (reverse elements) (match/parse (cadar p) #f) #f element q)
                 (match/error "invalid use of unquote-splicing in pattern" q)))
            ((pair? p) (walk (cdr p) (cons (car p) elements)))
            (else (match/parse-sequence (reverse elements) (list 'lit p) #f element q)))))
   ((vector? q)
    (let ((elements (vector->list q)))
      (for-each (lambda (e)
                  (when (and (pair? e) (eq? (car e) 'unquote-splicing))
                    (match/error "invalid use of unquote-splicing in pattern" q)))
                elements)
      (match/parse-sequence elements '(lit ()) #t element q)))
   (else (list 'lit q))))

;;; ------------------------------------------------------------------------
;;; Code generation
;;
;; (match/gen node v slot sk fk): code that matches the value of the
;; variable v against node. sk runs when it matches, with node's temps
;; bound; it is placed once. fk runs when it does not; it is a small call
;; and may be placed many times. slot is #f, or (getter . setter) code for
;; the slot v was read from.

(define (match/gen node v slot sk fk)
  (let ((kind (car node)))
    (cond
     ((eq? kind 'any) sk)
     ((eq? kind 'var) (if (eq? v (caddr node)) sk `(let ((,(caddr node) ,v)) ,sk)))
     ((eq? kind 'setter) `(let ((,(caddr node) ,(cdr slot))) ,sk))
     ((eq? kind 'getter) `(let ((,(caddr node) ,(car slot))) ,sk))
     ((eq? kind 'lit) `(if ,(match/literal-test v (cadr node)) ,sk ,fk))
     ((eq? kind 'pred) `(if (,(cadr node) ,v) ,(match/gen (caddr node) v slot sk fk) ,fk))
     ((eq? kind 'app)
      (let ((w (gensym 'w)))
        `(let ((,w (,(cadr node) ,v))) ,(match/gen (caddr node) w #f sk fk))))
     ((eq? kind 'and)
      (let loop ((ns (cdr node)))
        (if (null? ns) sk (match/gen (car ns) v slot (loop (cdr ns)) fk))))
     ((eq? kind 'or) (match/gen-or (cadr node) (cddr node) v slot sk fk))
     ((eq? kind 'not)
      (if (null? (cdr node))
          sk
          (let ((matched (gensym 'matched)))
            `(let ((,matched (lambda () ,sk)))
               ,(match/gen-or '() (cdr node) v #f fk `(,matched))))))
     ((eq? kind 'pair)
      (let ((a (match/value-name (cadr node) 'a)) (d (match/value-name (caddr node) 'd)))
        `(if (pair? ,v)
             (let ((,a (car ,v)) (,d (cdr ,v)))
               ,(match/gen (cadr node) a (match/car-slot v)
                           (match/gen (caddr node) d #f sk fk)
                           fk))
             ,fk)))
     ((eq? kind 'rep) (match/gen-rep node v sk fk))
     ((eq? kind 'vec)
      (let ((nodes (cadr node)))
        `(if (and (vector? ,v) (= (vector-length ,v) ,(length nodes)))
             ,(match/gen-slots nodes v (lambda (k) k) sk fk)
             ,fk)))
     ((eq? kind 'vec-rep) (match/gen-vec-rep node v sk fk))
     ((eq? kind 'struct)
      (let ((nodes (caddr node)))
        `(if (and (vector? ,v) (= (vector-length ,v) ,(+ 1 (length nodes)))
                  (eq? (vector-ref ,v 0) ',(cadr node)))
             ,(match/gen-slots nodes v (lambda (k) (+ k 1)) sk fk)
             ,fk)))
     (else (error 'match "FATAL ERROR IN PATTERN MATCHER" node)))))

;; The variable to hold a value that node will match: a variable pattern's
;; own temp, so that it needs no binding of its own.
(define (match/value-name node name)
  (if (eq? (car node) 'var) (caddr node) (gensym name)))

(define (match/literal-test v datum)
  (cond ((null? datum) `(null? ,v))
        ((or (symbol? datum) (boolean? datum)) `(eq? ,v ',datum))
        ((or (number? datum) (char? datum)) `(eqv? ,v ',datum))
        (else `(equal? ,v ',datum))))

(define (match/car-slot pair)
  (let ((x (gensym 'x)))
    (cons `(lambda () (car ,pair)) `(lambda (,x) (set-car! ,pair ,x)))))

(define (match/vector-slot vec index)
  (let ((x (gensym 'x)))
    (cons `(lambda () (vector-ref ,vec ,index)) `(lambda (,x) (vector-set! ,vec ,index ,x)))))

;; The alternatives share one success procedure, called with the temps each
;; alternative bound, in the order of vars.
(define (match/gen-or vars alts v slot sk fk)
  (let ((k (gensym 'k)))
    `(let ((,k (lambda ,(map cdr vars) ,sk)))
       ,(let loop ((alts alts))
          (let ((succeed `(,k ,@(map (lambda (var) (cdr (assq (car var) (match/vars (car alts))))) vars))))
            (if (null? (cdr alts))
                (match/gen (car alts) v slot succeed fk)
                (let ((next (gensym 'next)))
                  `(let ((,next (lambda () ,(loop (cdr alts)))))
                     ,(match/gen (car alts) v slot succeed `(,next))))))))))

;; Each node against the slot (index k) of the vector vec, in order.
(define (match/gen-slots nodes vec index sk fk)
  (let loop ((ns nodes) (k 0))
    (if (null? ns)
        sk
        (match/gen-slot (car ns) vec (index k) (loop (cdr ns) (+ k 1)) fk))))

;; index: a number or code over variables bound outside.
(define (match/gen-slot node vec index sk fk)
  (let ((s (match/value-name node 's)))
    `(let ((,s (vector-ref ,vec ,index)))
       ,(match/gen node s (match/vector-slot vec index) sk fk))))

;; The loop of a repetition hands each element's temps to the next round
;; consed onto accumulators; at the end the outs are bound to the
;; accumulators reversed.
(define (match/rep-parts elem outs)
  (let ((accs (map (lambda (o) (gensym 'acc)) outs)))
    (list accs
          (map (lambda (var acc) `(cons ,(cdr var) ,acc)) (match/vars elem) accs)
          (lambda (sk) `(let ,(map (lambda (o acc) `(,(cdr o) (reverse ,acc))) outs accs) ,sk)))))

(define (match/gen-rep node v sk fk)
  (let* ((elem (list-ref node 1)) (least (list-ref node 2))
         (suffix (list-ref node 3)) (outs (list-ref node 4))
         (parts (match/rep-parts elem outs))
         (accs (car parts)) (next (cadr parts)) (finish (caddr parts))
         (m (length suffix))
         (loop (gensym 'loop)) (l (gensym 'l)) (i (gensym 'i)) (n (gensym 'n))
         (e (match/value-name elem 'e))
         (counted? (or (> m 0) (> least 0)))
         (round `(let ((,e (car ,l)))
                   ,(match/gen elem e (match/car-slot l)
                               `(,loop (cdr ,l) ,@(if counted? `((+ ,i 1)) '()) ,@next)
                               fk)))
         (start `((,l ,v) ,@(if counted? `((,i 0)) '()) ,@(map (lambda (acc) `(,acc '())) accs))))
    ;; list? first: a circular list fails instead of looping.
    `(if (list? ,v)
         ,(if (= m 0)
              `(let ,loop ,start
                 (if (pair? ,l)
                     ,round
                     ,(if (> least 0) `(if (>= ,i ,least) ,(finish sk) ,fk) (finish sk))))
              ;; n: how many elements the repetition takes, all but the
              ;; suffix's.
              `(let ((,n (- (length ,v) ,m)))
                 (if (>= ,n ,least)
                     (let ,loop ,start
                       (if (< ,i ,n)
                           ,round
                           ,(finish (match/gen (match/list-node suffix) l #f sk fk))))
                     ,fk)))
         ,fk)))

;; The fixed list pattern of nodes.
(define (match/list-node nodes) (match/prefixed nodes '(lit ())))

(define (match/gen-vec-rep node v sk fk)
  (let* ((prefix (list-ref node 1)) (elem (list-ref node 2)) (least (list-ref node 3))
         (suffix (list-ref node 4)) (outs (list-ref node 5))
         (parts (match/rep-parts elem outs))
         (accs (car parts)) (next (cadr parts)) (finish (caddr parts))
         (p (length prefix)) (m (length suffix))
         (n (gensym 'n)) (end (gensym 'end)) (loop (gensym 'loop)) (i (gensym 'i)))
    `(if (and (vector? ,v) (>= (vector-length ,v) ,(+ p m least)))
         (let* ((,n (vector-length ,v)) (,end (- ,n ,m)))
           ,(match/gen-slots
             prefix v (lambda (k) k)
             `(let ,loop ((,i ,p) ,@(map (lambda (acc) `(,acc '())) accs))
                (if (< ,i ,end)
                    ,(match/gen-slot elem v i `(,loop (+ ,i 1) ,@next) fk)
                    ,(finish (match/gen-slots suffix v (lambda (k) `(+ ,end ,k)) sk fk))))
             fk))
         ,fk)))

;;; ------------------------------------------------------------------------
;;; Clauses and the macros

;; Whether a node matches every value.
(define (match/irrefutable? node)
  (or (memq (car node) '(any var))
      (and (eq? (car node) 'and) (for-all match/irrefutable? (cdr node)))))

;; What a value that no clause matches leads to, by match:error-control
;; (read when the form is expanded).
(define (match/no-match v form)
  (let ((control match:error-control))
    (cond ((eq? control 'unspecified) '(if #f #f))
          ((eq? control 'fail) `(match:error ,v))
          (else `(match:error ,v ',form)))))

;; The code of the clauses against the value of v; form is the whole use,
;; for the error and the warnings.
(define (match/clauses v clauses form)
  (let loop ((cs clauses) (reachable? #t))
    (if (null? cs)
        (match/no-match v form)
        (let ((clause (car cs)))
          (unless (and (pair? clause) (list? (cdr clause)) (pair? (cdr clause)))
            (match/error "syntax error in" clause))
          (let* ((node (match/parse-top (car clause)))
                 (fail (gensym 'fail))
                 (body (cdr clause))
                 (=>? (and (pair? (car body)) (eq? (caar body) '=>)))
                 (fail-name (and =>? (list? (car body)) (= (length (car body)) 2) (symbol? (cadar body))
                                 (cadar body))))
            (when (and =>? (not (and fail-name (pair? (cdr body)))))
              (match/error "syntax error in" clause))
            (unless reachable?
              (display "Warning: unreachable pattern ")
              (display (car clause))
              (display " in ")
              (display form)
              (newline))
            `(let ((,fail (lambda () ,(loop (cdr cs) (and reachable? (or =>? (not (match/irrefutable? node))))))))
               ,(match/gen node v #f
                           `(let (,@(map (lambda (var) (list (car var) (cdr var))) (match/vars node))
                                  ,@(if fail-name `((,fail-name ,fail)) '()))
                              ,@(if fail-name (cdr body) body))
                           `(,fail))))))))

(define (match/expand form expr clauses)
  (let ((v (gensym 'v)))
    `(let ((,v ,expr)) ,(match/clauses v clauses form))))

(define-macro (match expr . clauses)
  (match/expand (cons 'match (cons expr clauses)) expr clauses))

(define-macro (match-lambda . clauses)
  (let ((x (gensym 'x)))
    `(lambda (,x) ,(match/expand (cons 'match-lambda clauses) x clauses))))

(define-macro (match-lambda* . clauses)
  (let ((x (gensym 'x)))
    `(lambda ,x ,(match/expand (cons 'match-lambda* clauses) x clauses))))

(define-macro (match-let1 pat expr . body)
  (match/expand (cons 'match-let1 (cons pat (cons expr body))) expr (list (cons pat body))))

(define (match/check-bindings form bindings)
  (unless (and (list? bindings)
               (for-all (lambda (b) (and (list? b) (= (length b) 2))) bindings))
    (match/error "syntax error in" form)))

;; The values, matched all at once against the list of the patterns.
(define-macro (match-let bindings . body)
  (let ((form (cons 'match-let (cons bindings body))))
    (match/check-bindings form bindings)
    (match/expand form (cons 'list (map cadr bindings)) (list (cons (map car bindings) body)))))

;; (A define-macro's transformer is its first body form alone.)
(define-macro (match-let* bindings . body)
  (begin
    (match/check-bindings (cons 'match-let* (cons bindings body)) bindings)
    (if (null? bindings)
        `(let () ,@body)
        `(match-let (,(car bindings)) (match-let* ,(cdr bindings) ,@body)))))

;; Definitions of a pattern's variables from one match of the value.
(define-macro (match-define pat expr)
  (let ((tmp (gensym 'tmp))
        (names (map car (match/vars (match/parse-top pat)))))
    `(begin
       (define ,tmp ,(match/expand (list 'match-define pat expr) expr (list (list pat (cons 'vector names)))))
       ,@(let loop ((names names) (k 0))
           (if (null? names)
               '()
               (cons `(define ,(car names) (vector-ref ,tmp ,k)) (loop (cdr names) (+ k 1))))))))

;; The patterns' variables are in scope in every expression and the body.
(define-macro (match-letrec bindings . body)
  (begin
    (match/check-bindings (cons 'match-letrec (cons bindings body)) bindings)
    `(let ()
       ,@(map (lambda (b) `(match-define ,(car b) ,(cadr b))) bindings)
       (let () ,@body))))
