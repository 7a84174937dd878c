;; Libraries: import sets (only, except, prefix, rename), versions,
;; re-exports, macros that refer to what their library keeps to itself, and
;; libraries invoked only when a variable of theirs is used.
(import (rnrs)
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
