;; An error with no handler prints the condition and ends with status -1.
(display "before")
(newline)
(car 5)
(display "not reached")
