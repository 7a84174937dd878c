;; exact-integer-sqrt of a 200,000-digit integer and of 20,000 integers of
;; a few hundred digits, each answer checked: s^2 + r = n, 0 <= r <= 2s.
(define (check n)
  (call-with-values (lambda () (exact-integer-sqrt n))
    (lambda (s r) (and (= n (+ (* s s) r)) (<= 0 r (* 2 s))))))
;; (The exponent is read from text so that no compiler folds the power.)
(display (check (+ (expt 7 (string->number "236600")) 12345)))
(newline)
(define (many k)
  (let loop ((i 0) (ok 0))
    (if (= i k)
        ok
        (loop (+ i 1) (if (check (+ (expt 3 (+ 400 (modulo i 300))) i)) (+ ok 1) ok)))))
(display (many 20000))
(newline)
