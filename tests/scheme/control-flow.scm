;; Control: proper tail calls in long loops, deep non-tail recursion, apply,
;; multiple values, case, do, named let, closures over loop variables, and
;; call/cc escapes from deep recursion.
(define (show x) (write x) (newline))
;; a million tail calls through two mutually recursive procedures
(define (ping n) (if (= n 0) 'done (pong (- n 1))))
(define (pong n) (if (= n 0) 'done (ping (- n 1))))
(show (ping 1000000))
;; tail calls through apply and through cond/case/and/or/when arms
(define (count-down n) (cond ((= n 0) 'zero) (else (apply count-down (list (- n 1))))))
(show (count-down 200000))
(define (via-and n) (and #t (if (= n 0) 'and-done (via-and (- n 1)))))
(show (via-and 500000))
;; deep non-tail recursion
(define (build n) (if (= n 0) '() (cons n (build (- n 1)))))
(show (length (build 200000)))
(show (apply + (map (lambda (x) 1) (build 100000))))
;; escaping from deep recursion
(define (find-deep n target)
  (call/cc (lambda (return)
             (let walk ((i 0))
               (if (= i target) (return (list 'found i)))
               (if (< i n) (+ 1 (walk (+ i 1))) 0)))))
(show (find-deep 100000 77777))
;; apply with leading arguments; values and call-with-values
(show (apply list 1 2 '(3 4)))
(show (call-with-values (lambda () (values 1 2 3)) +))
(show (call-with-values (lambda () (values)) list))
(receive (a . rest) (values 1 2 3) (show (list a rest)))
;; case with lists of data and else
(define (classify x)
  (case x ((1 2 3) 'small) ((a b) 'letter) ((#\x) 'char) (else 'other)))
(show (map classify (list 2 'b #\x 99)))
;; do loops with several variables
(show (do ((i 0 (+ i 1)) (acc '() (cons i acc))) ((= i 5) acc)))
;; each closure captures its own binding of a do variable
(define procs (do ((i 0 (+ i 1)) (acc '() (cons (lambda () i) acc))) ((= i 3) acc)))
(show (map (lambda (p) (p)) procs))
;; letrec and internal defines
(define (parity n)
  (define (ev? n) (if (= n 0) #t (od? (- n 1))))
  (define (od? n) (if (= n 0) #f (ev? (- n 1))))
  (list (ev? n) (od? n)))
(show (parity 10001))
(define (rest-args a . more) (list a more))
(show (list (rest-args 1) (rest-args 1 2 3)))
(show ((lambda args args)))
;; quasiquote with unquote-splicing and nesting
(define xs '(2 3))
(show `(1 ,@xs ,(+ 2 2) #(5 ,(* 2 3)) (nested ,@(map (lambda (x) (* x 10)) xs))))
;; string and symbol basics
(show (list (string->symbol "with space") (symbol->string 'abc) (string-append "a" "b" "c")))
(show (list (string-upcase "straße") (string-downcase "ÀÉÎ") (char-upcase #\ä) (string-foldcase "ΣΑΣ")))
(show (list (string<? "apple" "banana") (string=? "x" "x" "x") (string-ci=? "AbC" "aBc")))
(show (list (string->list "abc") (list->string (list #\x #\y)) (string-ref "hello" 1) (substring "hello" 1 3)))
(show (list (number->string 3.5) (string->number "1e3") (string->number "#xff") (string->number "nope")))
(show (vector-map (lambda (x) (* x x)) '#(1 2 3)))
(show (let ((v (make-vector 3 0))) (vector-for-each (lambda (x) (vector-set! v 0 (+ (vector-ref v 0) x))) '#(1 2 3)) v))
(show (list (memv 2 '(1 2 3)) (member "b" '("a" "b")) (assv 2 '((1 . a) (2 . b))) (list-tail '(1 2 3 4) 2)))
(show (list (fold-left cons '() '(1 2 3)) (fold-right cons '() '(1 2 3)) (filter odd? (quote (1 2 3 4 5)))))
