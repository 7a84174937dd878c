;; The built-in libraries' table: each library's name, version, visibility
;; and number of exports; how many names have each binding kind; and that
;; every primitive a library exports lives at a bound global or builtin.
;; The only names listed as unbound are those the parts of the image still
;; to come define.
(import (rnrs) (kelp))

(define (show . xs) (for-each display xs) (newline))

(define libraries (symbol-value 'builtin/libraries))
(define kinds (symbol-value 'builtin/kind-names))
(define locations (symbol-value 'builtin/locations))
(define builtins (symbol-value '*free-vars-decl*))

(for-each (lambda (lib)
            (show (cadr lib) " " (caddr lib) (if (cadddr lib) " visible " " hidden ")
                  (length (list-ref lib 4)) " exports, " (length (list-ref lib 5)) " bindings"))
          libraries)
(for-each (lambda (k) (show (car k) ": " (length (cdr k)))) kinds)
(show "primitives located in this image: " (length locations))

;; A name exported by two libraries has one label.
(define (label-of name lib) (cdr (assq name (list-ref lib 4))))
(define (library named) (find (lambda (lib) (equal? (cadr lib) named)) libraries))
(show "one label for car: "
      (eq? (label-of 'car (library '(rnrs base))) (label-of 'car (library '(kelp system-bindings)))))
(show "regexp? in (rnrs), (kelp interaction): "
      (and (assq 'regexp? (list-ref (library '(rnrs)) 4)) #t) " "
      (and (assq 'regexp? (list-ref (library '(kelp interaction)) 4)) #t))

(define (bound? s)
  (or (memq s builtins)
      (call/cc (lambda (k) (with-exception-handler (lambda (c) (k #f)) (lambda () (symbol-value s) #t))))))
(show "unbound primitives:")
(for-each (lambda (name)
            (let ((at (cond ((assq name locations) => cdr) (else name))))
              (unless (bound? at) (show "  " name " at " at))))
          (cdr (assq 'core-prim kinds)))
