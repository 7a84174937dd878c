;; string-upcase, string-downcase, string-foldcase, char-upcase, char-downcase,
;; char-foldcase and char-alphabetic? take a native shortcut for ASCII text;
;; beyond ASCII and for wrong arguments the procedures go their own way.
(import (rnrs))
(define (try x) (write x) (newline))
(try (list (string-upcase "Hello, World! 123") (string-downcase "Hello, World! 123") (string-foldcase "HeLLo")))
(try (list (string-upcase "") (string-downcase "") (eq? (string-upcase "") (string-upcase ""))))
(let ((s "abc")) (try (list (eq? s (string-upcase s)) (eq? s (string-downcase s)) (eq? s (string-foldcase s)))))
(try (list (string-upcase "stra\xDF;e") (string-downcase "\x3A3;\x391;\x3A3;") (string-foldcase "Stra\xDF;e")))
(try (list (char-upcase #\a) (char-upcase #\Z) (char-upcase #\1) (char-upcase #\xE9) (char-downcase #\A) (char-downcase #\xC9)
           (char-foldcase #\Q) (char-foldcase #\x3A3)))
(try (map char-alphabetic? (list #\a #\Z #\0 #\space #\@ #\[ #\` #\{ #\xE9 #\x3BB #\x2000)))
(try (list (string-ci=? "Hello" "hELLO") (string-ci<? "abc" "ABD") (char-ci=? #\a #\A)))
(define (show e) (if (condition? e) (list 'raised (condition-who e) (condition-message e) (condition-irritants e)) e))
(try (guard (e (#t (show e))) (string-upcase 'abc)))
(try (guard (e (#t (show e))) (char-upcase "a")))
(try (guard (e (#t (show e))) (char-alphabetic? 1)))
(try (guard (e (#t (show e))) (string-downcase #\a)))
