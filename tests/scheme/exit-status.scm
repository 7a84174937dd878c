;; exit with a status ends the program at once with that status, flushing
;; the output written so far.
(display "leaving")
(exit 7)
(display "not reached")
