;; Exception handlers: raise and raise-continuable, nesting (a handler runs
;; with the outer handler installed), conditions raised by builtins, and
;; escapes from handlers.
(define (show . xs) (for-each (lambda (x) (write x) (display " ")) xs) (newline))

;; raise-continuable: the handler's value is the value of the raise
(show (with-exception-handler
       (lambda (c) (* c 10))
       (lambda () (+ 1 (raise-continuable 4)))))
;; several continuable raises in one body
(show (with-exception-handler
       (lambda (c) (string-append c "!"))
       (lambda () (list (raise-continuable "a") (raise-continuable "b")))))
;; raise: escape from the handler through call/cc
(show (call/cc
       (lambda (k)
         (with-exception-handler
          (lambda (c) (k (list 'escaped-with c)))
          (lambda () (raise 'an-error) 'not-reached)))))
;; nested handlers: the inner handler runs with the outer one in force
(show (with-exception-handler
       (lambda (c) (list 'outer c))
       (lambda ()
         (with-exception-handler
          (lambda (c) (raise-continuable (list 'inner c)))
          (lambda () (raise-continuable 'x))))))
;; the inner handler declines by re-raising; the outer one escapes
(show (call/cc
       (lambda (k)
         (with-exception-handler
          (lambda (c) (k (list 'outer-got c)))
          (lambda ()
            (with-exception-handler
             (lambda (c) (raise (list 'wrapped c)))
             (lambda () (raise 'deep))))))))
;; after with-exception-handler returns, the previous handler is back
(show (call/cc
       (lambda (k)
         (with-exception-handler
          (lambda (c) (k (list 'first c)))
          (lambda ()
            (with-exception-handler (lambda (c) 'ignored) (lambda () 'fine))
            (raise 'second))))))
;; conditions raised by builtins; in this mode, without the condition types of
;; the expander, a builtin's condition arrives as its printed text
(define (catch thunk)
  (call/cc (lambda (k) (with-exception-handler (lambda (c) (k c)) thunk))))
(define (show-condition c) (if (string? c) (display c) (show 'not-a-string c)))
(show-condition (catch (lambda () (car 1))))
(show-condition (catch (lambda () (vector-ref (vector 1 2) 5))))
(show-condition (catch (lambda () (undefined-variable-here))))
(show-condition (catch (lambda () (error 'my-proc "went wrong" 1 2))))
(show-condition (catch (lambda () (assertion-violation 'checker "bad" 'x))))
(show-condition (catch (lambda () (/ 1 0))))
;; the handler of a raise inside a handler is the outer one
(show (catch (lambda ()
               (with-exception-handler
                (lambda (c) (raise (list 'from-handler c)))
                (lambda () (raise 'first))))))
;; handlers and dynamic-wind: after thunks run when the handler escapes
(define wind-log '())
(catch (lambda ()
         (dynamic-wind
          (lambda () (set! wind-log (cons 'in wind-log)))
          (lambda () (raise 'x))
          (lambda () (set! wind-log (cons 'out wind-log))))))
(show (reverse wind-log))
;; a raise-continuable with no handler in force but an outer catch
(show (catch (lambda () (+ 1 (raise-continuable 'nobody-returns)))))
