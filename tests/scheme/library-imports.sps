;; Importing the built-in libraries: (rnrs) with its version, a library
;; that brings nothing, and what (rnrs) and (kelp interaction) export, seen
;; through eval in environments made of them.
(import (rnrs (6)) (rnrs eval (6)) (kelp parameters) (prefix (only (kelp interaction) format) i:))

(define (bound-in? name . spec)
  (guard (c ((undefined-violation? c) #f))
    (eval name (apply environment spec))
    #t))

(define (show . xs) (for-each display xs) (newline))

(show "regexp? in (rnrs): " (bound-in? 'regexp? '(rnrs)))
(show "regexp? in (kelp interaction): " (bound-in? 'regexp? '(kelp interaction)))
(for-each (lambda (name)
            (show name " in (rnrs), (kelp interaction): "
                  (bound-in? name '(rnrs)) " " (bound-in? name '(kelp interaction))))
          '(eval environment set-car! string-set! format call-process))
(show "with a version: " (bound-in? 'car '(rnrs (6))) " " (bound-in? 'car '(rnrs base (6))))
(show "the parameters library brings nothing: " (bound-in? 'car '(kelp parameters)))
(show "i:format: " (i:format "~a-~a" 1 2))
