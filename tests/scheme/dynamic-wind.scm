;; dynamic-wind: before/after order on normal exit, on escapes through
;; call/cc, on re-entry into a captured continuation, and with nesting.
(define trail '())
(define (note x) (set! trail (cons x trail)))
(define (show-trail) (write (reverse trail)) (newline) (set! trail '()))

;; normal exit, values passed through
(write (dynamic-wind (lambda () (note 'in)) (lambda () (note 'body) 'result) (lambda () (note 'out))))
(newline)
(show-trail)
(call-with-values
 (lambda () (dynamic-wind (lambda () #f) (lambda () (values 1 2 3)) (lambda () #f)))
 (lambda args (write args) (newline)))

;; an escape from the body runs the after thunk once
(write (call/cc
        (lambda (k)
          (dynamic-wind (lambda () (note 'in))
                        (lambda () (note 'body) (k 'escaped) (note 'not-reached))
                        (lambda () (note 'out))))))
(newline)
(show-trail)

;; an escape through two nested extents: inner after first
(call/cc
 (lambda (k)
   (dynamic-wind
    (lambda () (note 'outer-in))
    (lambda ()
      (dynamic-wind (lambda () (note 'inner-in))
                    (lambda () (k 'x))
                    (lambda () (note 'inner-out))))
    (lambda () (note 'outer-out)))))
(show-trail)

;; re-entry: jumping back into the body runs before again
(define reenter #f)
(define passes 0)
(dynamic-wind
 (lambda () (note 'in))
 (lambda () (call/cc (lambda (k) (set! reenter k))) (set! passes (+ passes 1)) (note passes))
 (lambda () (note 'out)))
(if (< passes 3) (reenter #f))
(show-trail)

;; a jump from one extent into a sibling extent leaves one and enters the other
(define into-b #f)
(define step 0)
(dynamic-wind
 (lambda () (note 'b-in))
 (lambda () (call/cc (lambda (k) (set! into-b k))) (note 'b-body))
 (lambda () (note 'b-out)))
(set! step (+ step 1))
(when (= step 1)
  (dynamic-wind
   (lambda () (note 'a-in))
   (lambda () (into-b #f))
   (lambda () (note 'a-out))))
(show-trail)

;; an escape from the after thunk of an inner extent still runs the outer after
(call/cc
 (lambda (k)
   (dynamic-wind
    (lambda () (note 'o-in))
    (lambda ()
      (dynamic-wind (lambda () (note 'i-in))
                    (lambda () (note 'i-body))
                    (lambda () (note 'i-out) (k 'left))))
    (lambda () (note 'o-out)))))
(show-trail)

;; a generator built on re-entering continuations
(define (make-generator lst)
  (define return #f)
  (define (resume-body)
    (for-each (lambda (x) (call/cc (lambda (next) (set! resume-body (lambda () (next #f))) (return x)))) lst)
    (return 'done))
  (lambda () (call/cc (lambda (r) (set! return r) (resume-body)))))
(define gen (make-generator '(a b c)))
(let loop ((acc '()))
  (let ((v (gen)))
    (if (eq? v 'done)
        (begin (write (reverse acc)) (newline))
        (loop (cons v acc)))))

;; an error raised in the body runs the after thunk on the way to the handler
(write (call/cc
        (lambda (k)
          (with-exception-handler
           (lambda (c) (note 'handler) (k (list 'handled c)))
           (lambda ()
             (dynamic-wind (lambda () (note 'in))
                           (lambda () (raise 'oops))
                           (lambda () (note 'out))))))))
(newline)
(show-trail)
