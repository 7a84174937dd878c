(import (rnrs))
(define-condition-type &located &error make-located located? (file located-file) (line located-line))
(define-condition-type &detailed &located make-detailed detailed? (detail detailed-detail))
(raise (condition (make-detailed "prog.scm" 7 'overflow) (make-message-condition "too deep")))
