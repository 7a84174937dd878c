;; The built-in libraries' own macros: define-record-type with each of its
;; clauses, define-condition-type, define-enumeration, guard, parameterize,
;; file-options and the other symbol forms, assert, include, and the errors
;; their malformed uses raise.
(import (rnrs) (rnrs eval) (only (system) make-parameter parameterize)
        (only (kelp system) trace-lambda trace-define) (only (kelp) include))

(define (show . xs) (for-each display xs) (newline))

;; The message (and who) of what evaluating the expression in (rnrs) raises.
(define (raised-by expr)
  (guard (c ((condition? c)
             (list (and (who-condition? c) (condition-who c))
                   (and (message-condition? c) (condition-message c)))))
    (eval expr (environment '(rnrs) '(kelp system)))
    'no-error))

;; --- define-record-type ---------------------------------------------------------

(define-record-type point (fields x (mutable y)))
(define p (make-point 1 2))
(point-y-set! p 20)
(show "point: " (point? p) " " (point-x p) " " (point-y p) " " (point? 5))

(define-record-type (cpoint new-cpoint is-cpoint?)
  (parent point)
  (fields (immutable hue get-hue) (mutable alpha get-alpha set-alpha!))
  (protocol (lambda (super) (lambda (x y hue) ((super x y) hue 1.0)))))
(define c (new-cpoint 3 4 'red))
(set-alpha! c 0.5)
(show "cpoint: " (is-cpoint? c) " " (point? c) " " (point-x c) " " (get-hue c) " " (get-alpha c))
(show "parent: " (eq? (record-type-parent (record-type-descriptor cpoint)) (record-type-descriptor point)))

(define-record-type node
  (fields value)
  (nongenerative node-uid-1)
  (sealed #t)
  (opaque #t))
(let ((rtd (record-type-descriptor node)))
  (show "node: " (record-type-uid rtd) " " (record-type-sealed? rtd) " " (record-type-opaque? rtd)
        " " (record? (make-node 1)) " " (node-value (make-node 5))))

(define-record-type anonymous-uid (nongenerative))
(show "generated uid: " (symbol? (record-type-uid (record-type-descriptor anonymous-uid)))
      " " (record-type-generative? (record-type-descriptor anonymous-uid)))

(define-record-type (child make-child child?)
  (parent-rtd (record-type-descriptor point) (record-constructor-descriptor point))
  (fields z))
(show "parent-rtd: " (point-x (make-child 7 8 9)) " " (child-z (make-child 7 8 9)))

(for-each
 (lambda (form) (show form " -> " (raised-by `(let () ,form 1))))
 '((define-record-type r (colour 1))
   (define-record-type r (fields x) (fields y))
   (define-record-type r fields)
   (define-record-type r (fields (mutable)))
   (define-record-type r (fields (immutable 5)))
   (define-record-type r (parent point) (parent-rtd #f #f))))

;; --- define-condition-type ----------------------------------------------------------

(define-condition-type &located &error make-located located? (file located-file) (line located-line))
(define-condition-type &detailed &located make-detailed detailed? (detail detailed-detail))
(let ((d (make-detailed "a.scm" 3 'why)))
  (show "condition types: " (error? d) " " (located? d) " " (detailed? d) " " (violation? d)
        " " (located-file d) " " (located-line d) " " (detailed-detail d)))
(show "condition accessor on a compound: "
      (located-line (condition (make-who-condition 'w) (make-located "b.scm" 9))))

;; --- define-enumeration ----------------------------------------------------------------

(define-enumeration colour (red green blue) colour-set)
(show "enumeration: " (colour green) " " (enum-set->list (colour-set blue red))
      " " (enum-set-member? 'green (colour-set green)))
(show "bad member: " (raised-by '(let () (define-enumeration c (a b) c-set) (c z))))

;; --- guard ------------------------------------------------------------------------------------

(show "guard: " (guard (e ((symbol? e) (list 'symbol e)) ((string? e) (list 'string e))) (raise "s")))
(show "guard =>: " (guard (e ((assq 'a e) => cdr) ((assq 'b e))) (raise '((b . 2)))))
(show "guard else: " (guard (e (#f 'no) (else 'otherwise)) (raise 'x)))
(show "guard values: " (call-with-values (lambda () (guard (e (#t 0)) (values 1 2))) list))
(show "guard re-raises: "
      (guard (outer (#t (list 'outer outer)))
        (guard (inner ((number? inner) 'number)) (raise 'not-a-number))))
(show "re-raise continues: "
      (with-exception-handler
       (lambda (c) 10)
       (lambda () (+ 1 (guard (e ((string? e) 0)) (raise-continuable 'go-on))))))
(let ((trail '()))
  (guard (e (#t (set! trail (cons 'handled trail))))
    (dynamic-wind
     (lambda () (set! trail (cons 'in trail)))
     (lambda () (raise 'x))
     (lambda () (set! trail (cons 'out trail)))))
  (show "guard and dynamic-wind: " (reverse trail)))
(show "bad clause: " (raised-by '(guard (e 5) 1)))

;; --- parameterize ----------------------------------------------------------------------------

(define depth (make-parameter 0))
(define checked (make-parameter 1 (lambda (x) (if (integer? x) x (error 'checked "not an integer" x)))))
(show "parameterize: " (depth) " " (parameterize ((depth 1)) (list (depth) (parameterize ((depth 2)) (depth))))
      " " (depth))
(show "converter: " (parameterize ((checked 5)) (checked)) " "
      (guard (e (#t (condition-message e))) (parameterize ((checked 'x)) (checked))))

;; --- Symbol forms ----------------------------------------------------------------------------

(show "symbols: " (endianness big) " " (buffer-mode line) " " (eol-style crlf) " " (eol-style none) " "
      (error-handling-mode raise))
(show "file-options: " (enum-set->list (file-options no-fail no-truncate)))
(for-each (lambda (form) (show form " -> " (raised-by form)))
          '((endianness middle) (file-options append) (buffer-mode fast) (eol-style unix)
            (error-handling-mode fix) (define-struct point x y)))

;; --- assert and include --------------------------------------------------------------------

(show "assert: " (assert (+ 1 2)))
(show "assert #f: "
      (guard (c (#t (list (condition-who c) (condition-message c) (condition-irritants c))))
        (assert (memq 'z '(a b)))))
(include "data/included.scm")
(show "include: " included-value " " (included-double 4))

;; --- Tracing ---------------------------------------------------------------------------------

(define fact (trace-lambda fact (n) (if (= n 0) 1 (* n (fact (- n 1))))))
(show "traced: " (fact 2))
(trace-define (square x) (* x x))
(show "traced define: " (square 3))
(show "bad name: " (raised-by '(let () (trace-define (5 x) x) 1)))
