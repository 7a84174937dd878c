;; Code from outside the compiler is checked before it runs: eval-compiled
;; and vm/apply refuse data in instruction position, truncated instructions
;; and operands of the wrong kind with a condition; instructions that need a
;; box check for one.
(define (insn name)
  (make-instruction (cdr (assq name '((CONSTANT . 26) (INDIRECT . 34) (REFER_LOCAL . 59)
                                      (LOCAL_JMP . 38) (NOP . 41) (ASSIGN_FREE . 14))))))
(define (try thunk)
  (guard (e (#t (display e)))
    (write (thunk))
    (newline)))
(try (lambda () (eval-compiled (vector (insn 'CONSTANT) 42))))
(try (lambda () (eval-compiled (vector 5 (insn 'NOP)))))
(try (lambda () (eval-compiled (vector (insn 'NOP) (insn 'CONSTANT)))))
(try (lambda () (eval-compiled (vector (insn 'REFER_LOCAL) 'x))))
(try (lambda () (eval-compiled (vector (insn 'LOCAL_JMP) 1000))))
(try (lambda () (vm/apply (list (insn 'CONSTANT)) '())))
(try (lambda () (vm/apply (list (insn 'CONSTANT) 5 (insn 'INDIRECT)) '())))
(try (lambda () (eval-compiled (vector (insn 'CONSTANT) 5 (insn 'ASSIGN_FREE) 0))))
