;; Compares two boot images word by word, ignoring in the source information
;; of closures its file text and lines (they depend on who read the sources)
;; and the counters of generated names among the formals (the host and Kelp
;; make a macro's generated names in another order):
;;   kelp -5 tools/compare-images.scm A.fasl B.fasl
;; Prints the first differences and exits with status 1 when there are any.

(define (read-image path)
  (let* ((port (open-file-input-port path))
         (image (fasl-read port)))
    (close-port port)
    image))

;; Source information: ((file line) name . formals), with #f for (file line)
;; when the code came from a macro.
(define (source-info? x)
  (and (pair? x)
       (or (and (pair? (car x)) (pair? (cdar x)) (string? (caar x)))
           (and (not (car x)) (pair? (cdr x)) (symbol? (cadr x))))))

;; Generated names (G12@x) compare by the name they were made from.
(define (same-formals? a b)
  (cond ((and (symbol? a) (symbol? b)) (eq? (ungensym a) (ungensym b)))
        ((and (pair? a) (pair? b)) (and (same-formals? (car a) (car b)) (same-formals? (cdr a) (cdr b))))
        (else (equal? a b))))

;; equal?, except that two source informations match when their names and
;; formals match, and so do two NaNs (the host's reader gives +nan.0 other
;; bits); compiled macros hold code lists with source information inside,
;; so the walk goes into pairs and vectors.
(define (same? a b)
  (cond ((and (source-info? a) (source-info? b)) (same-formals? (cdr a) (cdr b)))
        ((and (flonum? a) (flonum? b) (nan? a) (nan? b)) #t)
        ((and (pair? a) (pair? b)) (and (same? (car a) (car b)) (same? (cdr a) (cdr b))))
        ((and (vector? a) (vector? b))
         (and (= (vector-length a) (vector-length b))
              (let loop ((i 0))
                (or (= i (vector-length a))
                    (and (same? (vector-ref a i) (vector-ref b i)) (loop (+ i 1)))))))
        (else (equal? a b))))

(let* ((args (cdr *command-line-args*))
       (a (read-image (car args)))
       (b (read-image (cadr args)))
       (differences 0))
  (unless (= (vector-length a) (vector-length b))
    (display "lengths differ: ")
    (display (list (vector-length a) (vector-length b)))
    (newline)
    (exit 1))
  (let loop ((i 0))
    (when (< i (vector-length a))
      (unless (same? (vector-ref a i) (vector-ref b i))
        (set! differences (+ differences 1))
        (when (<= differences 5)
          (write (list i (vector-ref a i) (vector-ref b i)))
          (newline)))
      (loop (+ i 1))))
  (if (= differences 0)
      (begin (display "same code") (newline))
      (exit 1)))
