(import (rnrs))
(raise-continuable (make-warning))
(display "went on")
(newline)
