;; The -5 mode's folds over one list (suma, foldl, fold) stop at an
;; improper tail, and raise on a list that comes back on itself instead of
;; walking it forever.
(define (circular . items)
  (let ((l (apply list items)))
    (let last ((p l)) (if (pair? (cdr p)) (last (cdr p)) (set-cdr! p l)))
    l))
(define (try thunk)
  (write (call/cc (lambda (k) (with-exception-handler (lambda (e) (k 'raised)) thunk))))
  (newline))
(define lead-in (cons 0 (circular 1 2 3)))
(try (lambda () (suma (circular 1 2 3))))
(try (lambda () (foldl + 0 lead-in)))
(try (lambda () (fold cons '() (circular 1))))
(try (lambda () (list (suma '(1 2 3)) (foldl - 0 '(1 2 3)) (fold cons '() '(1 2 3)))))
(try (lambda () (list (suma '(1 2 . 3)) (fold + 0 '(1 . 2)))))
