;; Scheme definitions of analysis builtins: pass3/find-free,
;; pass3/compile-refer, $label and $local-ref. Inside the compiler every use
;; of these names reaches the builtin, since the names stand in
;; *free-vars-decl*; these globals document the algorithms and let the two
;; implementations be checked against each other. The compiler itself calls
;; only $label and $local-ref: pass 3 finds captured variables by binding in
;; one walk of its own (pass3/analyze), where pass3/find-free compares names
;; and walks every scope again.

;; The distinct elements by identity, in the reverse order of their first
;; occurrence.
(define (compiler/uniq-eq lst)
  (let loop ((l lst) (result '()))
    (if (pair? l)
        (loop (cdr l) (if (memq (car l) result) result (cons (car l) result)))
        result)))

(define (compiler/in-can-frees? sym can-frees)
  (cond ((null? can-frees) #f)
        ((memq sym (car can-frees)) #t)
        (else (compiler/in-can-frees? sym (cdr can-frees)))))

(define (pass3/find-free iform locals can-frees)
  (define (walk-list xs locals labels)
    (if (null? xs)
        '()
        (append (walk (car xs) locals labels) (walk-list (cdr xs) locals labels))))
  (define (walk x locals labels)
    (let ((tag (vector-ref x 0)))
      (cond
       ((or (eq? tag $CONST) (eq? tag $UNDEF) (eq? tag $IT)) '())
       ((eq? tag $LOCAL-REF)
        (let ((sym ($lvar.sym (vector-ref x 1))))
          (if (and (not (memq sym locals)) (compiler/in-can-frees? sym can-frees))
              (list sym)
              '())))
       ((eq? tag $GLOBAL-REF)
        (if (compiler/in-can-frees? (vector-ref x 1) can-frees) (list (vector-ref x 1)) '()))
       ((eq? tag $LOCAL-ASSIGN)
        (let ((sym ($lvar.sym (vector-ref x 1))))
          (if (compiler/in-can-frees? sym can-frees)
              (cons sym (walk (vector-ref x 2) locals labels))
              (walk (vector-ref x 2) locals labels))))
       ((or (eq? tag $GLOBAL-ASSIGN) (eq? tag $DEFINE)) (walk (vector-ref x 2) locals labels))
       ((eq? tag $CALL-CC) (walk (vector-ref x 1) locals labels))
       ((eq? tag $LET)
        (append (walk-list ($let.inits x) locals labels)
                (walk ($let.body x) ($let.lvars x) labels)))
       ((eq? tag $LAMBDA) (walk ($lambda.body x) ($lambda.lvars x) labels))
       ((eq? tag $RECEIVE)
        (append (walk ($receive.vals x) locals labels)
                (walk ($receive.body x) ($receive.lvars x) labels)))
       ((eq? tag $IF)
        (append (walk (vector-ref x 1) locals labels)
                (walk (vector-ref x 2) locals labels)
                (walk (vector-ref x 3) locals labels)))
       ((or (eq? tag $SEQ) (eq? tag $LIST)) (walk-list (vector-ref x 1) locals labels))
       ((eq? tag $ASM) (walk-list (vector-ref x 2) locals labels))
       ((eq? tag $CALL)
        (append (walk-list ($call.args x) locals labels)
                (walk ($call.proc x) locals labels)))
       ((eq? tag $LABEL)
        (if (memq x labels) '() (walk (vector-ref x 1) locals (cons x labels))))
       (else (assertion-violation 'find-free "unknown iform" tag)))))
  (compiler/uniq-eq (walk iform locals '())))

(define (pass3/compile-refer cb lvar locals frees)
  (let ((i (pass3/index-of lvar locals)))
    (if i
        (begin (code-builder-put-insn-arg1! cb (insn REFER_LOCAL) i) 0)
        (let ((j (pass3/index-of lvar frees)))
          (if j
              (begin (code-builder-put-insn-arg1! cb (insn REFER_FREE) j) 0)
              (assertion-violation 'pass3/compile-refer "bug? Unknown lvar" lvar))))))

(define ($label body) (vector $LABEL body #f))

(define ($local-ref lvar)
  (lvar-ref-count+! lvar 1)
  (vector $LOCAL-REF lvar))
