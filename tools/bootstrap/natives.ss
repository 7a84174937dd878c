;; What the compiler calls natively on Kelp, written for the host Scheme
;; (Chez Scheme): instruction values, source information, gensyms, the
;; analysis builtins, the code builder with its fusion rules and the label
;; fix-up. These definitions go into the environment in which the compiler's
;; own sources are loaded (see host.ss), under the builtin names.
;;
;; Instruction values are interned records, one per opcode and kind, so
;; that eq? compares them as it compares the immediates on Kelp.

(define-record-type kinsn
  (fields opcode compiler?)
  (nongenerative kelp-instruction))

(define instruction-names '#())
(define instruction-operand-counts '#())
(define plain-instructions '#())
(define compiler-instructions '#())

;; Reads the opcode list (OP(NAME, count) lines) of the native side.
(define (load-instruction-list! path)
  (define (parse-line line)
    (and (>= (string-length line) 3)
         (string=? (substring line 0 3) "OP(")
         (let* ((comma (let loop ((i 3))
                         (if (char=? (string-ref line i) #\,) i (loop (+ i 1)))))
                (close (let loop ((i comma))
                         (if (char=? (string-ref line i) #\)) i (loop (+ i 1)))))
                (name (substring line 3 comma))
                (count (string->number
                        (list->string
                         (filter (lambda (c) (not (char=? c #\space)))
                                 (string->list (substring line (+ comma 1) close)))))))
           (cons (string->symbol name) count))))
  (let* ((lines (call-with-input-file path
                  (lambda (p)
                    (let loop ((acc '()))
                      (let ((l (get-line p)))
                        (if (eof-object? l) (reverse acc) (loop (cons l acc))))))))
         (entries (filter values (map parse-line lines)))
         (n (length entries)))
    (set! instruction-names (list->vector (map car entries)))
    (set! instruction-operand-counts (list->vector (map cdr entries)))
    (set! plain-instructions
          (list->vector (map (lambda (i) (make-kinsn i #f)) (iota n))))
    (set! compiler-instructions
          (list->vector (map (lambda (i) (make-kinsn i #t)) (iota n))))))

(define (instruction-opcode-of name)
  (let loop ((i 0))
    (cond ((= i (vector-length instruction-names))
           (error 'instruction-opcode-of "unknown instruction" name))
          ((eq? (vector-ref instruction-names i) name) i)
          (else (loop (+ i 1))))))

(define (I name) (vector-ref plain-instructions (instruction-opcode-of name)))

(define (make-instruction n) (vector-ref plain-instructions n))
(define (make-compiler-instruction n) (vector-ref compiler-instructions n))

(define (instruction? x) (and (kinsn? x) (not (kinsn-compiler? x))))

(define (instruction-name x) (vector-ref instruction-names (kinsn-opcode x)))

(define (operand-count insn) (vector-ref instruction-operand-counts (kinsn-opcode insn)))

(record-writer (record-type-descriptor kinsn)
  (lambda (r p wr)
    (display (if (kinsn-compiler? r) "#<cinsn " "#<insn ") p)
    (display (instruction-name r) p)
    (display ">" p)))

;; Source information of pairs: (file line) of a list read from a file, or
;; whatever set-source-info! stored.
(define source-table (make-weak-eq-hashtable))
(define (source-info x)
  (if (pair? x) (hashtable-ref source-table x #f) #f))
(define (set-source-info! x info)
  (if (pair? x) (hashtable-set! source-table x info))
  x)

;; gensym: interned symbols named G<hex counter>[@name], as on Kelp.
(define gensym-counter 0)
(define (kelp-gensym . args)
  (let ((n gensym-counter))
    (set! gensym-counter (+ n 1))
    (string->symbol
     (if (and (pair? args) (symbol? (car args)))
         (string-append "G" (number->string n 16) "@" (symbol->string (car args)))
         (string-append "G" (number->string n 16))))))

(define (ungensym sym)
  (let* ((s (symbol->string sym))
         (parts (let loop ((i 0) (start 0) (acc '()))
                  (cond ((= i (string-length s))
                         (reverse (cons (substring s start i) acc)))
                        ((char=? (string-ref s i) #\@)
                         (loop (+ i 1) (+ i 1) (cons (substring s start i) acc)))
                        (else (loop (+ i 1) start acc))))))
    (if (= (length parts) 2) (string->symbol (cadr parts)) sym)))

;; uniqEq: the distinct elements by identity, in the reverse order of their
;; first occurrence.
(define (uniq-eq lst)
  (let loop ((l lst) (result '()))
    (if (pair? l)
        (loop (cdr l) (if (memq (car l) result) result (cons (car l) result)))
        result)))

;; Iform makers and look-ups that are builtins on Kelp.
(define ($local-ref lvar)
  (vector-set! lvar 3 (+ (vector-ref lvar 3) 1))
  (vector 5 lvar))

(define ($label body) (vector 15 body #f))

(define (pass1/find-symbol-in-lvars sym lvars)
  (cond ((null? lvars) #f)
        ((eq? (vector-ref (car lvars) 1) sym) (car lvars))
        (else (pass1/find-symbol-in-lvars sym (cdr lvars)))))

(define (in-can-frees? sym can-frees)
  (exists (lambda (l) (memq sym l)) can-frees))

(define (pass3/find-free iform locals can-frees)
  (define (walk x locals labels)
    (let ((tag (vector-ref x 0)))
      (case tag
        ((0 9 17) '())
        ((5) (let ((sym (vector-ref (vector-ref x 1) 1)))
               (if (and (not (memq sym locals)) (in-can-frees? sym can-frees))
                   (list sym)
                   '())))
        ((7) (let ((sym (vector-ref x 1)))
               (if (in-can-frees? sym can-frees) (list sym) '())))
        ((6) (let ((sym (vector-ref (vector-ref x 1) 1)))
               (if (in-can-frees? sym can-frees)
                   (cons sym (walk (vector-ref x 2) locals labels))
                   (walk (vector-ref x 2) locals labels))))
        ((8 12) (walk (vector-ref x 2) locals labels))
        ((13) (walk (vector-ref x 1) locals labels))
        ((2) (append (walk-list (vector-ref x 3) locals labels)
                     (walk (vector-ref x 4) (vector-ref x 2) labels)))
        ((4) (walk (vector-ref x 6) (vector-ref x 5) labels))
        ((18) (append (walk (vector-ref x 4) locals labels)
                      (walk (vector-ref x 5) (vector-ref x 1) labels)))
        ((10) (append (walk (vector-ref x 1) locals labels)
                      (walk (vector-ref x 2) locals labels)
                      (walk (vector-ref x 3) locals labels)))
        ((3 16) (walk-list (vector-ref x 1) locals labels))
        ((11) (walk-list (vector-ref x 2) locals labels))
        ((14) (append (walk-list (vector-ref x 2) locals labels)
                      (walk (vector-ref x 1) locals labels)))
        ((15) (if (memq x labels)
                  '()
                  (walk (vector-ref x 1) locals (cons x labels))))
        (else (assertion-violation 'find-free "unknown iform" tag)))))
  (define (walk-list xs locals labels)
    (apply append (map (lambda (x) (walk x locals labels)) xs)))
  (uniq-eq (walk iform locals '())))

(define (pass3/find-sets iform lvars)
  (define (walk x labels)
    (let ((tag (vector-ref x 0)))
      (case tag
        ((0 5 7 9 17) '())
        ((6) (if (memq (vector-ref x 1) lvars)
                 (cons (vector-ref x 1) (walk (vector-ref x 2) labels))
                 (walk (vector-ref x 2) labels)))
        ((2) (append (walk-list (vector-ref x 3) labels) (walk (vector-ref x 4) labels)))
        ((4) (walk (vector-ref x 6) labels))
        ((18) (append (walk (vector-ref x 4) labels) (walk (vector-ref x 5) labels)))
        ((10) (append (walk (vector-ref x 1) labels) (walk (vector-ref x 2) labels)
                      (walk (vector-ref x 3) labels)))
        ((3 16) (walk-list (vector-ref x 1) labels))
        ((11) (walk-list (vector-ref x 2) labels))
        ((14) (append (walk-list (vector-ref x 2) labels) (walk (vector-ref x 1) labels)))
        ((8 12) (walk (vector-ref x 2) labels))
        ((13) (walk (vector-ref x 1) labels))
        ((15) (if (memq x labels) '() (walk (vector-ref x 1) (cons x labels))))
        (else (assertion-violation 'pass3/find-sets "unknown iform" tag)))))
  (define (walk-list xs labels)
    (apply append (map (lambda (x) (walk x labels)) xs)))
  (uniq-eq (walk iform '())))

(define (index-of-eq x lst)
  (let loop ((l lst) (i 0))
    (cond ((null? l) #f) ((eq? (car l) x) i) (else (loop (cdr l) (+ i 1))))))

(define (pass3/compile-refer cb lvar locals frees)
  (let ((i (index-of-eq lvar locals)))
    (if i
        (begin (code-builder-put-insn-arg1! cb (I 'REFER_LOCAL) i) 0)
        (let ((j (index-of-eq lvar frees)))
          (if j
              (begin (code-builder-put-insn-arg1! cb (I 'REFER_FREE) j) 0)
              (assertion-violation 'pass3/compile-refer "bug? Unknown lvar" lvar))))))

;; The code builder. One packet is pending: type 0 nothing, 1-4 an
;; instruction with 0-3 operands, 5 an extra word. Fusion compares the
;; arriving instruction with the pending word only.
(define-record-type code-builder
  (fields (mutable type) (mutable word) (mutable op1) (mutable op2) (mutable op3)
          (mutable code))   ; words in reverse order
  (protocol (lambda (new) (lambda args (new 0 #f #f #f #f '())))))

(define (cb-flush! cb)
  (let ((t (code-builder-type cb)))
    (define (emit! w) (code-builder-code-set! cb (cons w (code-builder-code cb))))
    (when (>= t 1)
      (emit! (code-builder-word cb))
      (when (and (>= t 2) (<= t 4)) (emit! (code-builder-op1 cb)))
      (when (and (>= t 3) (<= t 4)) (emit! (code-builder-op2 cb)))
      (when (= t 4) (emit! (code-builder-op3 cb))))
    (code-builder-type-set! cb 0)))

(define (cb-new! cb type word a b)
  (cb-flush! cb)
  (code-builder-type-set! cb type)
  (code-builder-word-set! cb word)
  (code-builder-op1-set! cb a)
  (code-builder-op2-set! cb b)
  (code-builder-op3-set! cb #f))

;; (arriving pending new-word) for PUSH: the packet keeps type and operands.
(define push-fusions
  '((CAR . CAR_PUSH) (CDR . CDR_PUSH) (CONSTANT . CONSTANT_PUSH)
    (NUMBER_ADD . NUMBER_ADD_PUSH) (NUMBER_SUB . NUMBER_SUB_PUSH)
    (REFER_FREE . REFER_FREE_PUSH) (REFER_GLOBAL . REFER_GLOBAL_PUSH)
    (REFER_LOCAL . REFER_LOCAL_PUSH)))

;; (arriving pending new-word new-type operand-slot) for one-operand
;; instructions: the operand goes to the slot.
(define arg1-fusions
  '((CONSTANT PUSH PUSH_CONSTANT 2 1)
    (CONSTANT REFER_LOCAL_PUSH REFER_LOCAL_PUSH_CONSTANT 3 2)
    (ENTER PUSH PUSH_ENTER 2 1)
    (FRAME PUSH PUSH_FRAME 2 1)
    (TEST NOT NOT_TEST 2 1)
    (CALL REFER_LOCAL REFER_LOCAL_CALL 3 2)
    (CALL REFER_FREE REFER_FREE_CALL 3 2)
    (CALL REFER_GLOBAL REFER_GLOBAL_CALL 3 2)
    (CALL SHIFT SHIFT_CALL 4 3)
    (BRANCH_NOT_LT REFER_LOCAL REFER_LOCAL_BRANCH_NOT_LT 3 2)
    (BRANCH_NOT_NULL REFER_LOCAL REFER_LOCAL_BRANCH_NOT_NULL 3 2)
    (BRANCH_NOT_LE REFER_LOCAL_PUSH_CONSTANT REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE 4 3)
    (BRANCH_NOT_GE REFER_LOCAL_PUSH_CONSTANT REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE 4 3)
    (BRANCH_NOT_NUMBER_EQUAL REFER_LOCAL_PUSH_CONSTANT
                             REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL 4 3)))

(define (pending-name cb)
  (let ((w (code-builder-word cb)))
    (and (>= (code-builder-type cb) 1) (instruction? w) (instruction-name w))))

(define (code-builder-put-insn-arg0! cb insn)
  (let ((fused (and (instruction? insn) (eq? (instruction-name insn) 'PUSH)
                    (pending-name cb)
                    (assq (pending-name cb) push-fusions))))
    (if fused
        (code-builder-word-set! cb (I (cdr fused)))
        (cb-new! cb 1 insn #f #f))))

(define (code-builder-put-insn-arg1! cb insn a)
  (let* ((name (and (instruction? insn) (instruction-name insn)))
         (pending (pending-name cb))
         (rule (and name pending
                    (find (lambda (r) (and (eq? (car r) name) (eq? (cadr r) pending)))
                          arg1-fusions))))
    (if rule
        (begin
          (code-builder-word-set! cb (I (caddr rule)))
          (code-builder-type-set! cb (cadddr rule))
          (case (car (cddddr rule))
            ((1) (code-builder-op1-set! cb a))
            ((2) (code-builder-op2-set! cb a))
            ((3) (code-builder-op3-set! cb a))))
        (cb-new! cb 2 insn a #f))))

(define (code-builder-put-insn-arg2! cb insn a b)
  (cb-new! cb 3 insn a b))

(define (code-builder-put-extra1! cb x) (cb-new! cb 5 x #f #f))
(define (code-builder-put-extra2! cb x y)
  (code-builder-put-extra1! cb x) (code-builder-put-extra1! cb y))
(define (code-builder-put-extra3! cb x y z)
  (code-builder-put-extra2! cb x y) (code-builder-put-extra1! cb z))
(define (code-builder-put-extra4! cb a b c d)
  (code-builder-put-extra3! cb a b c) (code-builder-put-extra1! cb d))
(define (code-builder-put-extra5! cb a b c d e)
  (code-builder-put-extra4! cb a b c d) (code-builder-put-extra1! cb e))

(define (code-builder-append! cb other)
  (cb-flush! cb)
  (cb-flush! other)
  (code-builder-code-set! cb (append (code-builder-code other) (code-builder-code cb))))

(define (code-builder-emit cb)
  (cb-flush! cb)
  (reverse (code-builder-code cb)))

;; Label fix-up. Markers ($LABEL iforms, vectors whose element 0 is 15) are
;; recognised only at instruction boundaries, found by stepping over each
;; instruction's operands, so a constant operand of that shape stays data.
(define label-operand-positions
  '((UNFIXED_JUMP . 1) (TEST . 1) (NOT_TEST . 1) (BRANCH_NOT_LE . 1)
    (BRANCH_NOT_GE . 1) (BRANCH_NOT_LT . 1) (BRANCH_NOT_GT . 1)
    (BRANCH_NOT_NULL . 1) (BRANCH_NOT_NUMBER_EQUAL . 1) (BRANCH_NOT_EQ . 1)
    (BRANCH_NOT_EQV . 1) (BRANCH_NOT_EQUAL . 1) (FRAME . 1) (PUSH_FRAME . 1)
    (CLOSURE . 1)
    (REFER_LOCAL_BRANCH_NOT_NULL . 2) (REFER_LOCAL_BRANCH_NOT_LT . 2)
    (REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE . 3)
    (REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_GE . 3)
    (REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL . 3)))

(define threaded-tests
  '(TEST BRANCH_NOT_LE BRANCH_NOT_GE BRANCH_NOT_LT BRANCH_NOT_GT BRANCH_NOT_NULL
    BRANCH_NOT_NUMBER_EQUAL BRANCH_NOT_EQ BRANCH_NOT_EQV BRANCH_NOT_EQUAL))

(define (label-marker? x)
  (and (vector? x) (> (vector-length x) 0) (eqv? (vector-ref x 0) 15)))

(define (pass4/fixup-labels code)
  (let* ((n (vector-length code))
         (out (make-vector n (I 'NOP)))
         (positions (make-eq-hashtable)))
    ;; 1. Copy, dropping the markers and noting where they stood.
    (let loop ((j 0) (k 0))
      (when (< j n)
        (let ((w (vector-ref code j)))
          (cond
           ((instruction? w)
            (let ((m (operand-count w)))
              (do ((i 0 (+ i 1))) ((> i m))
                (vector-set! out (+ k i) (vector-ref code (+ j i))))
              (loop (+ j m 1) (+ k m 1))))
           ((label-marker? w)
            (hashtable-set! positions w k)
            (loop (+ j 1) k))
           (else
            (vector-set! out k w)
            (loop (+ j 1) (+ k 1)))))))
    ;; 2. Label operands become offsets from their own position.
    (let loop ((i 0))
      (when (< i n)
        (let ((w (vector-ref out i)))
          (if (instruction? w)
              (let ((entry (assq (instruction-name w) label-operand-positions)))
                (when entry
                  (let* ((p (+ i (cdr entry)))
                         (label (vector-ref out p))
                         (target (hashtable-ref positions label #f)))
                    (unless target
                      (assertion-violation 'pass4/fixup-labels
                                           "internal error: jump to a label that is never defined"
                                           (instruction-name w)))
                    (vector-set! out p (- target p))
                    (when (eq? (instruction-name w) 'UNFIXED_JUMP)
                      (vector-set! out i (I 'LOCAL_JMP)))))
                (loop (+ i (operand-count w) 1)))
              (loop (+ i 1))))))
    ;; 3. Jump threading, once per jump in increasing position order.
    (let loop ((i 0))
      (when (< i n)
        (let ((w (vector-ref out i)))
          (if (instruction? w)
              (let ((name (instruction-name w)))
                (when (memq name '(LOCAL_JMP FRAME TEST BRANCH_NOT_LE BRANCH_NOT_GE
                                   BRANCH_NOT_LT BRANCH_NOT_GT BRANCH_NOT_NULL
                                   BRANCH_NOT_NUMBER_EQUAL BRANCH_NOT_EQ BRANCH_NOT_EQV
                                   BRANCH_NOT_EQUAL))
                  (let* ((p (+ i 1))
                         (target (+ p (vector-ref out p)))
                         (t (and (< target n) (vector-ref out target)))
                         (tname (and (instruction? t) (instruction-name t))))
                    (cond
                     ((and (memq name '(LOCAL_JMP FRAME)) (eq? tname 'LOCAL_JMP))
                      (vector-set! out p (+ (vector-ref out p) (vector-ref out (+ target 1)) 1)))
                     ((and (eq? name 'LOCAL_JMP) (eq? tname 'RETURN))
                      (vector-set! out i t)
                      (vector-set! out p (vector-ref out (+ target 1))))
                     ((and (memq name threaded-tests) (memq tname '(TEST LOCAL_JMP)))
                      (vector-set! out p (+ (vector-ref out p) (vector-ref out (+ target 1)) 1))))))
                (loop (+ i (operand-count w) 1)))
              (loop (+ i 1))))))
    out))
