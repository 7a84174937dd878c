;; Parameters: make-parameter with and without a converter, parameterize
;; nesting, restoration on normal exit, on escapes and on re-entry.
(define (show . xs) (for-each (lambda (x) (write x) (display " ")) xs) (newline))
(define radix (make-parameter 10))
(define width (make-parameter "5" (lambda (x) (if (string? x) (string->number x) x))))
(show (radix) (width))
(parameterize ((radix 2)) (show (radix)))
(show (radix))
;; the converter runs on the initial value and on parameterized values
(parameterize ((width "12")) (show (width)))
(show (width))
;; nesting and several parameters at once
(parameterize ((radix 16) (width 3))
  (show (radix) (width))
  (parameterize ((radix 8))
    (show (radix) (width)))
  (show (radix) (width)))
;; the value seen by a procedure is the one in force where it is called
(define (current-radix) (radix))
(show (parameterize ((radix 3)) (current-radix)) (current-radix))
;; an escape from the body restores the outer value
(show (call/cc (lambda (k) (parameterize ((radix 7)) (k (radix))))) (radix))
;; re-entering the body reinstates the inner value
(define back #f)
(define seen '())
(parameterize ((radix 5))
  (call/cc (lambda (k) (set! back k)))
  (set! seen (cons (radix) seen)))
(set! seen (cons (radix) seen))
(if (< (length seen) 4) (back #f))
(show (reverse seen))
;; parameterize returns the body's values
(call-with-values (lambda () (parameterize ((radix 1)) (values (radix) 'two)))
  (lambda (a b) (show a b)))
;; setting a parameter by calling it with one argument changes the binding in force
(parameterize ((radix 4))
  (radix 40)
  (show (radix)))
(show (radix))
;; an error inside parameterize restores the value before the handler's escape returns
(show (call/cc
       (lambda (k)
         (with-exception-handler
          (lambda (c) (k (list c (radix))))
          (lambda () (parameterize ((radix 99)) (raise 'boom)))))))
(show (radix))
;; no values, one, several: each comes back through parameterize,
;; dynamic-wind and with-exception-handler
(for-each (lambda (thunk)
            (call-with-values (lambda () (parameterize ((radix 2)) (thunk))) (lambda vs (show 'parameterize vs)))
            (call-with-values (lambda () (dynamic-wind (lambda () #f) thunk (lambda () #f))) (lambda vs (show 'dynamic-wind vs)))
            (call-with-values (lambda () (with-exception-handler (lambda (c) c) thunk)) (lambda vs (show 'handler vs))))
          (list (lambda () (values)) (lambda () 'one) (lambda () (values 'a 'b 'c)) (lambda () '(a list))))
;; the before and after thunks of an extent see the bindings in force
;; around it, on the way in, out, back in and out again
(define visits '())
(define (visit what) (set! visits (cons (list what (radix)) visits)))
(define again #f)
(parameterize ((radix 11))
  (dynamic-wind
   (lambda () (visit 'in))
   (lambda () (parameterize ((radix 12)) (call/cc (lambda (k) (set! again k))) (visit 'body)))
   (lambda () (visit 'out))))
(if (< (length visits) 6) (again #f))
(show (reverse visits) (radix))
;; a jump from one parameterize into a sibling one takes its bindings
(define into #f)
(define jumps 0)
(parameterize ((radix 21)) (call/cc (lambda (k) (set! into k))) (show 'sibling (radix) (width)))
(set! jumps (+ jumps 1))
(when (= jumps 1) (parameterize ((radix 22) (width 9)) (into #f)))
(show (radix) (width))
