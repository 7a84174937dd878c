;; Loaded by load-closes-port.scm: raises in its second form.
(define load-raises-started #t)
(car 'not-a-pair)
