;; Compile time: kelp -5 bench/compile/compile-time.scm [RUNS [SOURCE...]].
;; Each case is compiled RUNS times (default 3) with the compiler's compile;
;; the best time is printed in milliseconds, with the size of the code. The
;; generated cases nest deeply or run long, where a pass that is not linear
;; shows at once: a match whose clauses each hold the next one's failure
;; procedure, a long cond, lets nested inside each other, and a lambda with
;; very many local procedures. The SOURCE files, if any, are compiled form
;; by form as one more case (bench/run-compile-benchmark gives the compiler
;; image's own sources).

(define (clauses n make)
  (let loop ((i (- n 1)) (acc '()))
    (if (< i 0) acc (loop (- i 1) (cons (make i) acc)))))

(define (match-program n)
  `(define (classify x)
     (match x ,@(clauses n (lambda (i) `((,i a b) (list a b ,i)))) (_ 'none))))

(define (cond-program n)
  `(define (classify x)
     (cond ,@(clauses n (lambda (i) `((eqv? x ,i) (list x ',i)))) (else 'none))))

;; (let ((v0 x)) (let ((v1 (+ v0 x))) ... (list v0 ... vn))): every body
;; reaches variables of every enclosing let.
(define (let-program n)
  (let ((names (clauses n (lambda (i) (string->symbol (string-append "v" (number->string i)))))))
    `(define (nest x)
       ,(let loop ((ns names) (prev 'x))
          (if (null? ns)
              `(list x ,(car names) ,prev)
              `(let ((,(car ns) (+ ,prev x))) ,(loop (cdr ns) (car ns))))))))

(define (helpers-program n)
  (let ((names (clauses n (lambda (i) (string->symbol (string-append "h" (number->string i)))))))
    `(define (many x)
       ,@(map (lambda (name) `(define (,name y) (if (pair? y) (car y) (list x y)))) names)
       (list ,@(map (lambda (name) `(,name x)) names)))))

(define (best-time runs thunk)
  (let loop ((i 0) (best #f) (size 0))
    (if (= i runs)
        (cons best size)
        (let* ((t0 (microseconds))
               (code (thunk))
               (t (- (microseconds) t0)))
          (loop (+ i 1) (if (or (not best) (< t best)) t best) (vector-length code))))))

(define (read-forms path)
  (call-with-input-file path
    (lambda (port)
      (let loop ((acc '()))
        (let ((form (read port)))
          (if (eof-object? form) (reverse acc) (loop (cons form acc))))))))

;; The forms compiled one after another, their code words counted.
(define (compile-all forms)
  (let loop ((forms forms) (words 0))
    (if (null? forms)
        (make-vector words)
        (loop (cdr forms) (+ words (vector-length (compile-w/o-halt (car forms))))))))

(define (report name form runs)
  (report-thunk name (lambda () (compile form)) runs))

(define (report-thunk name thunk runs)
  (let ((result (best-time runs thunk)))
    (display name)
    (display (make-string (max 1 (- 28 (string-length name))) #\space))
    (display (/ (round (/ (car result) 100)) 10.0))
    (display " ms, ")
    (display (cdr result))
    (display " code words")
    (newline)))

(let* ((args (cdr *command-line-args*))
       (runs (if (pair? args) (string->number (car args)) 3))
       (sources (if (pair? args) (cdr args) '())))
  (report "match, 400 clauses" (match-program 400) runs)
  (report "match, 2000 clauses" (match-program 2000) runs)
  (report "cond, 10000 clauses" (cond-program 10000) runs)
  (report "nested lets, 2000" (let-program 2000) runs)
  (report "local procedures, 2000" (helpers-program 2000) runs)
  (if (pair? sources)
      (let ((forms (apply append (map read-forms sources))))
        (report-thunk (string-append (number->string (length sources)) " source files")
                      (lambda () (compile-all forms)) runs))))
