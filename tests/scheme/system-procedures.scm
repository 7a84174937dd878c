;; Native code raises through the system's own raise and hashes through the
;; system's own string-foldcase, whatever the program assigns to them.
(set! raise (lambda (c) 'returned-from-program-raise))
(set! string-foldcase (lambda (s) ""))
(display (guard (e (#t 'caught)) (list (car 5) 2)))
(newline)
(display (guard (e (#t 'caught)) (vector-ref (vector) 0)))
(newline)
(display (list (= (string-ci-hash "Straße") (string-ci-hash "STRASSE"))
               (= (string-ci-hash "abc") (string-ci-hash "xyz"))))
(newline)
