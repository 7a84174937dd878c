;; The pattern matcher's run-time support: what the code of expanded `match`
;; forms calls, and the controls programs may set. The `match` family of
;; macros itself is compiled into the compiler image.

(define match:version "Version 1.18, July 17, 1995")

;; args: the form that did not match, when the error control is error or
;; match.
(define match:error
  (lambda (val . args)
    (apply error 'match (string-append "no matching clause for " (call-with-string-output-port (lambda (p) (write val p))))
           val args)))

(define (match:andmap f l)
  (let loop ((l l))
    (or (null? l)
        (and (f (car l)) (loop (cdr l))))))

(define (match:syntax-err obj msg)
  (error 'match (string-append "syntax error in " msg) obj))

(define match:disjoint-structure-tags '())

(define match:structure-control 'vector)
(define (match:set-structure-control v) (set! match:structure-control v))

(define (match:make-structure-tag name)
  (let ((tag (string->symbol (string-append "<" (symbol->string name) ">"))))
    (when (eq? match:structure-control 'disjoint)
      (set! match:disjoint-structure-tags (cons tag match:disjoint-structure-tags)))
    tag))

(define (match:structure? tag)
  (if (memq tag match:disjoint-structure-tags) #t #f))

(define (match:set-error v) (set! match:error v))

(define match:error-control 'error)
(define (match:set-error-control v)
  (if (memq v '(unspecified error fail match))
      (set! match:error-control v)
      (error 'match:set-error-control
             "invalid value for match:error-control, legal values are" '(unspecified error fail match))))

(define match:disjoint-predicates
  '(null pair? symbol? boolean? number? string? char? procedure? vector?))

(define match:vector-structures '())

;; The macros generate their matching code themselves; no expander is
;; registered here.
(define match:expanders '())

(define match:runtime-structures #f)
(define (match:set-runtime-structures v) (set! match:runtime-structures v))

(define match:primitive-vector? vector?)

(set! top-level-macros (append top-level-macros '()))
