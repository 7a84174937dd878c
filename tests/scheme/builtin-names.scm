;; Builtins are reached by position, so their names cannot be assigned or
;; defined: both are refused with a condition, and every path (direct calls,
;; apply, map, the value itself) keeps seeing the builtin.
(define (try thunk)
  (guard (e (#t (display e)))
    (thunk)
    (display "accepted\n")))
(try (lambda () (set! + +)))
(try (lambda () (set! car cdr)))
(define (assign-in-closure) (set! cons list))
(try assign-in-closure)
(try (lambda () (eval '(define car cdr) #f)))
(display (list (apply + '(1 2)) (+ 1 2) (map car '((1 2))) (car '(1 2)) (cons 1 2)))
(newline)
(display (eq? car (let ((f car)) f)))
(newline)
