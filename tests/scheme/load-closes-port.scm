;; load closes the file it reads when it ends: after its last form, and when
;; an error in a form leaves the load for a handler outside it. Counted as
;; the descriptors the process has open, before and after.
(define (open-descriptors) (length (readdir "/proc/self/fd")))
(define before (open-descriptors))
(define load-count 0)
(load "data/load-counter.scm")
(display (list 'normal (= (open-descriptors) before)))
(newline)
(display (guard (e (#t 'caught)) (load "data/load-raises.scm")))
(display (list 'by-an-error (= (open-descriptors) before)))
(newline)
(define (again n) (when (> n 0) (guard (e (#t #f)) (load "data/load-raises.scm")) (again (- n 1))))
(again 200)
(display (list 'many (= (open-descriptors) before)))
(newline)
