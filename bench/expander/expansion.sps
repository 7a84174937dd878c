;; The expansion benchmark's program: (rnrs), a 2,000-line library and a
;; small one, all expanded from source on every run.
(import (rnrs) (bench big) (bench small))
(define results (list (test0) (test49) (sum-list7 '(1 2 3)) (classify3 12) (square 5)))
(twice (display (length results)))
(newline)
