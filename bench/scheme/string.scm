;; String building and slicing: string-append, substring, string->list,
;; list->string, string<?, string=? and string-ref over growing strings.
(define (grow s n)
  (if (= n 0)
      s
      (grow (string-append (substring s 1 (string-length s)) (substring s 0 1) "ab") (- n 1))))
(define (count-char s c)
  (let loop ((i 0) (n 0))
    (if (= i (string-length s))
        n
        (loop (+ i 1) (if (char=? (string-ref s i) c) (+ n 1) n)))))
(define (reverse-string s) (list->string (reverse (string->list s))))
(define (count-up n)
  (let loop ((i (- n 1)) (acc (quote ()))) (if (< i 0) acc (loop (- i 1) (cons i acc)))))
(define words
  (list->vector
   (map (lambda (i) (string-append "w" (number->string (modulo (* i 7919) 10007)))) (count-up 2000))))
(define (count-ordered)
  (let loop ((i 1) (n 0))
    (if (= i (vector-length words))
        n
        (loop (+ i 1) (if (string<? (vector-ref words (- i 1)) (vector-ref words i)) (+ n 1) n)))))
(define (run k acc)
  (if (= k 0)
      acc
      (let* ((s (grow "hello world" 600))
             (r (reverse-string s)))
        (run (- k 1)
             (+ acc (count-char s #\a) (count-char r #\o) (count-ordered)
                (if (string=? s (reverse-string r)) 1 0))))))
(display (run 120 0))
(newline)
