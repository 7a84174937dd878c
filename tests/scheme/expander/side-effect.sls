;; A library whose body shows when it runs.
(library (expander side-effect)
  (export value unused-macro)
  (import (rnrs))
  (define value 'side-effect-value)
  (define-syntax unused-macro (syntax-rules () ((_) 'macro)))
  (display "side-effect library invoked\n"))
