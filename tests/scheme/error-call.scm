;; An uncaught call of error: status 255, the who, message and irritants on
;; standard error. Output written before is flushed.
(write '(partial output))
(error 'my-proc "something failed" 1 'two)
