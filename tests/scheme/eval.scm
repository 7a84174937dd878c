;; eval compiles its expression against the one global namespace; the
;; environment argument is accepted and ignored in this mode.
(define env '())
(define (show x) (write x) (newline))
(show (eval '(+ 1 2) env))
(show (eval '(let loop ((i 0) (acc '())) (if (= i 3) acc (loop (+ i 1) (cons i acc)))) env))
(define seen 10)
(show (eval 'seen env))
(eval '(define made-by-eval 7) env)
(show made-by-eval)
(eval '(set! seen 11) env)
(show seen)
(show ((eval '(lambda (x) (* x x)) env) 12))
(show (eval (list 'quote (list 1 2)) env))
(show (eval `(map (lambda (x) (+ x ,seen)) '(1 2)) env))
;; eval inside a procedure, and its value used in a non-tail position
(define (twice-eval form) (+ (eval form env) (eval form env)))
(show (twice-eval '(* 3 4)))
;; macros defined through eval are seen by later top-level forms
(eval '(define-macro (my-unless c . body) `(if ,c #f (begin ,@body))) env)
(show (my-unless #f 'ran))
;; an error inside eval'd code reaches an enclosing handler
(show (call-with-current-continuation
       (lambda (k)
         (with-exception-handler
          (lambda (c) (k (list 'caught (string? c))))
          (lambda () (eval '(car 5) env))))))
