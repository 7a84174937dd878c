;; Libraries: import sets (only, except, prefix, rename), versions,
;; re-exports, macros that refer to what their library keeps to itself, and
;; libraries invoked only when a variable of theirs is used.
(import (rnrs) (rnrs eval)
        (expander util (1))
        (prefix (only (expander reexport (2)) twice-thrice) r:)
        (rename (except (expander layered) ) (when-positive wp))
        (expander side-effect (or (1) ())))

(define-syntax show
  (syntax-rules () ((_ e) (begin (write e) (newline)))))

(show (list (double 4) (thrice 4) (r:twice-thrice 2)))
(show (list (counter-next!) (counter-next!) (counter-value)))
(show (count-macro))
(show (my-when #t 'yes))
(show (kons 1 2))
(show (point-x (point 7 8)))
(show (list (wp 3 5) (wp -1 5)))
(show (unused-macro))
(show "before the side effect's variable")
(show value)

;; Version references and import levels.
(define (imports-ok? . specs)
  (guard (c (#t 'failed))
    (apply environment specs)
    'ok))
(show (list (imports-ok? '(expander util (1)))
            (imports-ok? '(expander util (1 2)))
            (imports-ok? '(expander util (1 (>= 1))))
            (imports-ok? '(expander util ((or 0 1) (and (>= 1) (<= 3)))))
            (imports-ok? '(expander util (not (2))))
            (imports-ok? '(expander util (2)))
            (imports-ok? '(expander util (1 (not 2))))
            (imports-ok? '(for (expander util) run expand (meta 2)))))
(show (guard (c (#t (syntax-violation? c)))
        (eval '(set! double 5) (environment '(rnrs) '(expander util)))))
