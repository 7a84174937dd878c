;; A symbol's name keeps every character, U+0000 included.
(define name (string #\a (integer->char 0) #\b))
(define s (string->symbol name))
(display (list (string-length (symbol->string s)) (eq? s 'a) (eq? s (string->symbol name))
               (eq? s 'a\x0;b) (string=? (symbol->string s) name)))
(newline)
(write (list s (string->symbol (string (integer->char 0)))))
(newline)
