;; File ports dropped without closing give their descriptors back once the
;; collector finds them: the run loop finalises them between instructions.
(define (open-many n)
  (let loop ((i 0))
    (when (< i n)
      (read-char (open-input-file "port-finalization.scm"))
      (loop (+ i 1)))))
(define (churn n)
  (let loop ((i 0) (acc '()))
    (if (< i n) (loop (+ i 1) (cons (make-vector 16) (if (= 0 (mod i 1000)) '() acc))) #t)))
(open-many 3000)
(churn 200000)
(display (< (length (readdir "/proc/self/fd")) 1000))
(newline)
