;; The built-in libraries as installed: each library's name, version,
;; visibility and number of exports, checked against the table they are
;; generated from; how many names have each binding kind; one label per
;; name; and that every primitive a library exports lives at a bound global
;; or builtin. The only names listed as unbound are those the parts of the
;; image still to come define.
(import (rnrs) (kelp))

(define (show . xs) (for-each display xs) (newline))
(define (lm name) (symbol-value name))

(define installed (reverse ((lm 'installed-libraries) #t)))
(define table (symbol-value 'builtin/libraries))
(define kinds (symbol-value 'builtin/kind-names))
(define locations (symbol-value 'builtin/locations))
(define builtins (symbol-value '*free-vars-decl*))

(define (library named) (find (lambda (lib) (equal? ((lm 'library-name) lib) named)) installed))
(define (exports lib) (map car ((lm 'library-subst) lib)))
(define (label-of name lib) (cdr (assq name ((lm 'library-subst) lib))))

(for-each (lambda (lib)
            (show ((lm 'library-name) lib) " " ((lm 'library-version) lib)
                  (if ((lm 'library-visible?) lib) " visible " " hidden ")
                  (length ((lm 'library-subst) lib)) " exports, "
                  (length ((lm 'library-env) lib)) " bindings"))
          installed)
(show "visible: " (length ((lm 'installed-libraries))) ", all: " (length installed))

;; The installed export lists are those of the table, in the same order.
(for-each (lambda (entry)
            (let ((lib (library (cadr entry))))
              (unless (and lib (equal? ((lm 'library-subst) lib) (list-ref entry 4)))
                (show "differs from the table: " (cadr entry)))))
          table)

(for-each (lambda (k) (show (car k) ": " (length (cdr k)))) kinds)
(show "primitives located in this image: " (length locations))

;; A name exported by several libraries has one label, bound once.
(show "one label for car: "
      (eq? (label-of 'car (library '(rnrs base))) (label-of 'car (library '(kelp system)))) " "
      ((lm 'imported-label->binding) (label-of 'car (library '(rnrs))))
      " " ((lm 'imported-label->binding) (label-of '&message (library '(rnrs conditions)))))
(show "regexp? in (rnrs), (kelp interaction): "
      (and (memq 'regexp? (exports (library '(rnrs)))) #t) " "
      (and (memq 'regexp? (exports (library '(kelp interaction)))) #t))

(define (bound? s)
  (or (memq s builtins)
      (call/cc (lambda (k) (with-exception-handler (lambda (c) (k #f)) (lambda () (symbol-value s) #t))))))
(show "unbound primitives:")
(for-each (lambda (name)
            (let ((at (cond ((assq name locations) => cdr) (else name))))
              (unless (bound? at) (show "  " name " at " at))))
          (cdr (assq 'core-prim kinds)))
