;; Pass 2: the optimiser. Rewrites the iform tree of pass 1, mostly in place:
;; constant and alias propagation, folding of constant arithmetic and tests,
;; removal of unused let variables, inlining of direct lambda applications
;; and of small local procedures, and classification of the calls of local
;; procedures (local calls, embedded code, jumps) for pass 3.
;;
;; closures is the list of the $LAMBDAs around the node, innermost first.
;; A call's type is set once; a call that has one is not looked at again, so
;; running the pass over an already optimised subtree is harmless.

(define SMALL_LAMBDA_SIZE 12)

(define pass2/dispatch-table (make-vector $INSN-NUM #f))

(define (pass2/register tag proc) (vector-set! pass2/dispatch-table tag proc))

(define (pass2/optimize iform closures)
  ((vector-ref pass2/dispatch-table (vector-ref iform 0)) iform closures))

(define (pass2/empty iform closures) iform)

(define (pass2/optimize-list iforms closures)
  (compiler/map (lambda (x) (pass2/optimize x closures)) iforms))

;; A reference to a never-assigned variable bound to a constant becomes the
;; constant; one bound to another never-assigned variable is redirected to it.
(define (pass2/$local-ref iform closures)
  (let loop ((seen '()))
    (let* ((lvar (vector-ref iform 1))
           (init (vector-ref lvar 2)))
      (cond
       ((memq lvar seen)
        (error 'kelp "circular reference appeared in letrec bindings:"
               (ungensym ($lvar.sym lvar))))
       ((not (= ($lvar.set-count lvar) 0)) iform)
       ((not (vector? init)) iform)
       ((iform-tag? init $CONST)
        (lvar-ref-count+! lvar -1)
        (vector-set! iform 0 $CONST)
        (vector-set! iform 1 (vector-ref init 1))
        iform)
       ((and (iform-tag? init $LOCAL-REF)
             (= ($lvar.set-count (vector-ref init 1)) 0))
        (lvar-ref-count+! lvar -1)
        (lvar-ref-count+! (vector-ref init 1) 1)
        (vector-set! iform 1 (vector-ref init 1))
        (loop (cons lvar seen)))
       (else iform)))))

(define (pass2/const-inliner iform)
  (let ((insn (vector-ref iform 1))
        (args (vector-ref iform 2)))
    (if (and (pair? args) (pair? (cdr args))
             (pass2/foldable? (car args) (cadr args))
             (or (eq? insn (insn NUMBER_ADD)) (eq? insn (insn NUMBER_MUL))
                 (eq? insn (insn NUMBER_SUB))))
        (let* ((a (vector-ref (car args) 1))
               (b (vector-ref (cadr args) 1))
               (value (cond ((eq? insn (insn NUMBER_ADD)) (+ a b))
                            ((eq? insn (insn NUMBER_MUL)) (* a b))
                            (else (- a b)))))
          (if (pass2/serializable-number? value)
              (begin
                (vector-set! iform 0 $CONST)
                (vector-set! iform 1 value)))
          iform)
        iform)))

;; Two exact integers or two flonums: arithmetic that gives the same on
;; every host the compiler runs on. Where an exact operand meets an inexact
;; one (an exact zero times a flonum, say) the answers may differ, and the
;; run-time operation decides.
(define (pass2/foldable? a b)
  (and (iform-tag? a $CONST) (iform-tag? b $CONST)
       (let ((x (vector-ref a 1)) (y (vector-ref b 1)))
         (or (and (pass2/exact-integer? x) (pass2/exact-integer? y))
             (and (flonum? x) (flonum? y))))))

(define (pass2/exact-integer? x) (and (integer? x) (exact? x)))

;; A folded constant must be one that compiled code can be written with:
;; an image's code travels as fasl data, which holds exact integers of 64
;; bits and flonums but no larger integer. Arithmetic whose answer leaves
;; that range stays code.
(define (pass2/serializable-number? x)
  (or (flonum? x) (<= -9223372036854775808 x 9223372036854775807)))

(define (pass2/$asm iform closures)
  (vector-set! iform 2 (pass2/optimize-list (vector-ref iform 2) closures))
  (pass2/const-inliner iform))

;; A constant test picks its branch. A branch that is $IT is the test's own
;; value (or, and, cond clauses without body), so it becomes the constant.
;; The branches are optimised in a fixed order: what one of them does to the
;; reference counts decides what the other inlines, and the code must not
;; depend on the order in which the host evaluates arguments.
(define (pass2/$if iform closures)
  (let ((test (pass2/optimize (vector-ref iform 1) closures)))
    (if (iform-tag? test $CONST)
        (let ((branch (if (vector-ref test 1) (vector-ref iform 2) (vector-ref iform 3))))
          (if (iform-tag? branch $IT)
              test
              ($seq (list (pass2/optimize branch closures)) #f)))
        (let* ((then (pass2/optimize (vector-ref iform 2) closures))
               (alt (pass2/optimize (vector-ref iform 3) closures)))
          ($if test then alt)))))

(define (pass2/$seq iform closures)
  (vector-set! iform 1 (pass2/optimize-list (vector-ref iform 1) closures))
  iform)

(define (pass2/$receive iform closures)
  (vector-set! iform 4 (pass2/optimize ($receive.vals iform) closures))
  (vector-set! iform 5 (pass2/optimize ($receive.body iform) closures))
  iform)

;; pass2/open-lambdas counts, for each lambda, how often its body is being
;; optimised right now: a call from inside its own procedure is found without
;; searching the closures list, which is as long as the nesting is deep.
(define pass2/open-lambdas (make-eq-hashtable))

;; A compilation that failed may have left lambdas open.
(define (pass2/reset!) (set! pass2/open-lambdas (make-eq-hashtable)))

;; A dissolved lambda's body has moved into the code that called it, where
;; it is optimised; the lambda itself is dead (its binding goes with
;; remove-vars). Optimising that body once more, through this stale
;; holder, would count the removal of its variables twice.
(define (pass2/$lambda iform closures)
  (if (eq? ($lambda.flag iform) 'dissolved)
      iform
      (pass2/optimize-lambda iform closures)))

(define (pass2/optimize-lambda iform closures)
  (hashtable-set! pass2/open-lambdas iform
                  (+ (hashtable-ref pass2/open-lambdas iform 0) 1))
  (vector-set! iform 6 (pass2/optimize ($lambda.body iform) (cons iform closures)))
  (let ((n (- (hashtable-ref pass2/open-lambdas iform 1) 1)))
    (if (= n 0)
        (hashtable-delete! pass2/open-lambdas iform)
        (hashtable-set! pass2/open-lambdas iform n)))
  iform)

(define (pass2/$local-assign iform closures)
  (vector-set! iform 2 (pass2/optimize (vector-ref iform 2) closures))
  iform)

(define (pass2/$global-assign iform closures)
  (vector-set! iform 2 (pass2/optimize (vector-ref iform 2) closures))
  iform)

(define (pass2/$define iform closures)
  (vector-set! iform 2 (pass2/optimize (vector-ref iform 2) closures))
  iform)

(define (pass2/$let iform closures)
  (if ($let.error iform)
      iform
      (begin
        (vector-set! iform 3 (pass2/optimize-list ($let.inits iform) closures))
        (vector-set! iform 4 (pass2/optimize ($let.body iform) closures))
        (compiler/for-each2 (lambda (lvar init)
                              (pass2/optimize-closure lvar init ($let.inits iform) closures))
                            ($let.lvars iform) ($let.inits iform))
        (pass2/remove-vars iform))))

;; Drops the variables that are neither referenced nor assigned. An init
;; that may have effects runs before the body instead, where that keeps it
;; in its place: only when no init after it that stays could tell the
;; difference. Otherwise its variable stays, unused, so that the inits still
;; run from left to right (letrec* requires it, and let and calls keep the
;; order they are written in).
(define (pass2/remove-vars iform)
  ;; From the last variable to the first; order-bound: an init that stays
  ;; follows which has effects or reads an assigned variable.
  (let loop ((lvars (reverse ($let.lvars iform))) (inits (reverse ($let.inits iform)))
             (kept-lvars '()) (kept-inits '()) (effects '()) (order-bound #f))
    (cond
     ((null? lvars)
      (let ((body (if (null? effects)
                      ($let.body iform)
                      ($seq (append effects (list ($let.body iform)))
                            ($let.tail? iform)))))
        (if (null? kept-lvars)
            body
            (begin
              (vector-set! iform 2 kept-lvars)
              (vector-set! iform 3 kept-inits)
              (vector-set! iform 4 body)
              iform))))
     ((and (= ($lvar.ref-count (car lvars)) 0) (= ($lvar.set-count (car lvars)) 0)
           (or (pass2/effect-free? (car inits)) (not order-bound)))
      (let ((init (car inits)))
        (cond
         ((iform-tag? init $LOCAL-REF)
          (lvar-ref-count+! (vector-ref init 1) -1)
          (loop (cdr lvars) (cdr inits) kept-lvars kept-inits effects order-bound))
         ((pass2/effect-free? init)
          (loop (cdr lvars) (cdr inits) kept-lvars kept-inits effects order-bound))
         (else (loop (cdr lvars) (cdr inits) kept-lvars kept-inits
                     (cons init effects) order-bound)))))
     (else (loop (cdr lvars) (cdr inits) (cons (car lvars) kept-lvars)
                 (cons (car inits) kept-inits) effects
                 (or order-bound (not (pass2/unordered? (car inits)))))))))

;; An init whose evaluation has no effect and cannot fail.
(define (pass2/effect-free? init)
  (or (iform-tag? init $CONST) (iform-tag? init $LAMBDA) (iform-tag? init $LOCAL-REF)
      (iform-tag? init $UNDEF)))

;; One that gives the same whether it runs before or after any effect.
(define (pass2/unordered? init)
  (and (pass2/effect-free? init)
       (not (and (iform-tag? init $LOCAL-REF)
                 (> ($lvar.set-count (vector-ref init 1)) 0)))))

(define (pass2/$call iform closures)
  (if ($call.type iform)
      iform
      (let ((proc (pass2/optimize ($call.proc iform) closures)))
        (vector-set! iform 1 proc)
        (vector-set! iform 2 (pass2/optimize-list ($call.args iform) closures))
        (cond
         ;; A call with an argument count the procedure does not take stays
         ;; a call: it raises when it runs, if it ever does.
         ((and (iform-tag? proc $LAMBDA) (pass2/fits? iform proc))
          (pass2/optimize (pass2/expand-inlined-procedure iform proc) closures))
         ((iform-tag? proc $LOCAL-REF)
          (let ((lam (pass2/classify-local-ref-call iform closures)))
            (if lam
                (pass2/optimize (pass2/expand-inlined-procedure iform lam) closures)
                iform)))
         (else iform)))))

(define (pass2/self-recursing? lam closures)
  (and (pair? closures) (eq? (car closures) lam)))

;; Sets the call's type when the operator is a local procedure; returns the
;; lambda when the call is the procedure's only reference and is to be
;; inlined, else #f.
(define (pass2/classify-local-ref-call iform closures)
  (let* ((lvar (vector-ref ($call.proc iform) 1))
         (init ($lvar.init-val lvar)))
    (cond
     ((not (= ($lvar.set-count lvar) 0)) #f)
     ((not (and (vector? init) (iform-tag? init $LAMBDA))) #f)
     ;; Unrecorded, it keeps all the procedure's calls ordinary.
     ((not (pass2/fits? iform init)) #f)
     ((pass2/self-recursing? init closures)
      (vector-set! iform 4 (if ($call.tail? iform) 'tail-rec 'rec))
      (vector-set! init 8 (cons (cons iform closures) ($lambda.calls init)))
      #f)
     ((hashtable-ref pass2/open-lambdas init #f)
      ;; A call from a procedure nested in the lambda: a plain local call.
      (vector-set! iform 4 'rec)
      (vector-set! init 8 (cons (cons iform closures) ($lambda.calls init)))
      #f)
     ((and (= ($lvar.ref-count lvar) 1) (not (eq? ($lambda.flag init) 'dissolved)))
      (lvar-ref-count+! lvar -1)
      (vector-set! lvar 2 ($undef))
      (vector-set! init 7 'dissolved)
      init)
     (else
      (vector-set! iform 4 'local)
      (vector-set! init 8 (cons (cons iform closures) ($lambda.calls init)))
      #f))))

;; The call becomes a let binding the lambda's parameters to the arguments.
(define (pass2/expand-inlined-procedure call lam)
  (let ((lvars ($lambda.lvars lam))
        (args (pass2/adjust-arglist ($lambda.reqargs lam) ($lambda.optarg lam)
                                    ($call.args call) ($lambda.name lam) call)))
    (compiler/for-each2 (lambda (lvar arg) (vector-set! lvar 2 arg)) lvars args)
    ($let 'let lvars args ($lambda.body lam) ($call.tail? call) #f)))

(define (pass2/fits? call lam)
  (pass2/argcount-ok? ($call.args call) ($lambda.reqargs lam) ($lambda.optarg lam)))

(define (pass2/argcount-ok? args reqargs optarg)
  (let ((n (length args)))
    (if optarg (>= n reqargs) (= n reqargs))))

(define (pass2/split-args args n)
  (let loop ((a args) (n n) (acc '()))
    (cond ((= n 0) (cons (reverse acc) a))
          ((null? a) (error 'compiler "given list is too short:" args))
          (else (loop (cdr a) (- n 1) (cons (car a) acc))))))

(define (pass2/adjust-arglist reqargs optarg args name call)
  (if (not (pass2/argcount-ok? args reqargs optarg))
      (let ((src (and (pair? ($call.proc call)) #f)))
        (errorf "wrong number of arguments: ~a requires ~a, but got ~a"
                name reqargs (length args))))
  (if optarg
      (let ((split (pass2/split-args args reqargs)))
        (append (car split) (list ($list (cdr split)))))
      args))

;; Local procedures: a let-bound lambda whose every reference is a recorded
;; call is embedded, inlined or called with LOCAL_CALL. Code is embedded or
;; inlined only at call sites outside the lambdas of the same let (siblings):
;; mutually recursive procedures would otherwise be copied into each other
;; without end. outer is the list of closures around the let.
(define (pass2/optimize-closure lvar init siblings outer)
  (if (and (vector? init) (iform-tag? init $LAMBDA)
           (= ($lvar.set-count lvar) 0)
           (> ($lvar.ref-count lvar) 0)
           (not (eq? ($lambda.flag init) 'dissolved))
           (= ($lvar.ref-count lvar) (length ($lambda.calls init))))
      (let* ((calls (pass2/classify-calls ($lambda.calls init)))
             (local (car calls)) (rec (cadr calls)) (tail-rec (caddr calls))
             (movable (pass2/outside-siblings? ($lambda.calls init) siblings outer)))
        (cond
         ((and movable (null? rec) (= (length local) 1)
               ;; A jump skips the BOX of the loop variables, so a loop
               ;; that assigns one of them keeps its calls.
               (or (null? tail-rec) (pass2/unassigned? ($lambda.lvars init))))
          (pass2/local-call-embedder lvar init (car local) tail-rec))
         ((and movable (null? tail-rec) (null? rec)
               (< (pass2/inlined-size-upto ($lambda.body init) SMALL_LAMBDA_SIZE)
                  SMALL_LAMBDA_SIZE))
          (pass2/local-call-inliner lvar init (pass2/local-entries ($lambda.calls init))))
         (else (pass2/local-call-optimizer lvar init)))
        (vector-set! init 8 '()))
      ;; Not every reference is a recorded call: the recorded calls become
      ;; ordinary calls again.
      (if (and (vector? init) (iform-tag? init $LAMBDA))
          (begin
            (for-each (lambda (entry) (vector-set! (car entry) 4 #f))
                      ($lambda.calls init))
            (vector-set! init 8 '())))))

(define (pass2/unassigned? lvars)
  (cond ((null? lvars) #t)
        ((= ($lvar.set-count (car lvars)) 0) (pass2/unassigned? (cdr lvars)))
        (else #f)))

;; Are the local calls among the recorded entries outside the siblings? A
;; call's closures list ends in the let's own (outer), which holds no
;; sibling: only the lambdas between the call and the let are looked at.
(define (pass2/outside-siblings? entries siblings outer)
  (let loop ((es entries))
    (cond ((null? es) #t)
          ((and (eq? ($call.type (caar es)) 'local)
                (let inside ((cs (cdar es)))
                  (cond ((or (null? cs) (eq? cs outer)) #f)
                        ((memq (car cs) siblings) #t)
                        (else (inside (cdr cs))))))
           #f)
          (else (loop (cdr es))))))

;; The recorded entries of the local calls, in the order of the calls list.
(define (pass2/local-entries entries)
  (let loop ((es entries) (acc '()))
    (cond ((null? es) (reverse acc))
          ((eq? ($call.type (caar es)) 'local) (loop (cdr es) (cons (car es) acc)))
          (else (loop (cdr es) acc)))))

;; -> (local-calls rec-calls tail-rec-calls), each a list of $CALLs.
(define (pass2/classify-calls calls)
  (let loop ((cs calls) (local '()) (rec '()) (tail-rec '()))
    (if (null? cs)
        (list local rec tail-rec)
        (let* ((call (caar cs)) (type ($call.type call)))
          (cond ((eq? type 'local) (loop (cdr cs) (cons call local) rec tail-rec))
                ((eq? type 'rec) (loop (cdr cs) local (cons call rec) tail-rec))
                ((eq? type 'tail-rec) (loop (cdr cs) local rec (cons call tail-rec)))
                (else (error 'pass2/classify-calls "no matching clause" type)))))))

(define (pass2/local-call-embedder lvar lam call tail-recs)
  (vector-set! call 2 (pass2/adjust-arglist ($lambda.reqargs lam) ($lambda.optarg lam)
                                            ($call.args call) ($lambda.name lam) call))
  (vector-set! call 1 lam)
  (vector-set! call 4 'embed)
  (lvar-ref-count+! lvar -1)
  (vector-set! lam 7 'dissolved)
  (if (pair? tail-recs)
      (begin
        (vector-set! lam 6 ($label ($lambda.body lam)))
        (for-each (lambda (jump)
                    (vector-set! jump 2 (pass2/adjust-arglist
                                         ($lambda.reqargs lam) ($lambda.optarg lam)
                                         ($call.args jump) ($lambda.name lam) jump))
                    (vector-set! jump 1 call)
                    (vector-set! jump 4 'jump)
                    (lvar-ref-count+! lvar -1))
                  tail-recs))))

;; entries: the local calls with the closures around each. Every site but
;; the last gets a copy of the lambda, made for the place it goes to.
(define (pass2/local-call-inliner lvar lam entries)
  (vector-set! lvar 3 0)
  (vector-set! lam 7 'dissolved)
  (let loop ((es entries))
    (if (pair? es)
        (let* ((call (caar es))
               (proc (if (null? (cdr es)) lam (pass2/copy lam '() (cdar es))))
               (inlined (pass2/expand-inlined-procedure call proc)))
          (vector-set! call 0 $SEQ)
          (vector-set! call 1 (list inlined))
          (vector-set! call 2 ($call.tail? call))
          (loop (cdr es))))))

(define (pass2/local-call-optimizer lvar lam)
  (for-each (lambda (entry)
              (let ((call (car entry)))
                (vector-set! call 2 (pass2/adjust-arglist
                                     ($lambda.reqargs lam) ($lambda.optarg lam)
                                     ($call.args call) ($lambda.name lam) call))
                (vector-set! call 4 'local)))
            ($lambda.calls lam)))

;; Node count of an iform, counting stops at limit.
(define (iform-count-size-upto iform limit)
  (pass2/count-size iform limit #f))

;; The size of the code that copying the iform brings in: a call it makes
;; to a local procedure that pass 2 has yet to place counts that
;; procedure's body too, when the procedure may be copied itself (it is
;; not recursive), since every copy of the call joins the procedure's
;; calls and may receive a copy of its body in turn. Counting only the
;; calls, chains of small procedures that each call the one before twice
;; would be copied out to code of exponential size.
(define (pass2/inlined-size-upto iform limit)
  (pass2/count-size iform limit #t))

(define (pass2/pending-callee call)
  (let ((proc ($call.proc call)))
    (and ($call.type call) (iform-tag? proc $LOCAL-REF)
         (let ((lam ($lvar.init-val (vector-ref proc 1))))
           (and (vector? lam) (iform-tag? lam $LAMBDA)
                (let loop ((es ($lambda.calls lam)) (found #f))
                  (cond ((null? es) (and found lam))
                        ((not (eq? ($call.type (caar es)) 'local)) #f)
                        (else (loop (cdr es) (or found (eq? (caar es) call)))))))))))

(define (pass2/count-size iform limit callees?)
  (define (count x n)
    (if (>= n limit)
        n
        (let ((tag (vector-ref x 0)))
          (cond
           ((or (eq? tag $CONST) (eq? tag $LOCAL-REF) (eq? tag $GLOBAL-REF)
                (eq? tag $UNDEF) (eq? tag $IT))
            (+ n 1))
           ((or (eq? tag $LOCAL-ASSIGN) (eq? tag $GLOBAL-ASSIGN) (eq? tag $DEFINE))
            (count (vector-ref x 2) (+ n 1)))
           ((eq? tag $IF)
            (count (vector-ref x 3) (count (vector-ref x 2) (count (vector-ref x 1) (+ n 1)))))
           ((eq? tag $LET)
            (count ($let.body x) (count-list ($let.inits x) (+ n 1))))
           ((eq? tag $SEQ) (count-list (vector-ref x 1) n))
           ((eq? tag $LAMBDA) (count ($lambda.body x) (+ n 1)))
           ((eq? tag $ASM) (count-list (vector-ref x 2) (+ n 1)))
           ;; A jump's operator is its embedded call, which holds the jump.
           ((and (eq? tag $CALL) (eq? ($call.type x) 'jump))
            (count-list ($call.args x) (+ n 1)))
           ((eq? tag $CALL)
            (let ((n (count-list ($call.args x) (count ($call.proc x) (+ n 1))))
                  (callee (and callees? (pass2/pending-callee x))))
              (if callee (count ($lambda.body callee) n) n)))
           ((eq? tag $CALL-CC) (count (vector-ref x 1) (+ n 1)))
           ((eq? tag $LIST) (count-list (vector-ref x 1) (+ n 1)))
           ((eq? tag $LABEL) (count (vector-ref x 1) (+ n 1)))
           ((eq? tag $RECEIVE)
            (count ($receive.body x) (count ($receive.vals x) (+ n 1))))
           (else
            (error 'iform-count-size-upto
                   (format "[internal error] iform-count-size-upto: unknown iform tag:~a"
                           tag)))))))
  (define (count-list xs n)
    (if (null? xs) n (count-list (cdr xs) (count (car xs) n))))
  (count iform 0))

;; Deep copy of an iform, which pass 2 may already have rewritten. The
;; variables it binds get fresh lvars (lvars: an alist from old to new ones
;; to start with); references to the variables outside are kept and
;; counted. An embedded call is copied with the jumps back to it, and a
;; label once. A call whose type pass 2 has set keeps it, arguments and all.
(define (iform-copy iform lvars)
  (pass2/copy iform lvars '()))

;; closures: the lambdas around the place the copy goes to, innermost
;; first. A copied call that is still among the recorded calls of its
;; procedure, which pass 2 has yet to place, joins them with the closures
;; around it: the procedure sees every call it has, and is placed as if
;; there had been no copy.
(define (pass2/copy iform lvars closures)
  (let ((renamed (make-eq-hashtable)))
    (compiler/for-each (lambda (e) (hashtable-set! renamed (car e) (cdr e))) lvars)
    (pass2/copy-walk iform renamed closures)))

;; renamed maps each old lvar, label and embedded call to its copy.
(define (pass2/copy-lvars old renamed)
  (compiler/map (lambda (lv)
                  (let ((new ($lvar ($lvar.sym lv) #f 0 ($lvar.set-count lv))))
                    (hashtable-set! renamed lv new)
                    new))
                old))

(define (pass2/copy-list xs renamed closures)
  (compiler/map (lambda (x) (pass2/copy-walk x renamed closures)) xs))

(define (pass2/copy-walk x renamed closures)
  (define (walk y) (pass2/copy-walk y renamed closures))
  (define (lvar lv) (hashtable-ref renamed lv lv))
  (let ((tag (vector-ref x 0)))
    (cond
     ((eq? tag $CONST) ($const (vector-ref x 1)))
     ((eq? tag $LOCAL-REF) ($local-ref (lvar (vector-ref x 1))))
     ((eq? tag $LOCAL-ASSIGN) ($local-assign (lvar (vector-ref x 1)) (walk (vector-ref x 2))))
     ((eq? tag $GLOBAL-REF) ($global-ref (vector-ref x 1)))
     ((eq? tag $GLOBAL-ASSIGN) ($global-assign (vector-ref x 1) (walk (vector-ref x 2))))
     ((eq? tag $DEFINE) ($define (vector-ref x 1) (walk (vector-ref x 2))))
     ((eq? tag $UNDEF) ($undef))
     ((eq? tag $IT) ($it))
     ((eq? tag $IF)
      (let* ((test (walk (vector-ref x 1)))
             (then (walk (vector-ref x 2)))
             (alt (walk (vector-ref x 3))))
        ($if test then alt)))
     ((eq? tag $ASM) ($asm (vector-ref x 1) (pass2/copy-list (vector-ref x 2) renamed closures)))
     ((eq? tag $SEQ) ($seq (pass2/copy-list (vector-ref x 1) renamed closures) (vector-ref x 2)))
     ((eq? tag $LIST) ($list (pass2/copy-list (vector-ref x 1) renamed closures)))
     ((eq? tag $CALL-CC) ($call-cc (walk (vector-ref x 1)) (vector-ref x 2) (vector-ref x 3)))
     ((eq? tag $LET)
      (let* ((new (pass2/copy-lvars ($let.lvars x) renamed))
             (inits (pass2/copy-list ($let.inits x) renamed closures)))
        ;; An lvar whose init-val is its init keeps that link; any other
        ;; init-val is stale and not copied.
        (let loop ((olds ($let.lvars x)) (news new) (old-inits ($let.inits x)) (new-inits inits))
          (if (pair? olds)
              (begin
                (if (eq? ($lvar.init-val (car olds)) (car old-inits))
                    (vector-set! (car news) 2 (car new-inits)))
                (loop (cdr olds) (cdr news) (cdr old-inits) (cdr new-inits)))))
        ($let ($let.type x) new inits (walk ($let.body x)) ($let.tail? x) ($let.src x)
              ($let.error x))))
     ((eq? tag $LAMBDA)
      (let* ((new (pass2/copy-lvars ($lambda.lvars x) renamed))
             (lam ($lambda ($lambda.src x) ($lambda.name x) ($lambda.reqargs x)
                           ($lambda.optarg x) new #f ($lambda.flag x) '())))
        ;; An embedded lambda is no closure around the code in its body.
        (vector-set! lam 6 (pass2/copy-walk ($lambda.body x) renamed
                                            (if (eq? ($lambda.flag x) 'dissolved)
                                                closures
                                                (cons lam closures))))
        lam))
     ((eq? tag $RECEIVE)
      (let* ((new (pass2/copy-lvars ($receive.lvars x) renamed))
             (vals (walk ($receive.vals x))))
        ($receive new ($receive.reqargs x) ($receive.optarg x) vals (walk ($receive.body x))
                  ($receive.tail? x))))
     ((eq? tag $LABEL)
      (or (hashtable-ref renamed x #f)
          (let ((label ($label #f)))
            (hashtable-set! renamed x label)
            (vector-set! label 1 (walk (vector-ref x 1)))
            label)))
     ((eq? tag $CALL) (pass2/copy-call x renamed closures))
     (else (error 'iform-copy "unknown iform" tag)))))

(define (pass2/copy-call x renamed closures)
  (let ((type ($call.type x)))
    (cond
     ((eq? type 'embed)
      ;; Known before the lambda's body is copied: the jumps in it lead here.
      (let ((call ($call #f '() ($call.tail? x) 'embed)))
        (hashtable-set! renamed x call)
        (vector-set! call 2 (pass2/copy-list ($call.args x) renamed closures))
        (vector-set! call 1 (pass2/copy-walk ($call.proc x) renamed closures))
        call))
     ((eq? type 'jump)
      (let ((embed (hashtable-ref renamed ($call.proc x) #f)))
        (if (not embed)
            (error 'iform-copy "[internal error] a jump copied without its embedded call"))
        ($call embed (pass2/copy-list ($call.args x) renamed closures) ($call.tail? x) 'jump)))
     (else
      (let* ((args (pass2/copy-list ($call.args x) renamed closures))
             (proc (pass2/copy-walk ($call.proc x) renamed closures))
             (call ($call proc args ($call.tail? x) type)))
        (if (and type (iform-tag? proc $LOCAL-REF))
            (let ((lam ($lvar.init-val (vector-ref proc 1))))
              (if (and (vector? lam) (iform-tag? lam $LAMBDA) (assq x ($lambda.calls lam)))
                  (vector-set! lam 8 (cons (cons call closures) ($lambda.calls lam))))))
        call)))))

(pass2/register $CONST pass2/empty)
(pass2/register $LVAR pass2/empty)
(pass2/register $LET pass2/$let)
(pass2/register $SEQ pass2/$seq)
(pass2/register $LAMBDA pass2/$lambda)
(pass2/register $LOCAL-REF pass2/$local-ref)
(pass2/register $LOCAL-ASSIGN pass2/$local-assign)
(pass2/register $GLOBAL-REF pass2/empty)
(pass2/register $GLOBAL-ASSIGN pass2/$global-assign)
(pass2/register $UNDEF pass2/empty)
(pass2/register $IF pass2/$if)
(pass2/register $ASM pass2/$asm)
(pass2/register $DEFINE pass2/$define)
(pass2/register $CALL-CC pass2/empty)
(pass2/register $CALL pass2/$call)
(pass2/register $LABEL pass2/empty)
(pass2/register $LIST pass2/empty)
(pass2/register $IT pass2/empty)
(pass2/register $RECEIVE pass2/$receive)
