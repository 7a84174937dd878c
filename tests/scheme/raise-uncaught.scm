;; raise of a non-condition with no handler: status 255, the object on
;; standard error.
(display "start\n")
(raise 'my-raised-symbol)
