;; A small library beside the big one.
(library (bench small)
  (export square twice)
  (import (rnrs))
  (define (square x) (* x x))
  (define-syntax twice (syntax-rules () ((_ e) (begin e e)))))
