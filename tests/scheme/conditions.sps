;; The standard condition types: their hierarchy, constructors and
;; accessors; and that a program's own type named &message changes nothing
;; of what native errors raise.
(import (rnrs))

(define (show . xs) (for-each display xs) (newline))

(define predicates
  (list (cons 'message message-condition?) (cons 'warning warning?) (cons 'serious serious-condition?)
        (cons 'error error?) (cons 'violation violation?) (cons 'assertion assertion-violation?)
        (cons 'irritants irritants-condition?) (cons 'who who-condition?)
        (cons 'non-continuable non-continuable-violation?)
        (cons 'implementation-restriction implementation-restriction-violation?)
        (cons 'lexical lexical-violation?) (cons 'syntax syntax-violation?)
        (cons 'undefined undefined-violation?) (cons 'i/o i/o-error?) (cons 'i/o-read i/o-read-error?)
        (cons 'i/o-write i/o-write-error?) (cons 'i/o-invalid-position i/o-invalid-position-error?)
        (cons 'i/o-filename i/o-filename-error?) (cons 'i/o-file-protection i/o-file-protection-error?)
        (cons 'i/o-file-is-read-only i/o-file-is-read-only-error?)
        (cons 'i/o-file-already-exists i/o-file-already-exists-error?)
        (cons 'i/o-file-does-not-exist i/o-file-does-not-exist-error?)
        (cons 'i/o-port i/o-port-error?) (cons 'i/o-decoding i/o-decoding-error?)
        (cons 'i/o-encoding i/o-encoding-error?) (cons 'no-infinities no-infinities-violation?)
        (cons 'no-nans no-nans-violation?)))

(define (holds c)
  (let loop ((ps predicates) (acc '()))
    (cond ((null? ps) (reverse acc))
          (((cdar ps) c) (loop (cdr ps) (cons (caar ps) acc)))
          (else (loop (cdr ps) acc)))))

;; Each constructor with its arguments: the type's name and every predicate
;; that holds for the condition it makes.
(for-each
 (lambda (c)
   (show (record-type-name (record-rtd c)) " " (holds c)))
 (list (make-message-condition "m") (make-warning) (make-serious-condition) (make-error) (make-violation)
       (make-assertion-violation) (make-irritants-condition '(1 2)) (make-who-condition 'w)
       (make-non-continuable-violation) (make-implementation-restriction-violation)
       (make-lexical-violation) (make-syntax-violation '(f x) 'x) (make-undefined-violation)
       (make-i/o-error) (make-i/o-read-error) (make-i/o-write-error)
       (make-i/o-invalid-position-error 7) (make-i/o-filename-error "f")
       (make-i/o-file-protection-error "f") (make-i/o-file-is-read-only-error "f")
       (make-i/o-file-already-exists-error "f") (make-i/o-file-does-not-exist-error "f")
       (make-i/o-port-error 'p) (make-i/o-decoding-error 'p) (make-i/o-encoding-error 'p #\x)
       (make-no-infinities-violation) (make-no-nans-violation)))

;; Accessors over simple and compound conditions.
(show (condition-message (condition (make-who-condition 'w) (make-message-condition "the message"))))
(show (condition-who (make-who-condition 'w)) " " (condition-irritants (make-irritants-condition '(1 2))))
(show (syntax-violation-form (make-syntax-violation '(f x) 'x)) " "
      (syntax-violation-subform (make-syntax-violation '(f x) 'x)))
(show (i/o-error-position (make-i/o-invalid-position-error 7)) " "
      (i/o-error-filename (make-i/o-file-is-read-only-error "ro.txt")) " "
      (i/o-error-port (make-i/o-decoding-error 'port)) " "
      (i/o-encoding-error-char (make-i/o-encoding-error 'port #\x)))
(show (record-type-field-names (record-rtd (make-syntax-violation 'f 's))))
(show (record-type-field-names (record-rtd (make-i/o-encoding-error 'p #\x))))
(let ((rtd (record-rtd (make-i/o-file-is-read-only-error "f"))))
  (show (record-type-name (record-type-parent rtd)) " "
        (record-type-name (record-type-parent (record-type-parent rtd)))))

;; A program's own condition type named &message.
(define own-message-rtd
  (make-record-type-descriptor '&message (record-type-parent (record-rtd (make-message-condition "x")))
                               #f #f #f '#((immutable text))))
(define own-message-rcd (make-record-constructor-descriptor own-message-rtd #f #f))
(define own-message? (record-predicate own-message-rtd))
(show (own-message? ((record-constructor own-message-rcd) "mine")) " "
      (message-condition? ((record-constructor own-message-rcd) "mine")))
(define native (guard (c (#t c)) (car 5)))
(show (message-condition? native) " " (string? (condition-message native)) " "
      (assertion-violation? native) " " (who-condition? native) " "
      (exists own-message? (simple-conditions native)))

;; Kelp's own texts (Chez words these differently; the field of
;; &i/o-encoding is named char here, cobj there).
(show (condition-who native) " " (condition-message native) " " (condition-irritants native))
(show (guard (c (#t (list (non-continuable-violation? c) (condition-who c) (condition-message c)
                          (condition-irritants c))))
        (with-exception-handler (lambda (c) 'ignored) (lambda () (raise 'boom)))))

;; Only conditions make or split a compound: anything else is an &assertion.
(define (refused? thunk) (guard (c (#t (assertion-violation? c))) (thunk) #f))
(show (refused? (lambda () (condition 1))) " "
      (refused? (lambda () (condition (make-error) 'x))) " "
      (refused? (lambda () (condition (make-error) (condition (make-warning)) native))) " "
      (refused? (lambda () (simple-conditions 5))) " "
      (refused? (lambda () (simple-conditions (make-error)))) " "
      (refused? (lambda () (simple-conditions own-message-rtd))))
(show (map (lambda (c) (record-type-name (record-rtd c)))
           (simple-conditions (condition (make-error) (condition (make-warning) (make-who-condition 'w))))))
(show (simple-conditions (condition)) " " (length (simple-conditions (make-error))))
