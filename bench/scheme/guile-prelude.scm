;; What the benchmark programs use that Guile's default environment lacks.
(use-modules ((rnrs sorting) #:select (list-sort vector-sort))
             ((rnrs io ports) #:select (get-line)))
(define (exact x) (inexact->exact x))
