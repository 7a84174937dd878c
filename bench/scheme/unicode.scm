;; Case mapping and character properties: string-upcase, string-downcase,
;; string-foldcase, string-ci=?, char-upcase, char-alphabetic? over ASCII,
;; Latin-1 and Greek text.
(define (text . parts)
  (apply string-append
         (map (lambda (p) (if (string? p) p (list->string (map integer->char p)))) parts)))
(define texts
  (vector "Hello, World!" "the quick brown fox jumps over the lazy dog"
          (text '(#xC4) "rger " '(#xFC) "ber " '(#xD6) "l und " '(#xE9) "t" '(#xE9))
          (text '(#x39B #x39F #x393 #x39F #x3A3) " " '(#x3BA #x3B1 #x3B9) " " '(#x3C0 #x3B1 #x3B8 #x3BF #x3C2))
          "MiXeD CaSe 12345"))
(define (count-alpha s)
  (let loop ((i 0) (n 0))
    (if (= i (string-length s))
        n
        (loop (+ i 1) (if (char-alphabetic? (string-ref s i)) (+ n 1) n)))))
(define (run k acc)
  (if (= k 0)
      acc
      (let* ((s (vector-ref texts (modulo k (vector-length texts))))
             (u (string-upcase s))
             (d (string-downcase s))
             (f (string-foldcase s)))
        (run (- k 1)
             (+ acc (string-length u) (string-length d) (string-length f)
                (if (string-ci=? u d) 1 0)
                (char->integer (char-upcase (string-ref s 1)))
                (count-alpha s))))))
(display (run 20000 0))
(newline)
