;; Stand-ins for the base-library procedures that the compiler calls, for
;; running the compiled compiler on the kit's interpreter (vm.ss) before the
;; real base library exists. Written in the compiler's own language and
;; compiled by it.

(define (list . xs) xs)
(define (cadr x) (cadr x))
(define (cddr x) (cddr x))
(define (caar x) (caar x))
(define (cdar x) (cdar x))
(define (caddr x) (car (cddr x)))
(define (cdddr x) (cdr (cddr x)))
(define (cadddr x) (car (cdddr x)))
(define (cddddr x) (cdr (cdddr x)))
(define (cadar x) (car (cdar x)))
(define (cdadr x) (cdr (cadr x)))
(define (caadr x) (car (cadr x)))

(define (map1 f l)
  (if (null? l) '() (let ((x (f (car l)))) (cons x (map1 f (cdr l))))))
(define (map2 f a b)
  (if (or (null? a) (null? b))
      '()
      (let ((x (f (car a) (car b)))) (cons x (map2 f (cdr a) (cdr b))))))
(define (map f l . ls)
  (if (null? ls) (map1 f l) (map2 f l (car ls))))

(define (for-each1 f l)
  (if (pair? l) (begin (f (car l)) (for-each1 f (cdr l)))))
(define (for-each2 f a b)
  (if (and (pair? a) (pair? b)) (begin (f (car a) (car b)) (for-each2 f (cdr a) (cdr b)))))
(define (for-each f l . ls)
  (if (null? ls) (for-each1 f l) (for-each2 f l (car ls))))

(define (syntax-error form) (error 'syntax-error (format "syntax error: ~a" form)))
(define (errorf fmt . args) (error 'compiler (apply format fmt args)))

(define (call/cc f) (%call/cc f))
(define call-with-current-continuation call/cc)

(define (substring s start end)
  (let ((r (make-string (- end start))))
    (let loop ((i start))
      (if (< i end)
          (begin (string-set! r (- i start) (string-ref s i))
                 (loop (+ i 1)))
          r))))

;; What the match macros call when they expand a use.
(define (for-all pred l) (or (null? l) (and (pred (car l)) (for-all pred (cdr l)))))
(define (exists pred l) (and (pair? l) (or (pred (car l)) (exists pred (cdr l)))))
(define match:error-control 'error)
