;; A macro that expands into a use of another library's macro.
(library (expander layered)
  (export when-positive)
  (import (rnrs) (prefix (expander util) u:))
  (define-syntax when-positive
    (syntax-rules () ((_ n e) (u:my-when (> n 0) (u:double e))))))
