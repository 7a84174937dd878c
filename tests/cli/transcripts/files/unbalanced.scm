(display "read")
(newline)
(display 2))
