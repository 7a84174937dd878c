;; Pass 3: code generation into a code builder.
;;
;; Every handler takes (cb iform locals frees can-frees sets tail depth
;; display-count) and returns the number of stack words its code pushes
;; beyond depth, from which the CLOSURE and LET_FRAME bounds are made.
;;
;; Variables are their lvars, never their names, so no rearrangement by
;; pass 2 can make a reference mean another binding of the same name.
;; - depth: the stack words of the current procedure above its frame base
;;   (arguments, then what each let, call frame and pushed operand adds).
;; - locals: (fp . positions): positions maps every variable of the current
;;   procedure (its parameters and the variables of the lets, receives and
;;   embedded calls inside it) to its word above the frame base, and fp is
;;   the position the frame pointer holds at this point. REFER_LOCAL i reads
;;   the word at fp + i, so a let body reaches the variables around it with
;;   negative operands: a let needs no display.
;; - frees: what REFER_FREE i reads, the current closure's captured values
;;   (lvars, and the symbols of builtins), at top level *free-vars-decl*.
;; - sets: the table pass3/analyze fills before any code is made: the lvars
;;   that live in boxes, and the captured variables of every lambda.
;; - can-frees and display-count are no longer used: '() and 0.
;; Tail calls drop the procedure's words with SHIFT and loops with SHIFTJ.

(define pass3/dispatch-table (make-vector $INSN-NUM #f))

(define (pass3/register tag proc) (vector-set! pass3/dispatch-table tag proc))

(define (pass3/rec cb iform locals frees can-frees sets tail depth display-count)
  ((vector-ref pass3/dispatch-table (vector-ref iform 0))
   cb iform locals frees can-frees sets tail depth display-count))

(define-macro (put0 cb name) (list 'code-builder-put-insn-arg0! cb (list 'insn name)))
(define-macro (put1 cb name a) (list 'code-builder-put-insn-arg1! cb (list 'insn name) a))
(define-macro (put2 cb name a b)
  (list 'code-builder-put-insn-arg2! cb (list 'insn name) a b))

(define (pass3/index-of x lst)
  (let loop ((l lst) (i 0))
    (cond ((null? l) #f)
          ((eq? (car l) x) i)
          (else (loop (cdr l) (+ i 1))))))

(define (pass3/max a b) (if (> a b) a b))

(define (raise-compile-error cb err)
  (put0 cb COMPILE_ERROR)
  (code-builder-put-extra3! cb (car err) (cadr err) (caddr err))
  0)

;; Captured variables -------------------------------------------------------------
;;
;; One walk over the whole tree, before any code is made, finds what every
;; lambda reaches from outside: the values its closure captures. A variable
;; belongs to the procedure (or the top level) whose frame holds it: a
;; lambda's parameters and every let, letrec, receive and embedded call
;; variable inside it up to the next lambda. A builtin named by a global
;; reference counts as a variable held outside the top level.
;;
;; A reference marks each lambda between itself and the variable's
;; procedure. Marking stops there and at a lambda that has the variable
;; already (its enclosing ones then have it too), so every variable enters
;; every lambda once: the walk is linear in the tree plus the captured
;; lists it produces.

;; A procedure: #(captured-in-reverse-order count table-or-#f).
(define (pass3/make-scope) (vector '() 0 #f))

(define (pass3/scope-has? scope x)
  (let ((table (vector-ref scope 2)))
    (if table
        (hashtable-ref table x #f)
        (memq x (vector-ref scope 0)))))

;; Short lists are searched; a lambda that captures many variables gets a
;; table.
(define (pass3/scope-add! scope x)
  (let ((all (cons x (vector-ref scope 0)))
        (n (+ (vector-ref scope 1) 1))
        (table (vector-ref scope 2)))
    (vector-set! scope 0 all)
    (vector-set! scope 1 n)
    (cond (table (hashtable-set! table x #t))
          ((> n 8)
           (let ((t (make-eq-hashtable)))
             (compiler/for-each (lambda (y) (hashtable-set! t y #t)) all)
             (vector-set! scope 2 t))))))

;; Builtin name -> its first position in *free-vars-decl*.
(define pass3/builtins #f)

(define (pass3/builtin-index sym)
  (if (not pass3/builtins)
      (let ((t (make-eq-hashtable)))
        (let loop ((l *free-vars-decl*) (i 0))
          (if (pair? l)
              (begin (if (not (hashtable-ref t (car l) #f)) (hashtable-set! t (car l) i))
                     (loop (cdr l) (+ i 1)))))
        (set! pass3/builtins t)))
  (hashtable-ref pass3/builtins sym #f))

(define (pass3/builtin? sym) (pass3/builtin-index sym))

;; The position of x in frees; the top level's frees, the builtins, by table.
(define (pass3/free-index x frees)
  (if (eq? frees *free-vars-decl*)
      (and (symbol? x) (pass3/builtin-index x))
      (pass3/index-of x frees)))

;; -> the table sets: each boxed lvar -> #t, each lambda -> its scope.
(define (pass3/analyze iform)
  (let ((info (make-eq-hashtable))
        (owners (make-eq-hashtable)))
    ;; chain: the procedures around the reference, innermost first.
    (define (mark! x chain)
      (let ((owner (hashtable-ref owners x #f)))
        (let loop ((c chain))
          (if (pair? c)
              (let ((scope (car c)))
                (if (not (or (eq? scope owner) (pass3/scope-has? scope x)))
                    (begin (pass3/scope-add! scope x)
                           (loop (cdr c)))))))))
    (define (bind! lvars chain)
      (compiler/for-each (lambda (lvar) (hashtable-set! owners lvar (car chain))) lvars))
    (define (walk-list xs chain)
      (if (pair? xs)
          (begin (walk (car xs) chain) (walk-list (cdr xs) chain))))
    (define (walk x chain)
      (let ((tag (vector-ref x 0)))
        (cond
         ((eq? tag $LOCAL-REF) (mark! (vector-ref x 1) chain))
         ((eq? tag $LOCAL-ASSIGN)
          (hashtable-set! info (vector-ref x 1) #t)
          (mark! (vector-ref x 1) chain)
          (walk (vector-ref x 2) chain))
         ((eq? tag $GLOBAL-REF)
          (if (pass3/builtin? (vector-ref x 1)) (mark! (vector-ref x 1) chain)))
         ((or (eq? tag $GLOBAL-ASSIGN) (eq? tag $DEFINE)) (walk (vector-ref x 2) chain))
         ((eq? tag $CALL-CC) (walk (vector-ref x 1) chain))
         ((eq? tag $IF)
          (walk (vector-ref x 1) chain)
          (walk (vector-ref x 2) chain)
          (walk (vector-ref x 3) chain))
         ((or (eq? tag $SEQ) (eq? tag $LIST)) (walk-list (vector-ref x 1) chain))
         ((eq? tag $ASM) (walk-list (vector-ref x 2) chain))
         ((eq? tag $LAMBDA)
          (let* ((scope (pass3/make-scope))
                 (inner (cons scope chain)))
            (hashtable-set! info x scope)
            (bind! ($lambda.lvars x) inner)
            (walk ($lambda.body x) inner)))
         ((eq? tag $LET)
          (if (not ($let.error x))
              (begin
                ;; letrec variables live in boxes, for the closures its
                ;; inits make.
                (if (eq? ($let.type x) 'rec)
                    (compiler/for-each (lambda (lvar) (hashtable-set! info lvar #t))
                                       ($let.lvars x)))
                (bind! ($let.lvars x) chain)
                (walk-list ($let.inits x) chain)
                (walk ($let.body x) chain))))
         ((eq? tag $RECEIVE)
          (bind! ($receive.lvars x) chain)
          (walk ($receive.vals x) chain)
          (walk ($receive.body x) chain))
         ((eq? tag $CALL)
          (let ((type ($call.type x)))
            (cond
             ((eq? type 'embed)
              (let ((lam ($call.proc x)))
                (bind! ($lambda.lvars lam) chain)
                (walk-list ($call.args x) chain)
                (walk ($lambda.body lam) chain)))
             ;; A jump's operator is its embed call, walked where it stands.
             ((eq? type 'jump) (walk-list ($call.args x) chain))
             (else (walk-list ($call.args x) chain)
                   (walk ($call.proc x) chain)))))
         ((eq? tag $LABEL)
          (if (not (hashtable-ref info x #f))
              (begin (hashtable-set! info x #t)
                     (walk (vector-ref x 1) chain))))
         (else #f))))
    (walk iform (list (pass3/make-scope)))
    info))

;; The captured variables of a lambda, in the order they were met.
(define (pass3/captured sets lam)
  (let ((scope (hashtable-ref sets lam #f)))
    (if (vector? scope)
        (reverse (vector-ref scope 0))
        (assertion-violation 'pass3 "bug? lambda not analysed" lam))))

;; The locals of a procedure's body: its parameters at positions 0, 1, ...
(define (pass3/procedure-locals lvars)
  (let ((positions (make-eq-hashtable)))
    (let loop ((l lvars) (i 0))
      (if (pair? l)
          (begin (hashtable-set! positions (car l) i)
                 (loop (cdr l) (+ i 1)))))
    (cons 0 positions)))

;; The locals of a scope whose variables follow LET_FRAME at depth: the
;; frame pointer moves to them.
(define (pass3/scope-locals locals lvars depth)
  (let ((base (+ depth 2))
        (positions (cdr locals)))
    (let loop ((l lvars) (i base))
      (if (pair? l)
          (begin (hashtable-set! positions (car l) i)
                 (loop (cdr l) (+ i 1)))))
    (cons base positions)))

(define (pass3/local-index x locals)
  (let ((position (hashtable-ref (cdr locals) x #f)))
    (and position (- position (car locals)))))

;; Puts the local or the free form of an access to x (a REFER or an ASSIGN).
(define (pass3/access cb x locals frees local-insn free-insn who)
  (let ((i (pass3/local-index x locals)))
    (if i
        (code-builder-put-insn-arg1! cb local-insn i)
        (let ((j (pass3/free-index x frees)))
          (if j
              (code-builder-put-insn-arg1! cb free-insn j)
              (assertion-violation who "bug? Unknown lvar" x))))
    0))

(define (pass3/refer cb x locals frees)
  (pass3/access cb x locals frees (insn REFER_LOCAL) (insn REFER_FREE) 'pass3/compile-refer))

(define (pass3/boxed? sets lvar) (eq? (hashtable-ref sets lvar #f) #t))

;; Variable access --------------------------------------------------------------

(define (pass3/$const cb iform locals frees can-frees sets tail depth display-count)
  (put1 cb CONSTANT (vector-ref iform 1))
  0)

(define (pass3/$undef cb iform locals frees can-frees sets tail depth display-count)
  (put0 cb UNDEF)
  0)

(define (pass3/$it cb iform locals frees can-frees sets tail depth display-count)
  0)

(define (pass3/$local-ref cb iform locals frees can-frees sets tail depth display-count)
  (let ((lvar (vector-ref iform 1)))
    (pass3/refer cb lvar locals frees)
    (if (pass3/boxed? sets lvar)
        (put0 cb INDIRECT))
    0))

(define (pass3/compile-assign cb lvar locals frees)
  (pass3/access cb lvar locals frees (insn ASSIGN_LOCAL) (insn ASSIGN_FREE)
                'pass3/compile-assign))

(define (pass3/$local-assign cb iform locals frees can-frees sets tail depth display-count)
  (let ((need (pass3/rec cb (vector-ref iform 2) locals frees can-frees sets #f
                         depth display-count)))
    (pass3/compile-assign cb (vector-ref iform 1) locals frees)
    need))

(define (pass3/$global-ref cb iform locals frees can-frees sets tail depth display-count)
  (let* ((sym (vector-ref iform 1))
         (i (pass3/free-index sym frees)))
    (if i
        (put1 cb REFER_FREE i)
        (put1 cb REFER_GLOBAL sym))
    0))

(define (pass3/$global-assign cb iform locals frees can-frees sets tail depth display-count)
  (let* ((sym (vector-ref iform 1))
         (need (pass3/rec cb (vector-ref iform 2) locals frees can-frees sets #f
                          depth display-count))
         (i (pass3/free-index sym frees)))
    (if i
        (put1 cb ASSIGN_FREE i)
        (put1 cb ASSIGN_GLOBAL sym))
    need))

(define (pass3/$define cb iform locals frees can-frees sets tail depth display-count)
  (let ((need (pass3/rec cb (vector-ref iform 2) locals frees can-frees sets #f
                         depth display-count)))
    (put1 cb DEFINE_GLOBAL (vector-ref iform 1))
    need))

;; Captured variables: pushed from the last to the first, so that the last
;; pushed, the first of the list, becomes free variable 0. A captured box is
;; passed as the box.
(define (pass3/collect-free cb captured locals frees)
  (compiler/for-each (lambda (x)
                       (pass3/refer cb x locals frees)
                       (put0 cb PUSH))
                     (reverse captured))
  (length captured))

;; BOX for the variables of a new scope that live in boxes. The operand is
;; the variable's depth below the top of the stack.
(define (pass3/make-boxes cb lvars sets)
  (let ((n (length lvars)))
    (let loop ((l lvars) (i 0))
      (if (pair? l)
          (begin
            (if (pass3/boxed? sets (car l))
                (put1 cb BOX (- n i 1)))
            (loop (cdr l) (+ i 1)))))))

;; Sequences and primitives ----------------------------------------------------

(define (pass3/$seq cb iform locals frees can-frees sets tail depth display-count)
  (let loop ((body (vector-ref iform 1)) (need 0))
    (cond
     ((null? body) need)
     ((null? (cdr body))
      (pass3/max need (pass3/rec cb (car body) locals frees can-frees sets tail
                                 depth display-count)))
     (else
      (loop (cdr body)
            (pass3/max need (pass3/rec cb (car body) locals frees can-frees sets #f
                                       depth display-count)))))))

;; The arguments in order, each but the last followed by PUSH.
(define (pass3/compile-args cb args locals frees can-frees sets depth display-count
                            push-last?)
  (let loop ((args args) (pushed 0) (need 0))
    (if (null? args)
        need
        (let ((n (+ pushed (pass3/rec cb (car args) locals frees can-frees sets #f
                                      (+ depth pushed) display-count))))
          (if (or push-last? (pair? (cdr args)))
              (begin (put0 cb PUSH)
                     (loop (cdr args) (+ pushed 1) (pass3/max need (pass3/max n (+ pushed 1)))))
              (loop (cdr args) pushed (pass3/max need n)))))))

(define (pass3/$asm cb iform locals frees can-frees sets tail depth display-count)
  (let* ((insn (vector-ref iform 1))
         (args (vector-ref iform 2))
         (nargs (length args)))
    (cond
     ((or (eq? insn (insn VALUES)) (eq? insn (insn VECTOR)))
      (let ((need (pass3/compile-args cb args locals frees can-frees sets depth
                                      display-count #f)))
        (code-builder-put-insn-arg1! cb insn nargs)
        need))
     ((and (or (eq? insn (insn READ)) (eq? insn (insn READ_CHAR))) (= nargs 0))
      ;; READ and READ_CHAR read the port in ac; () there means the current
      ;; input port, so it must be set rather than left from earlier code.
      (put1 cb CONSTANT '())
      (code-builder-put-insn-arg0! cb insn)
      0)
     ((and (eq? insn (insn MAKE_VECTOR)) (= nargs 1))
      ;; MAKE_VECTOR pops the length and fills with ac.
      (let ((need (pass3/compile-args cb args locals frees can-frees sets depth
                                      display-count #t)))
        (put0 cb UNDEF)
        (code-builder-put-insn-arg0! cb insn)
        need))
     (else
      (let ((need (pass3/compile-args cb args locals frees can-frees sets depth
                                      display-count #f)))
        (code-builder-put-insn-arg0! cb insn)
        need)))))

(define (pass3/$list cb iform locals frees can-frees sets tail depth display-count)
  (let* ((args (vector-ref iform 1))
         (need (pass3/compile-args cb args locals frees can-frees sets depth
                                   display-count #t)))
    (put1 cb LIST (length args))
    need))

;; Conditionals ----------------------------------------------------------------

(define pass3/branches
  (list (cons (insn EQ) (insn BRANCH_NOT_EQ))
        (cons (insn EQV) (insn BRANCH_NOT_EQV))
        (cons (insn EQUAL) (insn BRANCH_NOT_EQUAL))
        (cons (insn NUMBER_EQUAL) (insn BRANCH_NOT_NUMBER_EQUAL))
        (cons (insn NUMBER_LE) (insn BRANCH_NOT_LE))
        (cons (insn NUMBER_LT) (insn BRANCH_NOT_LT))
        (cons (insn NUMBER_GT) (insn BRANCH_NOT_GT))
        (cons (insn NUMBER_GE) (insn BRANCH_NOT_GE))))

(define (pass3/$if cb iform locals frees can-frees sets tail depth display-count)
  (let ((test (vector-ref iform 1))
        (then (vector-ref iform 2))
        (alt (vector-ref iform 3)))
    (cond
     ;; (if (not x) a b) is (if x b a), unless a branch is $IT: its value
     ;; is the test's, which the swap would change from (not x) to x.
     ((and (iform-tag? test $ASM) (eq? (vector-ref test 1) (insn NOT))
           (= (length (vector-ref test 2)) 1)
           (not (iform-tag? then $IT)) (not (iform-tag? alt $IT)))
      (pass3/$if cb ($if (car (vector-ref test 2)) alt then)
                 locals frees can-frees sets tail depth display-count))
     ((and (iform-tag? test $ASM) (eq? (vector-ref test 1) (insn NULL_P))
           (= (length (vector-ref test 2)) 1))
      (let ((e ($label #f))
            (need (pass3/rec cb (car (vector-ref test 2)) locals frees can-frees sets #f
                             depth display-count)))
        (put1 cb BRANCH_NOT_NULL e)
        (pass3/max need (pass3/emit-then-else cb then alt e locals frees can-frees
                                              sets tail depth display-count))))
     ((and (iform-tag? test $ASM) (assq (vector-ref test 1) pass3/branches)
           (= (length (vector-ref test 2)) 2))
      (let* ((e ($label #f))
             (args (vector-ref test 2))
             (need-a (pass3/rec cb (car args) locals frees can-frees sets #f
                                depth display-count))
             (dummy (put0 cb PUSH))
             (need-b (pass3/rec cb (cadr args) locals frees can-frees sets #f
                                (+ depth 1) display-count)))
        (code-builder-put-insn-arg1! cb (cdr (assq (vector-ref test 1) pass3/branches)) e)
        (pass3/max (pass3/max need-a (+ need-b 1))
                   (pass3/emit-then-else cb then alt e locals frees can-frees
                                         sets tail depth display-count))))
     (else
      (let ((e ($label #f))
            (need (pass3/rec cb test locals frees can-frees sets #f depth display-count)))
        (put1 cb TEST e)
        (pass3/max need (pass3/emit-then-else cb then alt e locals frees can-frees
                                              sets tail depth display-count)))))))

(define (pass3/emit-then-else cb then alt e locals frees can-frees sets tail depth
                              display-count)
  (let* ((l ($label #f))
         (need-then (pass3/rec cb then locals frees can-frees sets tail depth
                               display-count)))
    (put1 cb UNFIXED_JUMP l)
    (code-builder-put-extra1! cb e)
    (vector-set! e 2 #t)
    (let ((need-else (pass3/rec cb alt locals frees can-frees sets tail depth
                                display-count)))
      (code-builder-put-extra1! cb l)
      (vector-set! l 2 #t)
      (pass3/max need-then need-else))))

;; Closures and scopes ---------------------------------------------------------

(define (pass3/$lambda cb iform locals frees can-frees sets tail depth display-count)
  (let* ((lvars ($lambda.lvars iform))
         (nparams (length lvars))
         (captured (pass3/captured sets iform))
         (nfree (pass3/collect-free cb captured locals frees))
         (body-cb (make-code-builder))
         (end ($label #f)))
    (pass3/make-boxes body-cb lvars sets)
    (let ((need (pass3/rec body-cb ($lambda.body iform) (pass3/procedure-locals lvars)
                           captured '() sets #t nparams 0)))
      (put1 body-cb RETURN nparams)
      (put1 cb CLOSURE end)
      (code-builder-put-extra5! cb nparams (if ($lambda.optarg iform) #t #f) nfree
                                (+ need nparams 4) ($lambda.src iform))
      (code-builder-append! cb body-cb)
      (code-builder-put-extra1! cb end)
      (vector-set! end 2 #t)
      nfree)))

;; The frame of a let, letrec, receive or embedded call: LET_FRAME, what
;; emit-inits puts (it returns the words it pushes), ENTER, the body and
;; LEAVE. The body sees the variables around it in the same procedure
;; through the frame, and the closure's through frees: nothing is captured.
(define (pass3/scope cb lvars body locals frees sets tail depth display-count
                     emit-inits)
  (let* ((nvars (length lvars))
         (scope-cb (make-code-builder))
         (init-need (emit-inits scope-cb)))
    (pass3/make-boxes scope-cb lvars sets)
    (put1 scope-cb ENTER nvars)
    (let ((body-need (pass3/rec scope-cb body (pass3/scope-locals locals lvars depth)
                                frees '() sets tail (+ depth 2 nvars) display-count)))
      (put1 scope-cb LEAVE nvars)
      (let ((need (pass3/max init-need (+ nvars body-need))))
        (put1 cb LET_FRAME need)
        (code-builder-append! cb scope-cb)
        (+ need 2)))))

;; A let of lvars to inits: the inits run before ENTER, in the enclosing
;; locals.
(define (pass3/let-scope cb lvars inits body locals frees sets tail depth display-count)
  (pass3/scope
   cb lvars body locals frees sets tail depth display-count
   (lambda (scope-cb)
     (let loop ((inits inits) (pushed 0) (need 0))
       (if (null? inits)
           need
           (let ((n (+ pushed (pass3/rec scope-cb (car inits) locals frees
                                         '() sets #f (+ depth 2 pushed)
                                         display-count))))
             (put0 scope-cb PUSH)
             (loop (cdr inits) (+ pushed 1)
                   (pass3/max need (pass3/max n (+ pushed 1))))))))))

(define (pass3/$let cb iform locals frees can-frees sets tail depth display-count)
  (cond
   (($let.error iform) (raise-compile-error cb ($let.error iform)))
   ((eq? ($let.type iform) 'rec)
    (pass3/letrec cb iform locals frees sets tail depth display-count))
   (else
    (pass3/let-scope cb ($let.lvars iform) ($let.inits iform) ($let.body iform)
                     locals frees sets tail depth display-count))))

;; letrec: the variables exist (in boxes, so that closures made by the
;; inits see the later assignments) before the inits run inside the scope.
(define (pass3/letrec cb iform locals frees sets tail depth display-count)
  (let* ((lvars ($let.lvars iform))
         (nvars (length lvars)))
    (pass3/scope
     cb lvars
     ($seq (append (compiler/map2 (lambda (lvar init) (vector $LOCAL-ASSIGN lvar init #t))
                                  lvars ($let.inits iform))
                   (list ($let.body iform)))
           ($let.tail? iform))
     locals frees sets tail depth display-count
     (lambda (scope-cb)
       (let loop ((i 0))
         (if (< i nvars)
             (begin (put0 scope-cb UNDEF)
                    (put0 scope-cb PUSH)
                    (loop (+ i 1)))))
       nvars))))

(define (pass3/$receive cb iform locals frees can-frees sets tail depth display-count)
  (let ((lvars ($receive.lvars iform)))
    (pass3/scope
     cb lvars ($receive.body iform) locals frees sets tail depth display-count
     (lambda (scope-cb)
       (let ((need (pass3/rec scope-cb ($receive.vals iform) locals frees '()
                              sets #f (+ depth 2) display-count)))
         (put2 scope-cb RECEIVE ($receive.reqargs iform) (if ($receive.optarg iform) 1 0))
         (pass3/max need (length lvars)))))))

;; Calls -----------------------------------------------------------------------

(define (pass3/$call cb iform locals frees can-frees sets tail depth display-count)
  (let ((type ($call.type iform)))
    (cond
     ((eq? type 'embed)
      (pass3/embed cb iform locals frees can-frees sets tail depth display-count))
     ((eq? type 'jump)
      (pass3/jump cb iform locals frees can-frees sets tail depth display-count))
     (else
      (let* ((args ($call.args iform))
             (nargs (length args))
             (end (if tail #f ($label #f)))
             ;; FRAME pushes four words: the return point, dc, cl and fp.
             (base (if end (+ depth 4) depth)))
        (if end (put1 cb FRAME end))
        (let* ((args-need (pass3/compile-args cb args locals frees can-frees sets base
                                              display-count #t))
               (proc-need (pass3/rec cb ($call.proc iform) locals frees can-frees sets #f
                                     (+ base nargs) display-count)))
          (if (and tail (> depth 0))
              (put2 cb SHIFT nargs depth))
          (if (eq? type 'local)
              (put1 cb LOCAL_CALL nargs)
              (put1 cb CALL nargs))
          (if end
              (begin (code-builder-put-extra1! cb end)
                     (vector-set! end 2 #t)))
          (+ (if end 4 0) (pass3/max args-need (+ nargs proc-need)))))))))

;; An embedded call: the lambda's body inline, as a let of its parameters.
(define (pass3/embed cb iform locals frees can-frees sets tail depth display-count)
  (let ((lam ($call.proc iform)))
    (vector-set! iform 5 depth)
    (vector-set! iform 6 display-count)
    (pass3/let-scope cb ($lambda.lvars lam) ($call.args iform) ($lambda.body lam)
                     locals frees sets tail depth display-count)))

;; A jump back to the start of an embedded body: the new values replace the
;; loop variables and the inner frames are dropped (scopes make no
;; displays, so none is).
(define (pass3/jump cb iform locals frees can-frees sets tail depth display-count)
  (let* ((embed ($call.proc iform))
         (label ($lambda.body ($call.proc embed)))
         (args ($call.args iform))
         (nargs (length args))
         (need (pass3/compile-args cb args locals frees can-frees sets depth
                                   display-count #t)))
    (put2 cb SHIFTJ nargs (- depth ($call.depth embed) 2))
    (code-builder-put-extra1! cb (- display-count ($call.display-count embed)))
    (put1 cb UNFIXED_JUMP label)
    (vector-set! label 2 #t)
    need))

(define (pass3/$call-cc cb iform locals frees can-frees sets tail depth display-count)
  (let ((end (if tail #f ($label #f))))
    (if end (put1 cb FRAME end))
    ;; The continuation returns by dropping the words above the innermost
    ;; frame: none after FRAME, the procedure's own words in tail position
    ;; (one for call/cc's own argument). An escape-only continuation
    ;; encodes that count n as -1 - n.
    (let ((drop (if tail depth 0)))
      (put1 cb MAKE_CONTINUATION (if (vector-ref iform 3) (- -1 drop) drop)))
    (put0 cb PUSH)
    (let ((need (pass3/rec cb (vector-ref iform 1) locals frees can-frees sets #f
                           (+ depth (if end 5 1)) display-count)))
      (if (and tail (> depth 0))
          (put2 cb SHIFT 1 depth))
      (put1 cb CALL 1)
      (if end
          (begin (code-builder-put-extra1! cb end)
                 (vector-set! end 2 #t)))
      (+ (if end 4 0) (+ need 1)))))

(define (pass3/$label cb iform locals frees can-frees sets tail depth display-count)
  (if (vector-ref iform 2)
      (begin (put1 cb UNFIXED_JUMP iform) 0)
      (begin
        (vector-set! iform 2 #t)
        (code-builder-put-extra1! cb iform)
        (pass3/rec cb (vector-ref iform 1) locals frees can-frees sets tail depth
                   display-count))))

(define (pass3/$lvar cb iform locals frees can-frees sets tail depth display-count)
  (assertion-violation 'pass3 "unknown iform" iform))

(pass3/register $CONST pass3/$const)
(pass3/register $LVAR pass3/$lvar)
(pass3/register $LET pass3/$let)
(pass3/register $SEQ pass3/$seq)
(pass3/register $LAMBDA pass3/$lambda)
(pass3/register $LOCAL-REF pass3/$local-ref)
(pass3/register $LOCAL-ASSIGN pass3/$local-assign)
(pass3/register $GLOBAL-REF pass3/$global-ref)
(pass3/register $GLOBAL-ASSIGN pass3/$global-assign)
(pass3/register $UNDEF pass3/$undef)
(pass3/register $IF pass3/$if)
(pass3/register $ASM pass3/$asm)
(pass3/register $DEFINE pass3/$define)
(pass3/register $CALL-CC pass3/$call-cc)
(pass3/register $CALL pass3/$call)
(pass3/register $LABEL pass3/$label)
(pass3/register $LIST pass3/$list)
(pass3/register $IT pass3/$it)
(pass3/register $RECEIVE pass3/$receive)
