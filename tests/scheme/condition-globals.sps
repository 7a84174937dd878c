;; The plain globals that making the standard condition types binds, which
;; the native raisers look up, and that they stay the system's own when a
;; program makes a type of the same name.
(import (rnrs) (kelp))

(define (arity rcd-name . args)
  (record-type-name (record-rtd (apply (record-constructor (symbol-value rcd-name)) args))))
(display (list (arity '&message-rcd "m") (arity '&i/o-filename-rcd "f") (arity '&i/o-encoding-rcd 'port #\x)
               (arity '&condition-rcd)))
(newline)
(display (map (lambda (name) (record-type-name (symbol-value name))) '(&condition-rtd &who-rtd &no-nans-rtd)))
(newline)

;; A program's own &message rebinds the plain globals...
(define own-rtd (make-record-type-descriptor '&message (symbol-value '&condition-rtd) #f #f #f '#((immutable text))))
(define own-rcd (make-record-constructor-descriptor own-rtd #f #f))
(display (list (eq? (symbol-value '&message-rtd) own-rtd) (eq? (symbol-value '&message-rcd) own-rcd)))
(newline)
;; ...but native errors still build the system's &message, which the
;; standard accessors read.
(define native (guard (c (#t c)) (vector-ref (vector) 1)))
(display (list (message-condition? native) (condition-message native)
               (exists (record-predicate own-rtd) (simple-conditions native))))
(newline)
