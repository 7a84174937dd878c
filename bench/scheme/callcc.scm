;; call/cc in a loop: an escape from inside a nested call on every turn, and
;; a generator that re-enters a captured continuation.
(define (find-first pred lst)
  (call-with-current-continuation
   (lambda (return)
     (for-each (lambda (x) (if (pred x) (return x))) lst)
     #f)))
(define lst '(1 3 5 7 9 10 11 13))
(define (escapes n)
  (let loop ((i 0) (acc 0))
    (if (= i n)
        acc
        (loop (+ i 1) (+ acc (find-first even? lst))))))
(define (reentries n)
  (let ((count 0) (k #f))
    (call-with-current-continuation (lambda (c) (set! k c)))
    (set! count (+ count 1))
    (if (< count n) (k #f))
    count))
(display (escapes 300000))
(newline)
(display (reentries 300000))
(newline)
