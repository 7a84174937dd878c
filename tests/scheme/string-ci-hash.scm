;; string-ci-hash agrees with string-ci=?, full case folding included.
(display (= (string-ci-hash "Straße") (string-ci-hash "STRASSE"))) (newline)
(define t (make-hashtable string-ci-hash string-ci=?))
(hashtable-set! t "Straße" 1)
(display (hashtable-ref t "STRASSE" #f)) (newline)
(display (hashtable-ref t "strasse" #f)) (newline)
