;; load runs the forms of a second file in the same namespace; the path is
;; relative to the directory the suite runs in.
(define loaded-before 'yes)
(load "data/load-helper.scm")
(write (helper-square 9)) (newline)
(write helper-value) (newline)
(write (helper-uses-caller)) (newline)
;; a file that only updates the caller's state can be loaded again and again
(define load-count 0)
(load "data/load-counter.scm")
(load "data/load-counter.scm")
(write load-count) (newline)
;; load from inside a procedure, with its value ignored
(define (load-it) (load "data/load-counter.scm") 'done)
(write (load-it)) (newline)
(write load-count) (newline)
