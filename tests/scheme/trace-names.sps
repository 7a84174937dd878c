;; A procedure that a program defines is named in the stack trace of a
;; condition raised inside it, with the file and line of the call.
(import (rnrs))
(define (count-down n)
  (if (= n 0)
      (raise 'bottom)
      (+ 1 (count-down (- n 1)))))
(display "before")
(newline)
(display (count-down 3))
