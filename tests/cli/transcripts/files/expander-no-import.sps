(display "not a program")
