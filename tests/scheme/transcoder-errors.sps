;; Bad bytes and unencodable characters under the three error-handling
;; modes: raise leaves the port past the bad bytes and names the port (and
;; the character), ignore drops only what cannot be decoded, replace gives
;; one U+FFFD per maximal invalid subsequence (Latin-1 encodes "?").
(import (rnrs))

(define-syntax row
  (syntax-rules ()
    ((_ e)
     (begin
       (write 'e)
       (display " => ")
       (write (guard (c ((i/o-decoding-error? c) '&i/o-decoding) ((i/o-encoding-error? c) '&i/o-encoding)) e))
       (newline)))))

(define (codes s) (map char->integer (string->list s)))
(define (decoder mode) (make-transcoder (utf-8-codec) 'none mode))

;; raise: each read after the error goes on past the bad bytes.
(let* ((p (open-bytevector-input-port #vu8(97 255 98 #xce #xbb) (decoder 'raise)))
       (next (lambda ()
               (guard (c ((i/o-decoding-error? c) (list 'decoding (eq? (i/o-error-port c) p)))) (read-char p)))))
  (row (let* ((a (next)) (b (next)) (c (next)) (d (next)) (e (next))) (list a b c d e))))
(let-values (((p g) (open-bytevector-output-port (make-transcoder (latin-1-codec) 'none 'raise))))
  (row (guard (c ((i/o-encoding-error? c) (list (i/o-encoding-error-char c) (eq? (i/o-error-port c) p))))
         (put-string p "a\x3bb;b")))
  (row (begin (put-string p "c") (g))))
(row (bytevector->string #vu8(97 #xce) (decoder 'raise)))
(row (bytevector->string #vu8(0 97 #xd8) (make-transcoder (utf-16-codec) 'none 'raise)))

;; ignore
(row (bytevector->string #vu8(97 #xce) (decoder 'ignore)))
(row (bytevector->string #vu8(97 255 98) (decoder 'ignore)))
(row (string->bytevector "a\x3bb;b" (make-transcoder (latin-1-codec) 'none 'ignore)))

;; replace
(row (codes (bytevector->string #vu8(#xed #xa0 #x80 97) (decoder 'replace))))
(row (codes (bytevector->string #vu8(#xf4 #x90 #x80 #x80 97) (decoder 'replace))))
(row (codes (bytevector->string #vu8(#xc0 #x80 97) (decoder 'replace))))
(row (codes (bytevector->string #vu8(97 #xe2 #x82) (decoder 'replace))))
(row (string->bytevector "a\x3bb;b" (make-transcoder (latin-1-codec) 'none 'replace)))
;; Latin-1 decodes every byte.
(row (codes (bytevector->string #vu8(#xf0 #x9f #x98 #x80) (make-transcoder (latin-1-codec)))))
