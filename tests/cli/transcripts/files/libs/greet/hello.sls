(library (greet hello)
  (export hello)
  (import (rnrs))
  (define (hello who) (string-append "hello, " who)))
