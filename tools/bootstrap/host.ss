;; The host side of the bootstrap: runs the compiler's own Scheme sources on
;; Chez Scheme.
;;
;; The sources are loaded into an environment of their own (kelp-env) that
;; holds the natives of natives.ss under their builtin names and stand-ins
;; for the few base-library procedures the compiler calls. A small expander
;; handles what Chez lacks of the source language: define-macro (whose
;; transformers run in Chez) and instruction constants, which become plain
;; instruction values as they do when the VM prepares code.
;;
;; The compiler running here compiles define-macro transformers into code
;; lists as Kelp does; vm/apply cannot run such a list, so compile-partial is
;; wrapped to remember, for each list it returns, the same transformer
;; evaluated in Chez, which vm/apply then calls.

(define kelp-env (copy-environment (scheme-environment) #t))

(define (kelp-define! name value) (define-top-level-value name value kelp-env))
(define (kelp-ref name) (top-level-value name kelp-env))

;; Source reading with (file line) on every proper list ------------------------

(define (read-source-forms path)
  (let* ((text (call-with-input-file path get-string-all))
         (name (let loop ((i (- (string-length path) 1)))
                 (cond ((< i 0) path)
                       ((char=? (string-ref path i) #\/) (substring path (+ i 1) (string-length path)))
                       (else (loop (- i 1))))))
         (line-starts (let loop ((i 0) (acc '(0)))
                        (cond ((= i (string-length text)) (list->vector (reverse acc)))
                              ((char=? (string-ref text i) #\newline) (loop (+ i 1) (cons (+ i 1) acc)))
                              (else (loop (+ i 1) acc)))))
         (sfd (make-source-file-descriptor path (open-bytevector-input-port (string->utf8 text))))
         (port (open-string-input-port text)))
    (define (line-of pos)
      ;; 1-based line of the character at pos.
      (let loop ((lo 0) (hi (- (vector-length line-starts) 1)))
        (if (>= lo hi)
            (+ lo 1)
            (let ((mid (quotient (+ lo hi 1) 2)))
              (if (<= (vector-ref line-starts mid) pos) (loop mid hi) (loop lo (- mid 1)))))))
    (define (strip x)
      (cond
       ((annotation? x)
        (let ((e (strip (annotation-expression x))))
          (when (and (pair? e) (list? e))
            (set-source-info! e (list name (line-of (- (source-object-efp (annotation-source x)) 1)))))
          e))
       ((pair? x) (cons (strip (car x)) (strip (cdr x))))
       ((vector? x) (vector-map strip x))
       (else x)))
    ;; Each read is given the position where the previous one ended.
    (let loop ((acc '()) (at 0))
      (let-values (((x pos) (get-datum/annotations port sfd at)))
        (if (eof-object? x)
            (reverse acc)
            (loop (cons (strip x) acc) pos))))))

;; The host expander -------------------------------------------------------------

(define host-macros (make-eq-hashtable))

(define (prepare-constant x)
  (cond ((kinsn? x) (make-instruction (kinsn-opcode x)))
        ((pair? x) (cons (prepare-constant (car x)) (prepare-constant (cdr x))))
        (else x)))

(define (host-expand x)
  (cond
   ((kinsn? x) (list 'quote (prepare-constant x)))
   ((not (pair? x)) x)
   ((eq? (car x) 'quote) (list 'quote (prepare-constant (cadr x))))
   ((eq? (car x) 'quasiquote) (list 'quasiquote (host-expand-template (cadr x) 0)))
   ((eq? (car x) 'define-macro)
    (let* ((spec (cadr x))
           (transformer
            (if (pair? spec)
                (eval (host-expand (list 'lambda (cdr spec) (caddr x))) kelp-env)
                (eval (host-expand (caddr x)) kelp-env))))
      (hashtable-set! host-macros (if (pair? spec) (car spec) spec) transformer)
      '(void)))
   ((and (symbol? (car x)) (hashtable-ref host-macros (car x) #f))
    => (lambda (t) (host-expand (apply t (cdr x)))))
   ;; Binding forms: names and formals are not expressions.
   ((and (memq (car x) '(let let* letrec letrec*)) (pair? (cdr x)))
    (if (symbol? (cadr x))
        (cons* (car x) (cadr x) (host-expand-bindings (caddr x)) (map host-expand (cdddr x)))
        (cons* (car x) (host-expand-bindings (cadr x)) (map host-expand (cddr x)))))
   ((eq? (car x) 'lambda)
    (cons* 'lambda (cadr x) (map host-expand (cddr x))))
   ((and (eq? (car x) 'define) (pair? (cdr x)) (pair? (cadr x)))
    (cons* 'define (cadr x) (map host-expand (cddr x))))
   (else (let loop ((x x))
           (cond ((pair? x) (cons (host-expand (car x)) (loop (cdr x))))
                 (else x))))))

(define (host-expand-bindings bindings)
  (map (lambda (b) (if (pair? b) (cons (car b) (map host-expand (cdr b))) b)) bindings))

(define (host-expand-template x depth)
  (cond
   ((not (pair? x)) x)
   ((memq (car x) '(unquote unquote-splicing))
    (if (= depth 0)
        (list (car x) (host-expand (cadr x)))
        (list (car x) (host-expand-template (cadr x) (- depth 1)))))
   ((eq? (car x) 'quasiquote)
    (list 'quasiquote (host-expand-template (cadr x) (+ depth 1))))
   (else (cons (host-expand-template (car x) depth)
               (host-expand-template (cdr x) depth)))))

;; A definition of a builtin's name is a global that the compiler never
;; reads (its uses reach the builtin); on the host the native stays in place.
(define host-native-names '())

(define (defined-name form)
  (and (pair? form) (eq? (car form) 'define) (pair? (cdr form))
       (if (pair? (cadr form)) (car (cadr form)) (cadr form))))

(define (host-load path)
  (for-each (lambda (form)
              (unless (memq (defined-name form) host-native-names)
                (eval (host-expand form) kelp-env)))
            (read-source-forms path)))

;; The natives and stand-ins in kelp-env -------------------------------------------

(define transformer-table (make-eq-hashtable))

(define (kelp-vm/apply code args)
  (let ((proc (hashtable-ref transformer-table code #f)))
    (unless proc
      (error 'vm/apply "no host procedure for this code list"))
    (apply proc args)))

(define (install-natives!)
  (for-each
   (lambda (entry)
     (kelp-define! (car entry) (cdr entry))
     (set! host-native-names (cons (car entry) host-native-names)))
   (list
    (cons 'make-instruction make-instruction)
    (cons 'make-compiler-instruction make-compiler-instruction)
    (cons 'source-info source-info)
    (cons 'set-source-info! set-source-info!)
    (cons 'gensym kelp-gensym)
    (cons 'ungensym ungensym)
    (cons '$local-ref $local-ref)
    (cons '$label $label)
    (cons 'pass1/find-symbol-in-lvars pass1/find-symbol-in-lvars)
    (cons 'pass3/find-free pass3/find-free)
    (cons 'pass3/find-sets pass3/find-sets)
    (cons 'pass3/compile-refer pass3/compile-refer)
    (cons 'make-code-builder make-code-builder)
    (cons 'code-builder-put-extra1! code-builder-put-extra1!)
    (cons 'code-builder-put-extra2! code-builder-put-extra2!)
    (cons 'code-builder-put-extra3! code-builder-put-extra3!)
    (cons 'code-builder-put-extra4! code-builder-put-extra4!)
    (cons 'code-builder-put-extra5! code-builder-put-extra5!)
    (cons 'code-builder-put-insn-arg0! code-builder-put-insn-arg0!)
    (cons 'code-builder-put-insn-arg1! code-builder-put-insn-arg1!)
    (cons 'code-builder-put-insn-arg2! code-builder-put-insn-arg2!)
    (cons 'code-builder-append! code-builder-append!)
    (cons 'code-builder-emit code-builder-emit)
    (cons 'pass4/fixup-labels pass4/fixup-labels)
    (cons 'vm/apply kelp-vm/apply)
    (cons 'eq-hashtable-copy (lambda (t) (hashtable-copy t #t)))
    ;; Base-library stand-ins.
    (cons 'syntax-error
          (lambda (form) (error 'syntax-error (format "syntax error: ~a" form))))
    (cons 'errorf
          (lambda (fmt . args) (error 'compiler (apply format fmt args))))
    (cons 'hashtable-set-true! (lambda (t k) (hashtable-set! t k #t)))
    (cons 'match:error
          (lambda (val . args) (error 'match "no matching clause for " val)))
    (cons 'match:error-control 'error)
    (cons 'void (lambda () (if #f #f))))))

(define (load-compiler! top files)
  (load-instruction-list! (string-append top "/src/core/InstructionList.h"))
  (install-natives!)
  (for-each host-load files)
  (let ((compile-partial (kelp-ref 'compile-partial)))
    (kelp-define! 'compile-partial
                  (lambda (sexp)
                    (let ((code (compile-partial sexp)))
                      (hashtable-set! transformer-table code
                                      (eval (host-expand sexp) kelp-env))
                      code)))))

;; The compiler's sources, in load order.
(define (compiler-source-files top)
  (map (lambda (f) (string-append top "/src/compiler/boot/" f))
       '("instructions.scm" "free-vars.scm" "iform.scm" "macros.scm" "match-macros.scm" "pass1.scm"
         "pass2.scm" "pass3.scm" "analysis.scm" "compiler.scm")))

;; Compiles a source file form by form with compile-w/o-halt: the pieces
;; keep their trailing NOPs and the whole ends with HALT.
(define (compile-source-files paths)
  (let ((compile-w/o-halt (kelp-ref 'compile-w/o-halt)))
    (let loop ((forms (apply append (map read-source-forms paths))) (pieces '()))
      (if (null? forms)
          (list->vector (append (apply append (reverse pieces)) (list (I 'HALT))))
          (loop (cdr forms)
                (cons (vector->list (compile-w/o-halt (car forms))) pieces))))))
