;; Loaded by load.scm: defines procedures and values, and refers to a
;; definition made by the loading program.
(define (helper-square x) (* x x))
(define helper-value (list 'from 'helper))
(define (helper-uses-caller) loaded-before)
