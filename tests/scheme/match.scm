;; The pattern matcher in compiled programs: pair, list and vector patterns,
;; repetition, predicates, accessors, and/or/not, quasi-patterns, failure
;; continuations, setters and getters, case-lambda, and the error of a
;; value that matches no clause.
(define (show x) (write x) (newline))
(show (match '(1 2 3) ((a . b) b)))
(show (match 5 ((? string? s) s) (_ 'other)))
(show (match '(1 2 3) ((x ...) x)))
(show (match '(1) ((x __2) 'two-or-more) (_ 'fewer)))
(show (match '(1 2) ((x __2) x) (_ 'fewer)))
(show (match '(1 2 3 4 5) ((first second . rest) (list first second rest))))
(show (match '((a 1) (b 2) (c 3)) (((names values) ...) (list names values))))
(show (match '#(1 2 3) (#(a b c) (+ a b c))))
(show (match '(1 2 3 4) ((x ___) (apply * x))))
(show (match '(1 "two" #\3 three) ((1 "two" #\3 'three) 'literals)))
(show (match '(4 5) (((? odd? a) b) 'odd-first) ((a (? odd? b)) (list 'odd-second b))))
(show (match 10 ((= (lambda (x) (* x x)) sq) sq)))
(show (match '(1 . 2) ((and p (a . b)) (list p a b))))
(show (map (lambda (v) (match v ((or 1 2) 'one-or-two) ((not 3) 'not-three) (_ 'three))) '(1 2 3 4)))
(show (match '(1 2 3) (`(1 ,x . ,rest) (list x rest))))
(show (match '(add 1 2) (`(add ,a ,b) (+ a b)) (`(sub ,a ,b) (- a b))))
(show (match '(1 2) ((a b) (=> fail) (if (> a b) 'first-bigger (fail))) (_ 'fell-through)))
(define (nested-walk tree)
  (match tree
    ((? number? n) n)
    ((l r) (+ (nested-walk l) (nested-walk r)))
    (_ 0)))
(show (nested-walk '((1 2) ((3 4) 5))))
(define area (case-lambda ((r) (* 3 r r)) ((w h) (* w h)) ((a b . rest) (list 'many (length rest)))))
(show (list (area 2) (area 2 3) (area 1 2 3 4)))
(show (call/cc
       (lambda (k)
         (with-exception-handler
          (lambda (c) (k 'no-clause-matched))
          (lambda () (match 'zzz ((a b) 'pair)))))))
