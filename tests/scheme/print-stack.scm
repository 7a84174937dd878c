;; print-stack writes the words of the current frame to standard error, and
;; not every frame word is an object (saved frame pointers, return
;; addresses). With this heap layout such a word once looked like a pair to
;; the printer, which crashed; the names and forms below keep that layout.
(define (fz-note v) (display v) (newline))
(define (fz-try thunk)
  (call/cc (lambda (k) (set! fz-k k) (with-exception-handler (lambda (c) (k (list 'raised c))) thunk))))
(define fz-ht (let ((h (make-eq-hashtable))) (hashtable-set! h 'a 1) (hashtable-set! h 'b 2) h))
(define fz-rtd (make-record-type-descriptor 'fz-point #f #f #f #f '#((mutable x) (immutable y))))
(define fz-rcd (make-record-constructor-descriptor fz-rtd #f #f))
(fz-note (fz-try (lambda () (print-stack ))))

