(library (count up)
  (export up)
  (import (rnrs))
  (define (up n) (+ n 1)))
