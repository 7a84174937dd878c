;; Continuations, dynamic-wind, parameters and exception handlers.
(define (show . xs) (for-each display xs) (newline))

(show (call/cc (lambda (k) (+ 1 (k 42)))))
(define trace '())
(define (note x) (set! trace (cons x trace)))
(call/cc (lambda (k) (dynamic-wind (lambda () (note 'before)) (lambda () (k 'out)) (lambda () (note 'after)))))
(show (reverse trace))

;; Re-entering a dynamic-wind body runs its before thunk again.
(set! trace '())
(define reenter #f)
(define count 0)
(dynamic-wind (lambda () (note 'in))
              (lambda () (call/cc (lambda (k) (set! reenter k))) (set! count (+ count 1)))
              (lambda () (note 'out)))
(if (< count 2) (reenter #f))
(show (reverse trace))

(define prm (make-parameter 10 (lambda (x) (* x 2))))
(show (prm) " " (parameterize ((prm 3)) (prm)) " " (prm))

(show (with-exception-handler (lambda (c) 42) (lambda () (+ 1 (raise-continuable 'oops)))))
(show (call/cc (lambda (k)
                 (with-exception-handler
                  (lambda (c) (k (list 'caught c)))
                  (lambda () (raise 'boom))))))
;; A handler that raises is handled by the outer handler.
(show (call/cc (lambda (k)
                 (with-exception-handler
                  (lambda (c) (k (list 'outer c)))
                  (lambda ()
                    (with-exception-handler
                     (lambda (c) (raise (list 'inner c)))
                     (lambda () (raise 'x))))))))
(receive (a . rest) (values 1 2 3) (show a " " rest))
(show (call-with-values (lambda () (values 1 2)) +))
