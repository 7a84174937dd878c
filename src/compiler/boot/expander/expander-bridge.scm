;; A stand-in for the syntax expander's entry points, so that the driver runs
;; programs while the expander is being written: each name is given a value
;; only when the expander has not defined it. With it a program's leading
;; (import ...) form is dropped and the rest is evaluated in the global
;; namespace. The expander replaces this file.
;;
;; Offers, until then: top-level-expander, expanded->core,
;; interaction-environment, interaction-environment-symbols and expand/eval.

(define (bridge/define-missing! name value)
  (unless (call/cc (lambda (k)
                     (with-exception-handler (lambda (c) (k #f))
                                             (lambda () (symbol-value name) #t))))
    (set-symbol-value! name value)))

(bridge/define-missing!
 'top-level-expander
 (lambda (forms)
   (values '()
           (cons 'begin
                 (if (and (pair? forms) (pair? (car forms)) (eq? (caar forms) 'import))
                     (cdr forms)
                     forms)))))
(bridge/define-missing! 'expanded->core (lambda (x) x))
(bridge/define-missing! 'interaction-environment (lambda () #f))
(bridge/define-missing! 'interaction-environment-symbols (lambda () '()))
(bridge/define-missing! 'expand/eval (lambda (form environment) (eval form #f)))
