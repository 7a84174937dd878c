;; A symbol's name keeps every character, U+0000 included.
(define name (string #\a (integer->char 0) #\b))
(define s (string->symbol name))
(display (list (string-length (symbol->string s)) (eq? s 'a) (eq? s (string->symbol name))
               (eq? s 'a\x0;b) (string=? (symbol->string s) name)))
(newline)
(write (list s (string->symbol (string (integer->char 0)))))
(newline)
;; A name is + or - only when nothing follows, U+0000 included: written, the
;; longer names read back as themselves.
(define (round-trip sym)
  (let ((text (call-with-string-output-port (lambda (p) (write sym p)))))
    (list text (eq? sym (read (open-string-input-port text))))))
(write (map (lambda (s) (round-trip (string->symbol s)))
            (list "+" "-" "..." (string #\+ (integer->char 0)) (string #\- (integer->char 0) #\space #\a)
                  (string #\. #\. #\. (integer->char 0)))))
(newline)
