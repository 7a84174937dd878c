;; guard and parameterize, until the built-in libraries' own macros
;; (define-record-type, guard, parameterize and the others of that list)
;; replace this file, which holds only what programs already need.
;;
;; Offers: the transformers guard and parameterize, registered by name.

;; The clauses run in the dynamic environment of the guard form; with no
;; clause taken, the condition is raised again, continuably, in the
;; dynamic environment of the original raise.
(define-transformer (guard x)
  (syntax-match x ()
    ((_ (var clause ...) e1 e2 ...) (identifier? var)
     (let ((else? (and (pair? clause)
                       (syntax-match (car (reverse clause)) (else)
                         ((else . _) #t)
                         (_ #f)))))
       (for-each (lambda (c)
                   (unless (let ((parts (syntax->list c))) (and parts (pair? parts)))
                     (syntax-violation #f "invalid guard clause" x c)))
                 clause)
       (let ((handler-body
              (if else?
                  #'(cond clause ...)
                  #'(cond clause ... (else (handler-k (lambda () (raise-continuable c))))))))
         #`((call/cc
             (lambda (guard-k)
               (with-exception-handler
                (lambda (c)
                  ((call/cc
                    (lambda (handler-k)
                      (guard-k (lambda () (let ((var c)) #,handler-body)))))))
                (lambda ()
                  (call-with-values (lambda () e1 e2 ...)
                    (lambda results (guard-k (lambda () (apply values results)))))))))))))))

(define-transformer (parameterize x)
  (syntax-match x ()
    ((_ () b1 b2 ...) #'(let () b1 b2 ...))
    ((_ ((p v) ...) b1 b2 ...)
     #'((symbol-value 'dynamic-bind) (list p ...) (list v ...) (lambda () b1 b2 ...)))))
