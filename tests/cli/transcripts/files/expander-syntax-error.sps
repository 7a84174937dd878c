(import (rnrs))
(define-syntax broken (syntax-rules () ((_ x) x)))
(display "never shown")
(broken)
