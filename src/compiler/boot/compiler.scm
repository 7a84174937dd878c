;; The compiler's entry points, and the installation of the built-in macros.
;;
;; compile and compile-w/o-halt serve the VM, eval and file loading;
;; compile-partial serves define-macro: its code list is what vm/apply runs.

(define (pass3 iform)
  (let ((cb (make-code-builder)))
    (pass3/rec cb iform (pass3/procedure-locals '()) *free-vars-decl* '()
               (pass3/analyze iform) #f 0 0)
    (code-builder-emit cb)))

(define (pass4 code)
  (pass4/fixup-labels (list->vector (append code (list (insn HALT))))))

(define (pass4-w/o-halt code)
  (pass4/fixup-labels (list->vector code)))

(define (compile sexp)
  (pass1/reset-env!)
  (pass2/reset!)
  (pass4 (pass3 (pass2/optimize (pass1/sexp->iform (pass1/expand sexp) '() #t) '()))))

(define (compile-w/o-halt sexp)
  (pass1/reset-env!)
  (pass2/reset!)
  (pass4-w/o-halt
   (pass3 (pass2/optimize (pass1/sexp->iform (pass1/expand sexp) '() #t) '()))))

(define (compile-no-optimize sexp)
  (pass1/reset-env!)
  (pass2/reset!)
  (pass4 (pass3 (pass1/sexp->iform (pass1/expand sexp) '() #t))))

(define (compile-partial sexp)
  (pass2/reset!)
  (vector->list
   (pass4/fixup-labels
    (list->vector
     (pass3 (pass2/optimize (pass1/sexp->iform (pass1/expand sexp) '() #f) '()))))))

;; Instruction values as constants. A code list kept in a constant of the
;; image holds its instructions as CompilerInstruction values, which the VM
;; turns back into instructions when it prepares the code holding the list.
(define (compiler/instruction-table)
  (let ((table (make-eq-hashtable)))
    (let loop ((i 0))
      (if (< i 103)
          (begin (hashtable-set! table (make-instruction i) i)
                 (loop (+ i 1)))))
    table))

(define (compiler/code->constant code)
  (let ((table (compiler/instruction-table)))
    (map (lambda (word)
           (let ((opcode (hashtable-ref table word #f)))
             (if opcode (make-compiler-instruction opcode) word)))
         code)))

;; The newest macro definitions with built-in names, oldest first: the
;; definitions this compilation has just made.
(define (compiler/built-in-macros)
  (let loop ((macros top-level-macros) (count 0) (acc '()))
    (cond ((or (null? macros) (= count 21)) acc)
          ((memq (caar macros) *built-in-macro-names*)
           (loop (cdr macros) (+ count 1) (cons (car macros) acc)))
          (else (loop (cdr macros) count acc)))))

(define-macro (install-built-in-macros)
  (cons 'begin
        (map (lambda (entry)
               (list 'set! 'top-level-macros
                     (list 'cons
                           (list 'cons (list 'quote (car entry))
                                 (list 'quote (compiler/code->constant (cdr entry))))
                           'top-level-macros)))
             (compiler/built-in-macros))))

(install-built-in-macros)
