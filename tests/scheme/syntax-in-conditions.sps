;; The printer of an uncaught condition shows a syntax object in a field
;; as #<syntax datum>: here a transformer takes the car of its input.
(import (rnrs))
(define-syntax broken (lambda (x) (car x)))
(display (broken 1 "two"))
