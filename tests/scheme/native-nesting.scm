;; Native code calling Scheme nests on the native stack: a hash procedure
;; that looks up another key of its own table nests once per key. Past the
;; native stack's room the VM refuses with "stack overflow" (status 255),
;; as it does for its own stack, instead of crashing.
(define t #f)
(define (h k) (if (> k 0) (hashtable-ref t (- k 1) 0)) k)
(set! t (make-hashtable h =))
(display "start\n")
(hashtable-ref t 1000000 0)
(display "not reached\n")
