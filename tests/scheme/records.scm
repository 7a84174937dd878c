;; Records through the procedural layer: type descriptors, constructor
;; descriptors with and without protocols, inheritance, accessors, mutators,
;; predicates and the inspection procedures.
(define (show x) (write x) (newline))
(define point-rtd
  (make-record-type-descriptor 'point #f #f #f #f '#((mutable x) (immutable y))))
(define point-rcd (make-record-constructor-descriptor point-rtd #f #f))
(define make-point (record-constructor point-rcd))
(define point? (record-predicate point-rtd))
(define point-x (record-accessor point-rtd 0))
(define point-y (record-accessor point-rtd 1))
(define set-point-x! (record-mutator point-rtd 0))
(define p1 (make-point 1 2))
(show (list (point? p1) (point? 5) (point? (vector 1 2)) (point-x p1) (point-y p1)))
(set-point-x! p1 10)
(show (point-x p1))
(show (record? p1))
(show (eq? (record-rtd p1) point-rtd))
(show (record-type-name point-rtd))
(show (record-type-field-names point-rtd))
(show (list (record-field-mutable? point-rtd 0) (record-field-mutable? point-rtd 1)))
(show (list (record-type-parent point-rtd) (record-type-sealed? point-rtd)
            (record-type-opaque? point-rtd) (record-type-generative? point-rtd)))
(show (record-type-descriptor? point-rtd))
;; a child type adds a field; parent accessors work on children
(define point3-rtd
  (make-record-type-descriptor 'point3 point-rtd #f #f #f '#((mutable z))))
(define point3-rcd (make-record-constructor-descriptor point3-rtd point-rcd #f))
(define make-point3 (record-constructor point3-rcd))
(define point3-z (record-accessor point3-rtd 0))
(define p3 (make-point3 1 2 3))
(show (list (point? p3) ((record-predicate point3-rtd) p3) ((record-predicate point3-rtd) p1)))
(show (list (point-x p3) (point-y p3) (point3-z p3)))
(show (eq? (record-type-parent point3-rtd) point-rtd))
(show (record-type-field-names point3-rtd))
;; a protocol computes the field values
(define circle-rtd (make-record-type-descriptor 'circle #f #f #f #f '#((immutable r) (immutable area))))
(define circle-rcd
  (make-record-constructor-descriptor circle-rtd #f
    (lambda (new) (lambda (r) (new r (* 3 r r))))))
(define make-circle (record-constructor circle-rcd))
(define c (make-circle 2))
(show (list ((record-accessor circle-rtd 0) c) ((record-accessor circle-rtd 1) c)))
;; a child protocol calls the parent's protocol through its constructor
(define ring-rtd (make-record-type-descriptor 'ring circle-rtd #f #f #f '#((immutable inner))))
(define ring-rcd
  (make-record-constructor-descriptor ring-rtd circle-rcd
    (lambda (parent-new) (lambda (r inner) ((parent-new r) inner)))))
(define ring ((record-constructor ring-rcd) 5 1))
(show (list ((record-accessor circle-rtd 1) ring) ((record-accessor ring-rtd 0) ring)))
;; sealed and opaque types, a nongenerative type with a uid
(define sealed-rtd (make-record-type-descriptor 'sealed #f #f #t #t '#()))
(show (list (record-type-sealed? sealed-rtd) (record-type-opaque? sealed-rtd)))
(define uid-rtd (make-record-type-descriptor 'thing #f 'thing-uid-1 #f #f '#((immutable a))))
(show (list (record-type-uid uid-rtd) (record-type-generative? uid-rtd)))
(show (eq? uid-rtd (make-record-type-descriptor 'thing #f 'thing-uid-1 #f #f '#((immutable a)))))
;; records are distinct objects, compared by identity
(show (list (eqv? (make-point 1 2) (make-point 1 2)) (eq? p1 p1)))
;; errors: a wrong record type for an accessor, a mutator of an immutable field
(define (fails? thunk)
  (call/cc (lambda (k) (with-exception-handler (lambda (e) (k #t)) (lambda () (thunk) #f)))))
(show (fails? (lambda () (point-x c))))
(show (fails? (lambda () (record-mutator point-rtd 1))))
(show (fails? (lambda () (make-record-type-descriptor 'sub sealed-rtd #f #f #f '#()))))
;; a child without a protocol may not skip its parent's protocol
(show (fails? (lambda () (make-record-constructor-descriptor ring-rtd circle-rcd #f))))
(show (fails? (lambda () (make-record-constructor-descriptor point3-rtd point-rcd #f))))
