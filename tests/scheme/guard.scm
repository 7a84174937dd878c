;; guard: matching clauses, else, no raise, and re-raising to an outer handler.
(display (guard (e ((symbol? e) (list 'sym e)) ((string? e) 'str)) (raise 'boom))) (newline)
(display (guard (e ((string? e) 'str)) (+ 1 2))) (newline)
(display (guard (e (else 'other)) (car 5))) (newline)
(display (with-exception-handler (lambda (c) 10) (lambda () (guard (e ((string? e) 'str)) (+ 1 (raise-continuable 'inner)))))) (newline)
(define (show . xs) (for-each display xs) (newline))
;; The clause forms: (test), (test => receiver), several values from the body.
(show (guard (e ((memq e '(a b c)))) (raise 'b)))
(show (guard (e ((assq e '((a . 1) (b . 2))) => cdr)) (raise 'b)))
(show (call-with-values (lambda () (guard (e (#t 'no)) (values 1 2 3))) list))
;; Leaving for the guard runs the after thunks between, once; a clause
;; that does not match raises again in the context of the raise, so the
;; before thunks run again and an outer handler's value returns there.
(define trail '())
(define (note x) (set! trail (cons x trail)))
(show (guard (e ((eq? e 'outer) (note 'caught) 'done))
        (dynamic-wind
         (lambda () (note 'in))
         (lambda () (guard (e ((eq? e 'inner) 'no)) (raise 'outer)))
         (lambda () (note 'out)))))
(show (reverse trail))
(set! trail '())
(show (with-exception-handler
       (lambda (c) (note (list 'handler c)) 20)
       (lambda ()
         (guard (e ((string? e) 'no))
           (dynamic-wind
            (lambda () (note 'in))
            (lambda () (+ 1 (raise-continuable 'x)))
            (lambda () (note 'out)))))))
(show (reverse trail))
;; The clause tests run with the guard form's parameter values.
(define where (make-parameter 'outside))
(show (guard (e ((begin (note (where)) #f) 'no) (else (list 'else (where))))
        (parameterize ((where 'inside)) (raise 'x))))
;; A raise inside a callback from native code (a hashtable's hash
;; procedure) leaves the nested run.
(show (guard (e ((eq? e 'from-hash) 'caught-from-hash))
        (hashtable-set! (make-hashtable (lambda (k) (raise 'from-hash)) eq?) 'k 1)))
;; A continuation taken inside the body and used after the guard returned
;; comes back into the body; its normal end leaves the guard again.
(show (let ((again #f) (rounds 0))
        (let ((v (guard (e (#t 'no)) (call/cc (lambda (k) (set! again k))) (set! rounds (+ rounds 1)) rounds)))
          (if (< rounds 3) (again #f) (list v rounds)))))
;; Many guards, each entered deep in a recursion and some raising.
(define (guards n) (let loop ((i 0) (acc 0)) (if (= i n) acc (loop (+ i 1) (+ acc (guard (e ((symbol? e) 1)) (if (odd? i) (raise 'x) 2)))))))
(define (deep d) (if (= d 0) (guards 2000) (+ 0 (deep (- d 1)))))
(show (deep 2000))
