;; String order: by code point, then by length; two and more arguments.
(define (show . xs) (for-each display xs) (newline))
(show (string<? "abc" "abd") (string<? "abd" "abc") (string<? "ab" "abc") (string<? "abc" "ab") (string<? "" "a") (string<? "a" "a"))
(show (string>? "b" "a") (string<=? "a" "a") (string>=? "a" "b") (string<? "a" "b" "c") (string<? "a" "c" "b"))
(show (string-compare "a" "a") (string-compare "" "") (string-compare "\x3bb;" "a"))
