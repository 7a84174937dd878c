;; Exports what it imports, and a macro of its own over it.
(library (expander reexport (2))
  (export double thrice twice-thrice)
  (import (rnrs) (only (expander util) double thrice))
  (define (twice-thrice x) (double (thrice x))))
