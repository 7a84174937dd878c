;; append, append2 and the APPEND2 instruction end on a circular list with a
;; condition instead of copying forever.
(define ring (list 1 2 3))
(set-cdr! (cddr ring) ring)
(define (try thunk)
  (guard (e (#t (display e)))
    (write (thunk))
    (newline)))
(try (lambda () (append ring '(4))))
(try (lambda () (apply append (list ring '(4)))))
(try (lambda () (append2 ring '(4))))
(try (lambda () (append2 '(1 2 . 3) '(4))))
(try (lambda () (append '(1 2) '(3) 4)))
