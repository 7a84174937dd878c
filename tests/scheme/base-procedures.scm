;; Base-library procedures as values and their argument checks: one row per
;; case, (label thunk); a row prints its value, or the message of the
;; condition it raised.
(define (message-of c)
  ;; The condition text of the R5RS-like mode: the line after "&message: ".
  (let* ((s (if (string? c) c (call-with-string-output-port (lambda (p) (write c p)))))
         (n (string-length s)))
    (let loop ((i 0))
      (cond ((> (+ i 10) n) s)
            ((string=? (substring s i (+ i 10)) "&message: ")
             (let end ((j (+ i 10)))
               (if (or (= j n) (char=? (string-ref s j) #\newline))
                   (substring s (+ i 10) j)
                   (end (+ j 1)))))
            (else (loop (+ i 1)))))))

(define (run label thunk)
  (write label)
  (display " => ")
  (call/cc
   (lambda (k)
     (with-exception-handler
      (lambda (c) (display "raised ") (display (message-of c)) (newline) (k #f))
      (lambda () (call-with-values thunk (lambda vs (for-each (lambda (v) (write v) (display " ")) vs) (newline))))))))

(define (iota-list n) (let loop ((i (- n 1)) (acc '())) (if (< i 0) acc (loop (- i 1) (cons i acc)))))

(define-macro (rows . rs)
  `(begin ,@(map (lambda (r) `(run ',(car r) (lambda () ,(cadr r)))) rs)))

(rows
 ;; procedures the compiler inlines, as values
 (vector-ref (map vector-ref (list (vector 1 2)) (list 1)))
 (vector-set! (let ((v (vector 1 2))) (apply vector-set! (list v 0 'x)) v))
 (vector-length (map vector-length (list (vector) (vector 1 2))))
 (make-vector (list (apply make-vector '(2 z)) (vector-length (apply make-vector '(3)))))
 (call-with-values (apply call-with-values (list (lambda () (values 1 2)) +)))
 (call-with-values-one (call-with-values (lambda () 5) list))
 (caaaaar (caaaaar '(((((1)))))))
 (cddddar (map (lambda (f) (f '((1 2 3 4 5 6)))) (list cddddar cadddar)))
 (c-r-five (let ((tree (let build ((d 5) (i 0))  ; leaves numbered by their path, car = 0
                         (if (= d 0) i (cons (build (- d 1) (* 2 i)) (build (- d 1) (+ (* 2 i) 1)))))))
             (map (lambda (f) (f tree))
                  (list caaaaar caaaadr caaadar caaaddr caadaar caadadr caaddar caadddr
                        cadaaar cadaadr cadadar cadaddr caddaar caddadr cadddar caddddr
                        cdaaaar cdaaadr cdaadar cdaaddr cdadaar cdadadr cdaddar cdadddr
                        cddaaar cddaadr cddadar cddaddr cdddaar cdddadr cddddar cdddddr))))
 (string-fill! (let ((s (make-string 3 #\a))) (string-fill! s #\z) s))
 (string-fill!-type (string-fill! (make-string 2 #\a) 5))
 (char-ready? (list (char-ready? (open-string-input-port "x")) (char-ready? (open-string-input-port ""))))
 (char-ready?-type (char-ready? 5))
 ;; lists of different lengths and improper lists
 (fold-left (fold-left (lambda (acc a b) (+ acc (* a b))) 0 '(1 2 3) '(4 5 6)))
 (fold-left-lengths (fold-left + 0 '(1 2) '(1)))
 (fold-left-improper (fold-left + 0 '(1 2 . 3)))
 (fold-right (fold-right list 'end '(1 2) '(a b)))
 (fold-right-lengths (fold-right + 0 '(1 2) '(1)))
 (fold-right-improper (fold-right cons '() '(1 . 2)))
 (map-improper (map car '((1) (2) . 3)))
 (map2-improper (map + '(1 2) '(1 . 2)))
 (map-lengths (map + '(1 2) '(1)))
 (for-each-improper (for-each car '((1) (2) . 3)))
 (for-each-lengths (for-each + '(1) '(1 2)))
 (for-all-early (for-all even? '(3 1 4 1 5 9 . 2)))
 (for-all-improper (for-all even? '(2 4 14 . 9)))
 (exists-improper (exists even? '(3 1 1 5 9 . 2)))
 (exists-early (exists (lambda (n) (and (even? n) n)) '(2 1 4 14)))
 ;; vectors and strings of different lengths: refused before the first call
 (vector-map-lengths (vector-map + (vector 1 2) (vector 10 20 30)))
 (vector-for-each-lengths (vector-for-each (lambda (a b) (display a)) (vector 1 2 3) (vector 1 2)))
 (string-for-each-lengths (string-for-each (lambda (a b) (display a)) "abc" "de"))
 (vector-map-type (vector-map + (vector 1) '(1)))
 (with-exception-handler-types (list (with-exception-handler 5 (lambda () 1))))
 (with-exception-handler-thunk (with-exception-handler (lambda (c) 1) 5))
 ;; bytevector lists
 (uint-list (bytevector->uint-list #vu8(1 2 3 4) 'big 2))
 (uint-list-length (bytevector->uint-list #vu8(1 2 3) 'big 2))
 (sint-list-length (bytevector->sint-list #vu8(255 255 255) 'little 2))
 (uint-ref-size (bytevector-uint-ref #vu8(1 2 3) 0 'big 0))
 (sint-set-size (bytevector-sint-set! (make-bytevector 2 0) 0 1 'big 0))
 ;; bit fields
 (bit-set?-far (list (bitwise-bit-set? -1 (expt 2 100)) (bitwise-bit-set? 5 (expt 2 100)) (bitwise-bit-set? 5 2)))
 (bit-set?-index (bitwise-bit-set? 5 -1))
 (copy-bit-bit (bitwise-copy-bit 0 3 2))
 (bit-field-order (bitwise-bit-field 255 5 2))
 (rotate-bit-field (list (bitwise-rotate-bit-field #b0110 0 4 1) (bitwise-rotate-bit-field 6 2 2 1)))
 (rotate-bit-field-count (bitwise-rotate-bit-field 6 0 4 -1))
 (rotate-bit-field-order (bitwise-rotate-bit-field 6 4 0 1))
 (reverse-bit-field-order (bitwise-reverse-bit-field 6 4 0))
 (copy-bit-field-type (bitwise-copy-bit-field 1.5 0 2 1))
 ;; enumerations
 (indexer-duplicates (map (enum-set-indexer (make-enumeration '(a b a c))) '(a b c)))
 (make-enumeration-symbols (make-enumeration '(a 1)))
 (make-enumeration-list (make-enumeration '(a . b)))
 (file-options-union (enum-set->list (enum-set-union (make-file-options '(no-fail)) (make-file-options '(no-create)))))
 (file-options-subset (enum-set-subset? (make-file-options '(no-fail)) (make-file-options '(no-fail no-truncate))))
 ;; arithmetic
 (rationalize (list (rationalize 3/10 1/10) (rationalize .3 1/10) (rationalize +nan.0 1)
                    (rationalize +inf.0 3) (rationalize 3 +inf.0) (rationalize +inf.0 +inf.0)))
 (exact-integer-sqrt (call-with-values (lambda () (exact-integer-sqrt 17)) list))
 (exact-integer-sqrt-big (let ((n (+ (expt 10 101) 12345)))
                           (call-with-values (lambda () (exact-integer-sqrt n))
                             (lambda (s r) (list (= n (+ (* s s) r)) (< r (+ (* 2 s) 1)))))))
 (exact-integer-sqrt-squares (map (lambda (k) (call-with-values (lambda () (exact-integer-sqrt (* k k))) list))
                                  (list 0 1 (- (expt 2 26) 1) (expt 2 26) (+ (expt 2 200) 1))))
 (exact-integer-sqrt-negative (exact-integer-sqrt -4))
 ;; the character and string procedures' argument checks
 (string-upcase-type (string-upcase 5))
 (string-foldcase-type (string-foldcase #\a))
 (char-upcase-type (char-upcase "a"))
 (char-alphabetic?-type (char-alphabetic? 1))
 (char-ci<?-types (char-ci<? 1 #\a))
 (string-ci=?-types (string-ci=? "a" 1))
 (string-ci=?-three (string-ci=? "a" "b" 3))
 (string-normalize-nfc-type (string-normalize-nfc 1))
 ;; list->string and string-append around 256 characters, where the text is made in runs
 (list->string-lengths (map (lambda (n) (let ((s (list->string (vector->list (make-vector n #\z)))))
                                          (list (string-length s) (string=? s (make-string n #\z)))))
                            '(255 256 257 1000)))
 (list->string-order (let ((s (list->string (map integer->char (iota-list 600)))))
                       (list (char->integer (string-ref s 0)) (char->integer (string-ref s 255))
                             (char->integer (string-ref s 256)) (char->integer (string-ref s 599)))))
 (string-append-many (string-length (apply string-append (map (lambda (i) (make-string i #\a)) (iota-list 100))))))
