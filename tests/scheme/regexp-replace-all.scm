;; regexp-replace-all goes on searching the original subject from where the
;; last match ended: ^ and \b keep their meaning, lookbehind sees the text
;; before, and 300,000 matches take one pass over the subject (a search of
;; each remaining tail would not finish within the suite's time limit).
(display (list (regexp-replace-all #/^a/ "aaa" "x")
               (regexp-replace-all #/\ba/ "a aa ba" "X")
               (regexp-replace-all #/(?<=a)b/ "abab" "X")
               (regexp-replace-all #/a*/ "baac" "-")
               (regexp-replace-all #/z/ "abc" "-")))
(newline)
(define s (make-string 300000 #\a))
(define r (regexp-replace-all #/a/ s "bc"))
(display (list (string-length r) (string=? (substring r 0 6) "bcbcbc")))
(newline)
