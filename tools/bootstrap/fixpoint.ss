;; The fixpoint of the bootstrap: the compiler compiled on the host runs on
;; the kit's interpreter and compiles its own sources again; the code must be
;; the same, word for word.

(define (host-natives)
  (append
   (map (lambda (name) (cons name (kelp-ref name)))
       '(make-instruction make-compiler-instruction source-info set-source-info! gensym
         ungensym $local-ref $label pass1/find-symbol-in-lvars pass3/find-free
         pass3/find-sets pass3/compile-refer make-code-builder code-builder-put-extra1!
         code-builder-put-extra2! code-builder-put-extra3! code-builder-put-extra4!
         code-builder-put-extra5! code-builder-put-insn-arg0! code-builder-put-insn-arg1!
         code-builder-put-insn-arg2! code-builder-append! code-builder-emit
         pass4/fixup-labels eq-hashtable-copy))
       ;; symbol-value reads the interpreter's globals.
       (list (cons 'symbol-value
                   (lambda (sym)
                     (let ((v (hashtable-ref vm-globals sym vm-globals)))
                       (if (eq? v vm-globals)
                           (assertion-violation 'symbol-value "unbound variable" sym)
                           v)))))))

;; Boots the VM with the prelude and the compiler; returns the compiler's
;; own image as compiled on the host.
(define (boot-vm! top)
  (let ((files (compiler-source-files top)))
    (set! gensym-counter 0)
    (let ((boot (compile-source-files
                 (cons (string-append top "/tools/bootstrap/prelude.scm") files))))
      (vm-init! (kelp-ref '*free-vars-decl*) (host-natives))
      (vm-run-image boot)
      (set! gensym-counter 0)
      (compile-source-files files))))

;; Compiles the files with the compiler running on the VM.
(define (vm-compile-files paths)
  (set! gensym-counter 0)
  (let loop ((forms (apply append (map read-source-forms paths))) (pieces '()))
    (if (null? forms)
        (list->vector (append (apply append (reverse pieces)) (list (I 'HALT))))
        (loop (cdr forms)
              (cons (vector->list (vm-call-global 'compile-w/o-halt (car forms))) pieces)))))
