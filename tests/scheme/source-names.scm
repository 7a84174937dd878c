;; Source information names the file a form was read from, in argument-count
;; errors, reader errors and stack traces (not the printed form of the port).
(define (f x) x)
(display (guard (e (#t e)) (f 1 2)))
(define broken (open-input-file "data/broken-datum.txt"))
(display (guard (e (#t e)) (read broken)))
(define (g x) (car x))
(g 5)
