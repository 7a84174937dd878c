;; What the benchmark programs use that Guile's default environment lacks.
(use-modules ((rnrs sorting) #:select (list-sort vector-sort))
             ((rnrs io ports) #:select (get-line))
             ((rnrs exceptions) #:select (guard raise)))
(define (exact x) (inexact->exact x))
