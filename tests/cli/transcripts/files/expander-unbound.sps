(import (rnrs))
(display "never shown")
(newline)
(define (f) (undefined-thing 1))
