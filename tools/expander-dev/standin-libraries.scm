;; Development stand-in for the built-in libraries: one set of bindings
;; (every core form, macro, special form and primitive the expander knows)
;; exported under the names the expander and the tests import.

(define standin/core-macros
  '(and case-lambda foreign-call if lambda letrec letrec* or quote record-constructor-descriptor
    record-type-descriptor syntax syntax-case type-descriptor))

(define standin/special-forms
  '(define define-syntax begin set! let-syntax letrec-syntax module import library export))

(define (standin/install-built-ins)
  (let* ((macros (vector->list (hashtable-keys expand/transformers)))
         (entries (append (map (lambda (n) (list n 'core-macro n)) standin/core-macros)
                          (map (lambda (n) (list n n)) standin/special-forms)
                          (map (lambda (n) (list n 'macro n)) macros)
                          (map (lambda (n) (list n 'core-prim n))
                               (filter (lambda (n) (not (or (memq n standin/core-macros)
                                                            (memq n standin/special-forms)
                                                            (memq n macros))))
                                       standin/core-prim-names))))
         (labels (map (lambda (e) (gensym 'standin)) entries))
         (subst (map (lambda (e l) (cons (car e) l)) entries labels))
         (env (map (lambda (e l) (cons l (cons (cadr e) (if (null? (cddr e)) #f (caddr e)))))
                   entries labels)))
    (install-library 'standin-system '(kelp system) '() '() '() '() subst env values values #f #f #f #f)
    (for-each (lambda (name)
                (install-library (gensym 'standin) name '(6) '() '() '() subst '() values values #f #f #t #f))
              '((rnrs) (rnrs r5rs) (rnrs base) (rnrs syntax-case) (rnrs lists) (rnrs io simple) (rnrs eval)
                (rnrs control) (rnrs exceptions) (rnrs conditions) (rnrs records syntactic)
                (rnrs records procedural) (rnrs hashtables) (rnrs mutable-pairs)))
    (install-library 'standin-interaction '(kelp interaction) '() '() '() '() subst '() values values
                     #f #f #t #f)))

(standin/install-built-ins)
