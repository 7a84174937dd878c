;; An uncaught error from a builtin ends the program with status 255 after
;; what it printed so far, and reports the condition on standard error.
(display "before the error")
(newline)
(car '())
(display "not reached")
