;; Intermediate forms (iforms) of the compiler.
;;
;; An iform is a vector whose element 0 is one of the tags below. The layouts
;; are shared with the native analysis builtins (pass3/find-free,
;; pass3/find-sets, pass3/compile-refer, $local-ref, $label), so a field never
;; moves. An $LVAR is shared by every iform that mentions the variable and is
;; compared by identity. $local-ref and $label are builtins: they are not
;; defined here.

(define $CONST 0)
(define $LVAR 1)
(define $LET 2)
(define $SEQ 3)
(define $LAMBDA 4)
(define $LOCAL-REF 5)
(define $LOCAL-ASSIGN 6)
(define $GLOBAL-REF 7)
(define $GLOBAL-ASSIGN 8)
(define $UNDEF 9)
(define $IF 10)
(define $ASM 11)
(define $DEFINE 12)
(define $CALL-CC 13)
(define $CALL 14)
(define $LABEL 15)
(define $LIST 16)
(define $IT 17)
(define $RECEIVE 18)
(define $INSN-NUM 19)

;; The tags again as macros, so that the compiler's own dispatch compiles
;; to constants instead of global look-ups.
(define-macro (tag-of name)
  (cdr (assq name '(($CONST . 0) ($LVAR . 1) ($LET . 2) ($SEQ . 3)
                    ($LAMBDA . 4) ($LOCAL-REF . 5) ($LOCAL-ASSIGN . 6)
                    ($GLOBAL-REF . 7) ($GLOBAL-ASSIGN . 8) ($UNDEF . 9)
                    ($IF . 10) ($ASM . 11) ($DEFINE . 12) ($CALL-CC . 13)
                    ($CALL . 14) ($LABEL . 15) ($LIST . 16) ($IT . 17)
                    ($RECEIVE . 18)))))

(define-macro (iform-tag? iform name)
  (list 'eq? (list 'vector-ref iform 0) (list 'tag-of name)))

;; Field access: (iref iform n) and (iset! iform n value).
(define-macro (iref iform n) (list 'vector-ref iform n))
(define-macro (iset! iform n v) (list 'vector-set! iform n v))

(define ($const value) (vector $CONST value))
(define ($lvar sym init-val ref-count set-count)
  (vector $LVAR sym init-val ref-count set-count))
(define ($let type lvars inits body tail? src . error)
  (vector $LET type lvars inits body tail? src
          (if (null? error) #f (car error))))
(define ($seq body tail?) (vector $SEQ body tail?))
(define ($lambda src name reqargs optarg lvars body flag calls)
  (vector $LAMBDA src name reqargs optarg lvars body flag calls))
(define ($local-assign lvar val) (vector $LOCAL-ASSIGN lvar val))
(define ($global-ref sym) (vector $GLOBAL-REF sym))
(define ($global-assign sym val) (vector $GLOBAL-ASSIGN sym val))
(define ($undef) (vector $UNDEF))
(define ($if test then else) (vector $IF test then else))
(define ($asm insn args) (vector $ASM insn args))
(define ($define sym val) (vector $DEFINE sym val))
;; escape?: an escape-only continuation, valid while its frame is live.
(define ($call-cc proc tail? escape?) (vector $CALL-CC proc tail? escape?))
(define ($call proc args tail? type) (vector $CALL proc args tail? type 0 0))
(define ($list args) (vector $LIST args))
(define ($it) (vector $IT))
(define ($receive lvars reqargs optarg vals body tail?)
  (vector $RECEIVE lvars reqargs optarg vals body tail?))

;; Field positions, named.
(define-macro ($lvar.sym x) (list 'vector-ref x 1))
(define-macro ($lvar.init-val x) (list 'vector-ref x 2))
(define-macro ($lvar.ref-count x) (list 'vector-ref x 3))
(define-macro ($lvar.set-count x) (list 'vector-ref x 4))
(define-macro ($lambda.src x) (list 'vector-ref x 1))
(define-macro ($lambda.name x) (list 'vector-ref x 2))
(define-macro ($lambda.reqargs x) (list 'vector-ref x 3))
(define-macro ($lambda.optarg x) (list 'vector-ref x 4))
(define-macro ($lambda.lvars x) (list 'vector-ref x 5))
(define-macro ($lambda.body x) (list 'vector-ref x 6))
(define-macro ($lambda.flag x) (list 'vector-ref x 7))
(define-macro ($lambda.calls x) (list 'vector-ref x 8))
(define-macro ($let.type x) (list 'vector-ref x 1))
(define-macro ($let.lvars x) (list 'vector-ref x 2))
(define-macro ($let.inits x) (list 'vector-ref x 3))
(define-macro ($let.body x) (list 'vector-ref x 4))
(define-macro ($let.tail? x) (list 'vector-ref x 5))
(define-macro ($let.src x) (list 'vector-ref x 6))
(define-macro ($let.error x) (list 'vector-ref x 7))
(define-macro ($call.proc x) (list 'vector-ref x 1))
(define-macro ($call.args x) (list 'vector-ref x 2))
(define-macro ($call.tail? x) (list 'vector-ref x 3))
(define-macro ($call.type x) (list 'vector-ref x 4))
(define-macro ($call.depth x) (list 'vector-ref x 5))
(define-macro ($call.display-count x) (list 'vector-ref x 6))
(define-macro ($receive.lvars x) (list 'vector-ref x 1))
(define-macro ($receive.reqargs x) (list 'vector-ref x 2))
(define-macro ($receive.optarg x) (list 'vector-ref x 3))
(define-macro ($receive.vals x) (list 'vector-ref x 4))
(define-macro ($receive.body x) (list 'vector-ref x 5))
(define-macro ($receive.tail? x) (list 'vector-ref x 6))

(define (lvar-ref-count+! lvar n)
  (vector-set! lvar 3 (+ (vector-ref lvar 3) n)))
(define (lvar-set-count+! lvar n)
  (vector-set! lvar 4 (+ (vector-ref lvar 4) n)))

;; map with a fixed left-to-right order: translation and optimisation have
;; effects (reference counts, generated names, macro definitions), and the
;; image must not depend on the order a host's map happens to use.
(define (compiler/map proc lst)
  (let loop ((l lst) (acc '()))
    (if (pair? l)
        (loop (cdr l) (cons (proc (car l)) acc))
        (reverse acc))))

;; The same over two lists of one length, and for-each over one or two: the
;; general map and for-each of the base library gather their lists on every
;; step, which the compiler cannot afford on its hottest paths.
(define (compiler/map2 proc a b)
  (let loop ((a a) (b b) (acc '()))
    (if (and (pair? a) (pair? b))
        (loop (cdr a) (cdr b) (cons (proc (car a) (car b)) acc))
        (reverse acc))))

(define (compiler/for-each proc lst)
  (let loop ((l lst))
    (if (pair? l)
        (begin (proc (car l)) (loop (cdr l))))))

(define (compiler/for-each2 proc a b)
  (let loop ((a a) (b b))
    (if (and (pair? a) (pair? b))
        (begin (proc (car a) (car b)) (loop (cdr a) (cdr b))))))

;; Debugging aids: an iform as a readable list (local variables by name),
;; and the names of a list of lvars.
(define (pp-lvars lvars)
  (compiler/map (lambda (lvar) ($lvar.sym lvar)) lvars))

(define (iform->sexp iform)
  (define (walk x) (iform->sexp x))
  (let ((tag (vector-ref iform 0)))
    (cond
     ((eq? tag $CONST) (list '$const (vector-ref iform 1)))
     ((eq? tag $LVAR) (list '$lvar ($lvar.sym iform)))
     ((eq? tag $LET)
      (list '$let ($let.type iform)
            (compiler/map2 (lambda (lvar init) (list ($lvar.sym lvar) (walk init)))
                           ($let.lvars iform) ($let.inits iform))
            (walk ($let.body iform))))
     ((eq? tag $SEQ) (cons '$seq (compiler/map walk (vector-ref iform 1))))
     ((eq? tag $LAMBDA)
      (list '$lambda ($lambda.name iform) (pp-lvars ($lambda.lvars iform))
            (walk ($lambda.body iform))))
     ((eq? tag $LOCAL-REF) (list '$local-ref ($lvar.sym (vector-ref iform 1))))
     ((eq? tag $LOCAL-ASSIGN)
      (list '$local-assign ($lvar.sym (vector-ref iform 1)) (walk (vector-ref iform 2))))
     ((eq? tag $GLOBAL-REF) (list '$global-ref (vector-ref iform 1)))
     ((eq? tag $GLOBAL-ASSIGN)
      (list '$global-assign (vector-ref iform 1) (walk (vector-ref iform 2))))
     ((eq? tag $UNDEF) (list '$undef))
     ((eq? tag $IF) (list '$if (walk (vector-ref iform 1)) (walk (vector-ref iform 2))
                          (walk (vector-ref iform 3))))
     ((eq? tag $ASM) (cons '$asm (cons (vector-ref iform 1)
                                       (compiler/map walk (vector-ref iform 2)))))
     ((eq? tag $DEFINE) (list '$define (vector-ref iform 1) (walk (vector-ref iform 2))))
     ((eq? tag $CALL-CC) (list '$call-cc (walk (vector-ref iform 1))))
     ((eq? tag $CALL)
      (cons '$call (cons ($call.type iform)
                         (cons (if (eq? ($call.type iform) 'jump)
                                   'embedded
                                   (walk ($call.proc iform)))
                               (compiler/map walk ($call.args iform))))))
     ;; A label stands once in the tree; the jumps to it print no operator.
     ((eq? tag $LABEL) (list '$label (walk (vector-ref iform 1))))
     ((eq? tag $LIST) (cons '$list (compiler/map walk (vector-ref iform 1))))
     ((eq? tag $IT) (list '$it))
     ((eq? tag $RECEIVE)
      (list '$receive (pp-lvars ($receive.lvars iform)) (walk ($receive.vals iform))
            (walk ($receive.body iform))))
     (else (list 'unknown-iform tag)))))

(define (pp-iform iform)
  (write (iform->sexp iform))
  (write-char #\newline))
