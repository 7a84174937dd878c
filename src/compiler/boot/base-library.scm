;; The base library of the compiler image: the R6RS procedures and the
;; system's own vocabulary that are compiled Scheme rather than builtins,
;; and the continuation, dynamic-extent, parameter and exception machinery
;; that error reporting rests on.
;;
;; Written in the language the compiler's first pass accepts (no syntax-case,
;; no define-record-type). Builtin names are never redefined here: every
;; reference to a builtin compiles to its free-variable slot.

;;; ------------------------------------------------------------------------
;;; Pair accessors

(define (not x) (if x #f #t))

(define (caar x) (car (car x)))
(define (cadr x) (car (cdr x)))
(define (cdar x) (cdr (car x)))
(define (cddr x) (cdr (cdr x)))
(define (caaar x) (car (caar x)))
(define (caadr x) (car (cadr x)))
(define (cadar x) (car (cdar x)))
(define (caddr x) (car (cddr x)))
(define (cdaar x) (cdr (caar x)))
(define (cdadr x) (cdr (cadr x)))
(define (cddar x) (cdr (cdar x)))
(define (cdddr x) (cdr (cddr x)))
(define (caaaar x) (car (caaar x)))
(define (caaadr x) (car (caadr x)))
(define (caadar x) (car (cadar x)))
(define (caaddr x) (car (caddr x)))
(define (cadaar x) (car (cdaar x)))
(define (cadadr x) (car (cdadr x)))
(define (caddar x) (car (cddar x)))
(define (cadddr x) (car (cdddr x)))
(define (cdaaar x) (cdr (caaar x)))
(define (cdaadr x) (cdr (caadr x)))
(define (cdadar x) (cdr (cadar x)))
(define (cdaddr x) (cdr (caddr x)))
(define (cddaar x) (cdr (cdaar x)))
(define (cddadr x) (cdr (cdadr x)))
(define (cdddar x) (cdr (cddar x)))
(define (cddddr x) (cdr (cdddr x)))
(define (caaaaar x) (car (caaaar x)))
(define (caaaadr x) (car (caaadr x)))
(define (caaadar x) (car (caadar x)))
(define (caaaddr x) (car (caaddr x)))
(define (caadaar x) (car (cadaar x)))
(define (caadadr x) (car (cadadr x)))
(define (caaddar x) (car (caddar x)))
(define (caadddr x) (car (cadddr x)))
(define (cadaaar x) (car (cdaaar x)))
(define (cadaadr x) (car (cdaadr x)))
(define (cadadar x) (car (cdadar x)))
(define (cadaddr x) (car (cdaddr x)))
(define (caddaar x) (car (cddaar x)))
(define (caddadr x) (car (cddadr x)))
(define (cadddar x) (car (cdddar x)))
(define (caddddr x) (car (cddddr x)))
(define (cdaaaar x) (cdr (caaaar x)))
(define (cdaaadr x) (cdr (caaadr x)))
(define (cdaadar x) (cdr (caadar x)))
(define (cdaaddr x) (cdr (caaddr x)))
(define (cdadaar x) (cdr (cadaar x)))
(define (cdadadr x) (cdr (cadadr x)))
(define (cdaddar x) (cdr (caddar x)))
(define (cdadddr x) (cdr (cadddr x)))
(define (cddaaar x) (cdr (cdaaar x)))
(define (cddaadr x) (cdr (cdaadr x)))
(define (cddadar x) (cdr (cdadar x)))
(define (cddaddr x) (cdr (cdaddr x)))
(define (cdddaar x) (cdr (cddaar x)))
(define (cdddadr x) (cdr (cddadr x)))
(define (cddddar x) (cdr (cdddar x)))
(define (cdddddr x) (cdr (cddddr x)))

;;; ------------------------------------------------------------------------
;;; Procedures the compiler inlines
;;
;; A call with one of these names at its head compiles to an instruction;
;; as values (passed to map, reached by R6RS programs) they are these
;; globals, whose bodies are that instruction.

(define (vector-ref v k) (vector-ref v k))
(define (vector-set! v k x) (vector-set! v k x))
(define (vector-length v) (vector-length v))

(define (make-vector n . fill)
  (cond ((null? fill) (make-vector n))
        ((null? (cdr fill)) (make-vector n (car fill)))
        (else (assertion-violation 'make-vector
                                   (format "wrong number of arguments (required between ~d and ~d, got ~d)"
                                           1 2 (+ 1 (length fill)))
                                   (cons n fill)))))

;;; ------------------------------------------------------------------------
;;; Lists and iteration

(define (zero? n) (= n 0))
(define (positive? n) (> n 0))
(define (negative? n) (< n 0))
(define (list . xs) xs)

;; Pass 1 turns the call into a receive of the producer's values and an
;; apply of the consumer, which the VM makes as a tail call.
(define (call-with-values producer consumer) (call-with-values producer consumer))

(define (null*? lists)
  (cond ((null? lists) #f)
        ((null? (car lists)) #t)
        (else (null*? (cdr lists)))))

;; How one step of a walk over several lists stands: every list has ended,
;; every one goes on, or they ended unevenly or in an improper tail.
(define (lists-state lists)
  (let loop ((ls lists) (ended #f) (more #f))
    (cond ((null? ls) (cond ((and ended more) 'uneven) (more 'more) (else 'end)))
          ((null? (car ls)) (loop (cdr ls) #t more))
          ((pair? (car ls)) (loop (cdr ls) ended #t))
          (else 'improper))))

(define (lists-failure who state lists)
  (assertion-violation who
                       (if (eq? state 'improper)
                           "proper list required"
                           "the lists all should have the same length")
                       lists))

;; The lists of a procedure that walks them all: proper and of one length.
(define (list-lengths-checked who lists)
  (if (null? (cdr lists))
      (unless (list? (car lists)) (lists-failure who 'improper lists))  ; no lengths to compare
      (let loop ((ls lists) (n #f))
        (cond ((null? ls) n)
              ((not (list? (car ls))) (lists-failure who 'improper lists))
              ((and n (not (= n (length (car ls))))) (lists-failure who 'uneven lists))
              (else (loop (cdr ls) (length (car ls))))))))

(define (map1 f l)
  (let loop ((l l) (acc '()))
    (if (pair? l)
        (loop (cdr l) (cons (f (car l)) acc))
        (reverse acc))))

;; Two lists of one length and a procedure.
(define (map2 f a b)
  (let loop ((a a) (b b) (acc '()))
    (if (pair? a)
        (loop (cdr a) (cdr b) (cons (f (car a) (car b)) acc))
        (reverse acc))))

;; Two lists and a procedure, as common as one list, call f directly: no
;; argument list per element (apply reports what is not a procedure).
(define (map f l . ls)
  (list-lengths-checked 'map (cons l ls))
  (cond ((null? ls) (map1 f l))
        ((and (null? (cdr ls)) (procedure? f)) (map2 f l (car ls)))
        (else
         (let loop ((lists (cons l ls)) (acc '()))
           (if (null*? lists)
               (reverse acc)
               (loop (map1 cdr lists) (cons (apply f (map1 car lists)) acc)))))))

(define (for-each-1 f l)
  (let loop ((l l))
    (when (pair? l)
      (f (car l))
      (loop (cdr l)))))

(define (for-each f l . ls)
  (list-lengths-checked 'for-each (cons l ls))
  (cond ((null? ls) (for-each-1 f l))
        ((and (null? (cdr ls)) (procedure? f))
         (let loop ((a l) (b (car ls)))
           (when (pair? a)
             (f (car a) (car b))
             (loop (cdr a) (cdr b)))))
        (else
         (let loop ((lists (cons l ls)))
           (unless (null*? lists)
             (apply f (map1 car lists))
             (loop (map1 cdr lists)))))))

(define (list->string chars)
  (let ((s (make-string (length chars))))
    (let loop ((i 0) (cs chars))
      (if (pair? cs)
          (begin (string-set! s i (car cs)) (loop (+ i 1) (cdr cs)))
          s))))

;; The vectors or strings of a procedure that walks them all: of the kind
;; and of one length, which is the answer.
(define (lengths-checked who kind? length-of kind seqs)
  (let loop ((ss seqs) (n #f))
    (cond ((null? ss) n)
          ((not (kind? (car ss)))
           (assertion-violation who (format "~a required, but got ~a" kind (car ss)) (car ss)))
          ((and n (not (= n (length-of (car ss)))))
           (assertion-violation who (format "the ~as all should have the same length" kind) seqs))
          (else (loop (cdr ss) (length-of (car ss)))))))

;; One or two sequences and a procedure, the usual cases, call f directly:
;; no argument list per element (apply reports what is not a procedure).
(define (vector-for-each f v . vs)
  (let ((n (lengths-checked 'vector-for-each vector? vector-length "vector" (cons v vs))))
    (cond ((and (null? vs) (procedure? f))
           (let loop ((i 0))
             (when (< i n)
               (f (vector-ref v i))
               (loop (+ i 1)))))
          ((and (pair? vs) (null? (cdr vs)) (procedure? f))
           (let ((w (car vs)))
             (let loop ((i 0))
               (when (< i n)
                 (f (vector-ref v i) (vector-ref w i))
                 (loop (+ i 1))))))
          (else
           (let loop ((i 0))
             (when (< i n)
               (apply f (vector-ref v i) (map1 (lambda (x) (vector-ref x i)) vs))
               (loop (+ i 1))))))))

(define (vector-map f v . vs)
  (let* ((n (lengths-checked 'vector-map vector? vector-length "vector" (cons v vs))) (result (make-vector n)))
    (cond ((and (null? vs) (procedure? f))
           (let loop ((i 0))
             (if (< i n)
                 (begin
                   (vector-set! result i (f (vector-ref v i)))
                   (loop (+ i 1)))
                 result)))
          ((and (pair? vs) (null? (cdr vs)) (procedure? f))
           (let ((w (car vs)))
             (let loop ((i 0))
               (if (< i n)
                   (begin
                     (vector-set! result i (f (vector-ref v i) (vector-ref w i)))
                     (loop (+ i 1)))
                   result))))
          (else
           (let loop ((i 0))
             (if (< i n)
                 (begin
                   (vector-set! result i (apply f (vector-ref v i) (map1 (lambda (x) (vector-ref x i)) vs)))
                   (loop (+ i 1)))
                 result))))))

(define (foldl1 f seed l)
  (let loop ((acc seed) (l l))
    (if (pair? l) (loop (f acc (car l)) (cdr l)) acc)))

(define (foldl f seed l . ls)
  (if (null? ls)
      (begin (check-not-circular 'foldl l) (foldl1 f seed l))
      (let loop ((acc seed) (lists (cons l ls)))
        (if (null*? lists)
            acc
            (loop (apply f acc (map1 car lists)) (map1 cdr lists))))))

(define (foldl2 f seed a b)
  (let loop ((acc seed) (a a) (b b))
    (if (pair? a) (loop (f acc (car a) (car b)) (cdr a) (cdr b)) acc)))

(define (fold-left f seed l . ls)
  (list-lengths-checked 'fold-left (cons l ls))
  (cond ((null? ls) (foldl1 f seed l))
        ((and (null? (cdr ls)) (procedure? f)) (foldl2 f seed l (car ls)))
        (else (apply foldl f seed l ls))))

(define (foldr1 f seed l)
  (let loop ((l (reverse l)) (acc seed))
    (if (pair? l) (loop (cdr l) (f (car l) acc)) acc)))

(define (foldr2 f seed l1 l2)
  (let loop ((a (reverse l1)) (b (reverse l2)) (acc seed))
    (if (and (pair? a) (pair? b)) (loop (cdr a) (cdr b) (f (car a) (car b) acc)) acc)))

(define (foldr f seed l . ls)
  (if (null? ls)
      (foldr1 f seed l)
      (let loop ((lists (map1 reverse (cons l ls))) (acc seed))
        (if (null*? lists)
            acc
            (loop (map1 cdr lists) (apply f (append (map1 car lists) (list acc))))))))

(define (fold-right f seed l . ls)
  (list-lengths-checked 'fold-right (cons l ls))
  (cond ((null? ls) (foldr1 f seed l))
        ((and (null? (cdr ls)) (procedure? f)) (foldr2 f seed l (car ls)))
        (else (apply foldr f seed l ls))))

(define (fold f seed l . ls)
  (if (null? ls)
      (let loop ((acc seed) (l (check-not-circular 'fold l)))
        (if (pair? l) (loop (f (car l) acc) (cdr l)) acc))
      (let loop ((acc seed) (lists (cons l ls)))
        (if (null*? lists)
            acc
            (loop (apply f (append (map1 car lists) (list acc))) (map1 cdr lists))))))

;; A list that comes back on itself would be walked forever. filter,
;; partition and the rem procedures walk all of it anyway, so they test it
;; with list? first. The others look only as far as their answer needs:
;; they walk a budget of pairs plainly; in the rare walks longer than that,
;; the rest of the list is tested with list? and, when that fails (a cycle
;; or an improper tail, which must raise only if the walk gets there), walked
;; keeping a mark moved to where the walk is after 2, 4, 8, ... steps: a
;; walk that comes back to the mark has found a cycle.
(define list-walk-budget 100000)

(define (circular-list-violation who l)
  (assertion-violation who "circular list" l))

;; l, unless walking it by cdrs comes back on itself. The folds that stop
;; quietly at an improper tail walk all of it.
(define (check-not-circular who l)
  (if (or (list? l)
          (let loop ((slow l) (fast l))
            (cond ((not (and (pair? fast) (pair? (cdr fast)))) #t)
                  ((eq? (cdr slow) (cddr fast)) #f)
                  (else (loop (cdr slow) (cddr fast))))))
      l
      (circular-list-violation who l)))

;; The first pair from p on whose element satisfies hit?, or #f.
(define (list-walk-careful who l p hit?)
  (if (list? p)
      (let loop ((p p))
        (cond ((null? p) #f)
              ((hit? (car p)) p)
              (else (loop (cdr p)))))
      (list-walk-marked who l p hit?)))

(define (list-walk-marked who l p hit?)
  (let loop ((p p) (mark p) (i 0) (limit 2))
    (cond ((null? p) #f)
          ((not (pair? p)) (assertion-violation who "proper list required" l))
          ((hit? (car p)) p)
          (else
           (let ((next (cdr p)))
             (cond ((eq? next mark) (circular-list-violation who l))
                   ((= i limit) (loop next next 0 (+ limit limit)))
                   (else (loop next mark (+ i 1) limit))))))))

(define (filter-for who pred l)
  (unless (list? l) (assertion-violation who "proper list required" l))
  (let loop ((l l) (acc '()))
    (cond ((null? l) (reverse acc))
          ((pred (car l)) (loop (cdr l) (cons (car l) acc)))
          (else (loop (cdr l) acc)))))

(define (filter pred l) (filter-for 'filter pred l))
(define (remp pred l) (filter-for 'remp (lambda (x) (not (pred x))) l))
(define (remove x l) (filter-for 'remove (lambda (y) (not (equal? x y))) l))
(define (remv x l) (filter-for 'remv (lambda (y) (not (eqv? x y))) l))
(define (remq x l) (filter-for 'remq (lambda (y) (not (eq? x y))) l))

(define (memp pred l)
  (let loop ((p l) (n list-walk-budget))
    (cond ((null? p) #f)
          ((not (pair? p)) (assertion-violation 'memp "proper list required" l))
          ((pred (car p)) p)
          ((eq? n 0) (list-walk-careful 'memp l (cdr p) pred))
          (else (loop (cdr p) (- n 1))))))

(define (assp pred l)
  (let loop ((p l) (n list-walk-budget))
    (cond ((null? p) #f)
          ((not (pair? p)) (assertion-violation 'assp "proper list required" l))
          ((pred (caar p)) (car p))
          ((eq? n 0)
           (let ((q (list-walk-careful 'assp l (cdr p) (lambda (entry) (pred (car entry))))))
             (and q (car q))))
          (else (loop (cdr p) (- n 1))))))

(define (find pred l)
  (let loop ((p l) (n list-walk-budget))
    (cond ((null? p) #f)
          ((not (pair? p)) (assertion-violation 'find "proper list required" l))
          ((pred (car p)) (car p))
          ((eq? n 0)
           (let ((q (list-walk-careful 'find l (cdr p) pred)))
             (and q (car q))))
          (else (loop (cdr p) (- n 1))))))

(define (generic-assoc who same? x l)
  (let loop ((p l) (n list-walk-budget))
    (cond ((null? p) #f)
          ((not (pair? p)) (assertion-violation who "proper list required" l))
          ((same? x (caar p)) (car p))
          ((eq? n 0)
           (let ((q (list-walk-careful who l (cdr p) (lambda (entry) (same? x (car entry))))))
             (and q (car q))))
          (else (loop (cdr p) (- n 1))))))

(define (assv x l) (generic-assoc 'assv eqv? x l))
(define (assoc x l . maybe-same)
  (generic-assoc 'assoc (if (pair? maybe-same) (car maybe-same) equal?) x l))


;; for-all and exists look at the lists only as far as the answer needs,
;; and call pred on the last elements in tail position.
;; for-all and exists on one list: the plain walk, then the careful one.
(define (for-all pred l . ls)
  (if (null? ls)
      (let loop ((p l) (n list-walk-budget))
        (cond ((null? p) #t)
              ((not (pair? p)) (assertion-violation 'for-all "proper list required" l))
              ((null? (cdr p)) (pred (car p)))
              ((not (pred (car p))) #f)
              ((eq? n 0) (every-careful 'for-all pred l (cdr p) #t))
              (else (loop (cdr p) (- n 1)))))
      (lists-walk 'for-all pred (cons l ls) #t)))

(define (exists pred l . ls)
  (if (null? ls)
      (let loop ((p l) (n list-walk-budget))
        (cond ((null? p) #f)
              ((not (pair? p)) (assertion-violation 'exists "proper list required" l))
              ((null? (cdr p)) (pred (car p)))
              ((pred (car p)) => (lambda (x) x))
              ((eq? n 0) (every-careful 'exists pred l (cdr p) #f))
              (else (loop (cdr p) (- n 1)))))
      (lists-walk 'exists pred (cons l ls) #f)))

;; The walk of for-all (all? #t) or exists (all? #f) from p on, watching
;; for a cycle: it stops at the first answer of pred that is #f (for-all)
;; or true (exists), and calls pred on the last element in tail position.
(define (every-careful who pred l p all?)
  (if (list? p)
      (let loop ((p p))
        (cond ((null? p) all?)
              ((null? (cdr p)) (pred (car p)))
              (else
               (let ((answer (pred (car p))))
                 (if (if all? (not answer) answer) answer (loop (cdr p)))))))
      (every-marked who pred l p all?)))

(define (every-marked who pred l p all?)
  (let loop ((p p) (mark p) (i 0) (limit 2))
    (cond ((null? p) all?)
          ((not (pair? p)) (assertion-violation who "proper list required" l))
          ((null? (cdr p)) (pred (car p)))
          (else
           (let ((answer (pred (car p))) (next (cdr p)))
             (cond ((if all? (not answer) answer) answer)
                   ((eq? next mark) (circular-list-violation who l))
                   ((= i limit) (loop next next 0 (+ limit limit)))
                   (else (loop next mark (+ i 1) limit))))))))

;; The same over several lists, the first of which bounds the walk: the
;; others must end with it.
(define (lists-walk who pred lists all?)
  (let loop ((lists lists) (mark (car lists)) (i 0) (limit 2))
    (let ((state (lists-state lists)))
      (cond ((eq? state 'end) all?)
            ((not (eq? state 'more)) (lists-failure who state lists))
            ((eq? (lists-state (map1 cdr lists)) 'end) (apply pred (map1 car lists)))
            (else
             (let ((answer (apply pred (map1 car lists))) (next (cdar lists)))
               (cond ((if all? (not answer) answer) answer)
                     ((eq? next mark) (circular-list-violation who (car lists)))
                     ((= i limit) (loop (map1 cdr lists) next 0 (+ limit limit)))
                     (else (loop (map1 cdr lists) mark (+ i 1) limit)))))))))

(define (partition pred l)
  (unless (list? l) (assertion-violation 'partition "proper list required" l))
  (let loop ((l l) (in '()) (out '()))
    (cond ((null? l) (values (reverse in) (reverse out)))
          ((pred (car l)) (loop (cdr l) (cons (car l) in) out))
          (else (loop (cdr l) in (cons (car l) out))))))

;;; ------------------------------------------------------------------------
;;; Output and ports

(define (display x . port)
  (if (null? port) (sys-display x) (sys-display x (car port))))

(define (newline . port)
  (sys-display "\n" port 'newline))

(define (print x)
  (display x)
  (newline))

(define (open-string-output-port)
  (let ((port (open-output-string)))
    (values port (lambda () (get-output-string port)))))

(define (open-bytevector-output-port . maybe-transcoder)
  (let ((port (apply sys-open-bytevector-output-port maybe-transcoder)))
    (values port (lambda () (sys-get-bytevector port)))))

(define (call-with-string-output-port proc)
  (let ((port (open-output-string)))
    (proc port)
    (get-output-string port)))

(define (call-with-bytevector-output-port proc . maybe-transcoder)
  (let ((port (apply sys-open-bytevector-output-port maybe-transcoder)))
    (proc port)
    (sys-get-bytevector port)))

(define (call-with-port port proc)
  (receive results (proc port)
    (close-port port)
    (apply values results)))

(define (call-with-output-file path proc)
  (let ((port (open-output-file path)))
    (receive results (proc port)
      (close-port port)
      (apply values results))))

(define (call-with-input-file path proc)
  (let ((port (open-input-file path)))
    (receive results (proc port)
      (close-port port)
      (apply values results))))

(define (with-output-to-file path thunk)
  (let ((port (open-output-file path))
        (saved (current-output-port)))
    (dynamic-wind
     (lambda () (set-current-output-port! port))
     thunk
     (lambda () (set-current-output-port! saved) (close-port port)))))

(define (with-input-from-file path thunk)
  (let ((port (open-input-file path))
        (saved (current-input-port)))
    (dynamic-wind
     (lambda () (set-current-input-port! port))
     thunk
     (lambda () (set-current-input-port! saved) (close-port port)))))

(define (call-with-string-input-port text proc)
  (proc (open-string-input-port text)))

(define (call-with-string-io text proc)
  (let ((in (open-string-input-port text))
        (out (open-output-string)))
    (proc in out)
    (get-output-string out)))

(define (bytevector-for-each bv proc)
  (let ((n (bytevector-length bv)))
    (let loop ((i 0))
      (when (< i n)
        (proc (bytevector-u8-ref bv i))
        (loop (+ i 1))))))

(define (string-fill! s c)
  (unless (string? s) (assertion-violation 'string-fill! (format "string required, but got ~a" s) s))
  (unless (char? c) (assertion-violation 'string-fill! (format "char required, but got ~a" c) c))
  (let ((n (string-length s)))
    (let loop ((i 0))
      (when (< i n)
        (string-set! s i c)
        (loop (+ i 1))))))

;; No port here can tell whether a read would block, so every textual
;; input port answers #t.
(define (char-ready? . port)
  (let ((p (if (pair? port) (car port) (current-input-port))))
    (unless (and (textual-port? p) (input-port? p))
      (assertion-violation 'char-ready? (format "textual input port required, but got ~a" p) p))
    #t))

(define (read-line . port)
  (get-line (if (null? port) (current-input-port) (car port))))

(define (file->string path)
  (call-with-input-file path get-string-all))

(define (file->list path)
  (call-with-input-file path
    (lambda (port)
      (let loop ((acc '()))
        (let ((x (read port)))
          (if (eof-object? x) (reverse acc) (loop (cons x acc))))))))

(define (write-to-file path x)
  (call-with-output-file path (lambda (port) (write x port))))

(define (string->lines s)
  (let ((port (open-string-input-port s)))
    (let loop ((acc '()))
      (let ((line (get-line port)))
        (if (eof-object? line) (reverse acc) (loop (cons line acc)))))))

;;; ------------------------------------------------------------------------
;;; Small utilities

(define (map-with-index f l)
  (let loop ((l l) (i 0) (acc '()))
    (if (pair? l) (loop (cdr l) (+ i 1) (cons (f i (car l)) acc)) (reverse acc))))

(define (symbol-concat . syms)
  (string->symbol (apply string-append (map1 symbol->string syms))))

(define (symbol-append . syms) (apply symbol-concat syms))

(define (macroexpand x)
  (let ((y (macroexpand-1 x)))
    (if (equal? x y) x (macroexpand y))))

(define (assoc-ref alist key . default)
  (let ((x (assoc key alist)))
    (cond (x (cdr x))
          ((pair? default) (car default))
          (else #f))))

(define (split-at l k)
  (let loop ((l l) (k k) (acc '()))
    (if (or (zero? k) (null? l))
        (values (reverse acc) l)
        (loop (cdr l) (- k 1) (cons (car l) acc)))))

(define (take l k)
  (receive (head tail) (split-at l k) head))

(define (list-head l k) (take l k))
(define (first l) (car l))
(define (second l) (cadr l))
(define (third l) (caddr l))
(define (fourth l) (cadddr l))

(define (cons* x . rest)
  (if (null? rest)
      x
      (cons x (apply cons* rest))))

(define (lpad s c n)
  (let ((len (string-length s)))
    (if (>= len n) s (string-append (make-string (- n len) c) s))))

(define (rpad s c n)
  (let ((len (string-length s)))
    (if (>= len n) s (string-append s (make-string (- n len) c)))))

(define (string->list s . range)
  (unless (string? s) (assertion-violation 'string->list (format "string required, but got ~a" s) s))
  (when (and (pair? range) (pair? (cdr range)) (pair? (cddr range)))
    (apply assertion-violation 'string->list
           (format "wrong number of arguments (required between ~d and ~d, got ~d)" 1 3 (+ 1 (length range)))
           s range))
  (let ((start (if (pair? range) (car range) 0))
        (end (if (and (pair? range) (pair? (cdr range))) (cadr range) (string-length s))))
    (unless (and (fixnum? start) (fixnum? end) (<= 0 start end (string-length s)))
      (assertion-violation 'string->list "index out of range" start end))
    (let loop ((i (- end 1)) (acc '()))
      (if (< i start) acc (loop (- i 1) (cons (string-ref s i) acc))))))

(define (suma l) (foldl1 + 0 (check-not-circular 'suma l)))

(define (get-closure-name proc) (%get-closure-name proc))

(define (string-chop s n)
  (let ((len (string-length s)))
    (let loop ((i 0) (acc '()))
      (if (>= i len)
          (reverse acc)
          (loop (+ i n) (cons (substring s i (min len (+ i n))) acc))))))

(define (cleanup-source x) x)
(define (summerize-samples samples) '())
(define (show-profile . args)
  (display "time%        msec      calls   name                              location\n")
  (display "  **   0         **   total\n"))

(define (void . args) (if #f #f))

(define (eval-core x) (eval x '()))

(define (ellipsis-map proc ls . lss)
  (apply map proc ls lss))

(define (uniq l)
  (let loop ((l l) (acc '()))
    (cond ((null? l) (reverse acc))
          ((member (car l) acc) (loop (cdr l) acc))
          (else (loop (cdr l) (cons (car l) acc))))))

(define (alist-cons key value alist) (cons (cons key value) alist))

(define ($map1 f l) (map1 f l))
(define ($map1-with-tail f l)
  (let loop ((l l) (acc '()))
    (cond ((pair? l) (loop (cdr l) (cons (f (car l)) acc)))
          ((null? l) (reverse acc))
          (else (append (reverse acc) (f l))))))
(define ($for-each1-with-rindex f l)
  (let loop ((l l) (i (- (length l) 1)))
    (when (pair? l)
      (f i (car l))
      (loop (cdr l) (- i 1)))))

(define (apply-each-pair f l)
  (map1 (lambda (p) (f (car p) (cdr p))) l))

(define (remove-tail l pred)
  (let loop ((l l) (acc '()))
    (cond ((null? l) (reverse acc))
          ((pred (car l)) (reverse acc))
          (else (loop (cdr l) (cons (car l) acc))))))

(define (hashtable-set-true! table key) (hashtable-set! table key #t))

;;; ------------------------------------------------------------------------
;;; Continuations, dynamic extent and parameters

;; %call/ec is call/cc for a continuation that is only ever invoked while
;; the call that made it is live (guard's way out): it copies no stack.
;; %current-winders and %rewind-to! let guard's handler move to the extent
;; of the guard form and back without leaving the handler's frame.
;; %with-bindings is dynamic-bind's extent: (%with-bindings cells body) runs
;; body with the (parameter . cell) pairs cells in front of the bindings in
;; force.
(define call/cc #f)
(define call-with-current-continuation #f)
(define %call/ec #f)
(define %current-winders #f)
(define %rewind-to! #f)
(define dynamic-wind #f)
(define %with-bindings #f)

;; The values of a body, as a receive with a rest list has them: one is
;; returned as it is, without going through apply.
(define (values-of results)
  (if (and (pair? results) (null? (cdr results))) (car results) (apply values results)))

;; A winder is a (before . after) pair of thunks, or the vector
;; #(cells saved) of a %with-bindings extent: entering it keeps the
;; bindings in force in saved and puts cells in front of them, leaving it
;; puts saved back. So binding parameters makes no closures.
(let ((winders '()))
  (define (enter-winder w)
    (if (vector? w)
        (begin
          (vector-set! w 1 dynamic-env-local)
          (set! dynamic-env-local (append (vector-ref w 0) dynamic-env-local)))
        ((car w))))
  (define (leave-winder w)
    (if (vector? w)
        (set! dynamic-env-local (vector-ref w 1))
        ((cdr w))))
  ;; The common tail of two winder lists: the extent both share. Mostly y
  ;; is a tail of x (an escape outwards), found without counting.
  (define (common-tail x y)
    (let outwards ((t x))
      (cond ((eq? t y) y)
            ((pair? t) (outwards (cdr t)))
            (else
             (let ((lx (length x)) (ly (length y)))
               (let loop ((x (if (> lx ly) (list-tail x (- lx ly)) x))
                          (y (if (> ly lx) (list-tail y (- ly lx)) y)))
                 (if (eq? x y) x (loop (cdr x) (cdr y)))))))))
  ;; Leaves the current extent for `to`: after thunks of the winders being
  ;; left, innermost first, then before thunks of the winders being entered,
  ;; outermost first.
  (define (rewind to)
    (let ((tail (common-tail winders to)))
      (let leave ((ws winders))
        (unless (eq? ws tail)
          (set! winders (cdr ws))
          (leave-winder (car ws))
          (leave (cdr ws))))
      (let enter ((ws to))
        (unless (eq? ws tail)
          (enter (cdr ws))
          (enter-winder (car ws))
          (set! winders ws)))))
  (set! dynamic-wind
        (lambda (before thunk after)
          (before)
          (set! winders (cons (cons before after) winders))
          (receive results (thunk)
            (set! winders (cdr winders))
            (after)
            (values-of results))))
  (set! %with-bindings
        (lambda (cells body)
          (let ((w (vector cells dynamic-env-local)))
            (set! dynamic-env-local (append cells dynamic-env-local))
            (set! winders (cons w winders))
            (receive results (body)
              (set! winders (cdr winders))
              (set! dynamic-env-local (vector-ref w 1))
              (values-of results)))))
  ;; What a VM continuation k is passed on as: on the way it moves the
  ;; winders back to those in force when k was made.
  (define (winding k)
    (let ((saved winders))
      (lambda results
        (unless (eq? saved winders) (rewind saved))
        (apply k results))))
  (set! call/cc (lambda (f) (%call/cc (lambda (k) (f (winding k))))))
  (set! call-with-current-continuation call/cc)
  (set! %call/ec (lambda (f) (%call-with-escape-continuation (lambda (k) (f (winding k))))))
  (set! %current-winders (lambda () winders))
  (set! %rewind-to! (lambda (to) (unless (eq? to winders) (rewind to)))))

;; The innermost bindings made by dynamic-bind, as (parameter . cell) pairs.
(define dynamic-env-local '())
(define (dynamic-env-local-get) dynamic-env-local)
(define (dynamic-env-local-set! env) (set! dynamic-env-local env))

(define (dynamic-lookup parameter default-cell)
  (let ((binding (assq parameter dynamic-env-local)))
    (if binding (cdr binding) default-cell)))

;; (p) reads the cell in force, (p v) stores (converter v) there, and
;; (p v x) answers (converter v) without storing (dynamic-bind uses it).
(define (make-parameter init . maybe-converter)
  (let* ((converter (if (pair? maybe-converter) (car maybe-converter) (lambda (x) x)))
         (cell (list (converter init))))
    (define (parameter . args)
      (cond ((null? args) (car (dynamic-lookup parameter cell)))
            ((null? (cdr args)) (set-car! (dynamic-lookup parameter cell) (converter (car args))))
            (else (converter (car args)))))
    parameter))

;; The cells are made by a plain loop rather than a map over two lists.
(define (dynamic-bind parameters new-values body)
  (%with-bindings (let loop ((ps parameters) (vs new-values))
                    (if (pair? ps)
                        (cons (cons (car ps) (list ((car ps) (car vs) #t))) (loop (cdr ps) (cdr vs)))
                        '()))
                  body))

;;; ------------------------------------------------------------------------
;;; Exceptions and conditions

(define current-exception-handler (make-parameter #f))
(define parent-exception-handler (make-parameter #f))

;; Every guard comes through here. The two parameters convert nothing, so
;; their cells are made here, as dynamic-bind would make them.
(define (with-exception-handler new thunk)
  (unless (procedure? new)
    (assertion-violation 'with-exception-handler (format "procedure required, but got ~a" new) new))
  (unless (procedure? thunk)
    (assertion-violation 'with-exception-handler (format "procedure required, but got ~a" thunk) thunk))
  (let ((parent (current-exception-handler)))
    (%with-bindings (list (cons parent-exception-handler (list parent))
                          (cons current-exception-handler
                                (list (lambda (condition)
                                        (%with-bindings (list (cons current-exception-handler (list parent)))
                                                        (lambda () (new condition)))))))
                    thunk)))


;; The expander image stores its maker of &non-continuable conditions here.
(define create-non-continuable-violation #f)

(define (raise c)
  (let ((handler (current-exception-handler)))
    (cond ((not handler)
           (throw (format "    error in raise: unhandled exception has occurred\n\n~a\n" c)))
          (else
           (handler c)
           (when (parent-exception-handler)
             (if create-non-continuable-violation
                 ((parent-exception-handler) (create-non-continuable-violation c))
                 (display "      create-non-continuable-violation is not set\n" (current-error-port))))
           (throw "     error in raise: returned from non-continuable exception\n")))))

(define (raise-continuable c)
  (let ((handler (current-exception-handler)))
    (if handler
        (handler c)
        (assertion-violation 'raise-continuable "unhandled exception has occurred" c))))

(define (condition-printer c)
  (let ((port (open-output-string)))
    (let loop ((conditions (simple-conditions c)) (i 1))
      (unless (null? conditions)
        (let ((x (car conditions)))
          (if (record? x)
              (let* ((rtd (record-rtd x))
                     (fields (condition-field-values rtd x)))
                (format port "   ~d. ~a" i (record-type-name rtd))
                (cond ((null? fields) (newline port))
                      ((null? (cdr fields)) (format port ": ~s\n" (cdar fields)))
                      (else
                       (display ":\n" port)
                       (for-each-1 (lambda (f) (format port "       ~a: ~s\n" (car f) (cdr f))) fields))))
              (begin (display x port) (newline port))))
        (loop (cdr conditions) (+ i 1))))
    (get-output-string port)))

;; ((field-name . value) ...) of every level of a condition record, root first.
(define (condition-field-values rtd record)
  (let loop ((t rtd) (acc '()))
    (if (not t)
        acc
        (let* ((names (vector->list (record-type-field-names t)))
               (own (map-with-index (lambda (k name) (cons name ((record-accessor t k) record))) names)))
          (loop (record-type-parent t) (append own acc))))))

(define (syntax-error form)
  (error 'syntax-error (format "syntax error: ~a" form)))

(define (errorf form . args)
  (error 'compiler (apply format form args)))

;;; ------------------------------------------------------------------------
;;; Enumerations

(define enum-type-rtd (make-record-type-descriptor 'enum-type #f #f #f #f
                                                   '#((immutable universe) (immutable indexer))))
(define enum-type-rcd (make-record-constructor-descriptor enum-type-rtd #f #f))
(define enum-set-rtd (make-record-type-descriptor 'enum-set #f #f #f #f
                                                  '#((immutable type) (immutable members))))
(define enum-set-rcd (make-record-constructor-descriptor enum-set-rtd #f #f))

(define make-enum-type (record-constructor enum-type-rcd))
(define enum-type-universe (record-accessor enum-type-rtd 0))
(define enum-type-indexer (record-accessor enum-type-rtd 1))
(define make-enum-set (record-constructor enum-set-rcd))
(define enum-set-type (record-accessor enum-set-rtd 0))
(define enum-set-members (record-accessor enum-set-rtd 1))

(define (make-enumeration-type symbols)
  (let ((table (make-eq-hashtable))
        (universe (uniq symbols)))
    (let loop ((ss universe) (i 0))
      (when (pair? ss)
        (hashtable-set! table (car ss) i)
        (loop (cdr ss) (+ i 1))))
    (make-enum-type universe (lambda (s) (hashtable-ref table s #f)))))

(define (enum-sort type symbols)
  (let ((indexer (enum-type-indexer type)))
    (list-sort (lambda (a b) (< (indexer a) (indexer b))) (uniq symbols))))

(define (make-enumeration symbols)
  (unless (and (list? symbols) (for-all symbol? symbols))
    (assertion-violation 'make-enumeration (format "list of symbols required, but got ~s" symbols) symbols))
  (let ((type (make-enumeration-type symbols)))
    (make-enum-set type (enum-type-universe type))))

(define (enum-set-universe set)
  (let ((type (enum-set-type set)))
    (make-enum-set type (enum-type-universe type))))

(define (enum-set-indexer set) (enum-type-indexer (enum-set-type set)))

(define (enum-set-constructor set)
  (let ((type (enum-set-type set)))
    (lambda (symbols)
      (unless (for-all (lambda (s) (memq s (enum-type-universe type))) symbols)
        (assertion-violation 'enum-set-constructor "the symbol list must all belong to the universe." symbols))
      (make-enum-set type (enum-sort type symbols)))))

(define (enum-set->list set) (enum-set-members set))
(define (enum-set-member? symbol set) (if (memq symbol (enum-set-members set)) #t #f))

;; for-all answers its predicate's last value, here a tail of a list: the
;; result is made a boolean so that enum-set=? answers one too.
(define (enum-set-subset? a b)
  (if (and (for-all (lambda (s) (memq s (enum-type-universe (enum-set-type b))))
                    (enum-type-universe (enum-set-type a)))
           (for-all (lambda (s) (memq s (enum-set-members b))) (enum-set-members a)))
      #t
      #f))

(define (enum-set=? a b) (and (enum-set-subset? a b) (enum-set-subset? b a)))

(define (check-same-enum-type who a b)
  (unless (eq? (enum-set-type a) (enum-set-type b))
    (assertion-violation who "enum-set1 and enum-set2 must be enumeration sets that have the same enumeration type." a b)))

(define (enum-set-union a b)
  (check-same-enum-type 'enum-set-union a b)
  (make-enum-set (enum-set-type a) (enum-sort (enum-set-type a) (append (enum-set-members a) (enum-set-members b)))))

(define (enum-set-intersection a b)
  (check-same-enum-type 'enum-set-intersection a b)
  (make-enum-set (enum-set-type a) (filter (lambda (s) (memq s (enum-set-members b))) (enum-set-members a))))

(define (enum-set-difference a b)
  (check-same-enum-type 'enum-set-difference a b)
  (make-enum-set (enum-set-type a) (remp (lambda (s) (memq s (enum-set-members b))) (enum-set-members a))))

(define (enum-set-complement set)
  (let ((type (enum-set-type set)))
    (make-enum-set type (remp (lambda (s) (memq s (enum-set-members set))) (enum-type-universe type)))))

(define (enum-set-projection set target)
  (let ((universe (enum-type-universe (enum-set-type target))))
    (make-enum-set (enum-set-type target)
                   (enum-sort (enum-set-type target) (filter (lambda (s) (memq s universe)) (enum-set-members set))))))

;; Every file-options set has this one type, so sets combine.
(define file-options-type (make-enumeration-type '(no-create no-fail no-truncate)))

(define (make-file-options symbols)
  (make-enum-set file-options-type (enum-sort file-options-type symbols)))

;;; ------------------------------------------------------------------------
;;; Sorting and strings

(define (merge-lists less? a b)
  (cond ((null? a) b)
        ((null? b) a)
        ((less? (car b) (car a)) (cons (car b) (merge-lists less? a (cdr b))))
        (else (cons (car a) (merge-lists less? (cdr a) b)))))

;; A stable top-down merge sort of v[lo, hi), tmp holding a copy of the
;; left run during each merge. The runs are split and merged as a list
;; merge sort splits and merges them, so less? sees the same calls: of an
;; element of the right run with one of the left, the right one taken only
;; when less.
(define (merge-sort-vector! less? v tmp lo hi)
  (let ((n (- hi lo)))
    (when (> n 1)
      (let ((mid (+ lo (quotient n 2))))
        (merge-sort-vector! less? v tmp lo mid)
        (merge-sort-vector! less? v tmp mid hi)
        (let copy ((i lo))
          (when (< i mid)
            (vector-set! tmp i (vector-ref v i))
            (copy (+ i 1))))
        (let merge ((i lo) (j mid) (k lo))
          (cond ((= i mid))  ; what is left of the right run is in place
                ((= j hi)
                 (vector-set! v k (vector-ref tmp i))
                 (merge (+ i 1) j (+ k 1)))
                ((less? (vector-ref v j) (vector-ref tmp i))
                 (vector-set! v k (vector-ref v j))
                 (merge i (+ j 1) (+ k 1)))
                (else
                 (vector-set! v k (vector-ref tmp i))
                 (merge (+ i 1) j (+ k 1)))))))))

;; v sorted in place (the list and vector sorts sort fresh vectors).
(define (merge-sort! less? v)
  (let ((n (vector-length v)))
    (merge-sort-vector! less? v (make-vector n) 0 n)
    v))

;; A sorted copy of the vector v.
(define (sorted-vector-copy less? v) (merge-sort! less? (list->vector (vector->list v))))

(define (list-sort less? l)
  (length l)  ; an improper list is reported as length reports it
  (vector->list (merge-sort! less? (list->vector l))))

(define (vector-sort less? v) (sorted-vector-copy less? v))

;; The vector changes only once the sort is done, so a less? that raises
;; leaves it as it was.
(define (vector-sort! less? v)
  (let ((w (sorted-vector-copy less? v)))
    (let loop ((i 0))
      (when (< i (vector-length w))
        (vector-set! v i (vector-ref w i))
        (loop (+ i 1))))))

;; The arguments are checked first: an empty range would otherwise copy
;; nothing from a non-string and answer "".
(define (substring s start end)
  (unless (string? s) (assertion-violation 'substring (format "string required, but got ~a" s) s))
  (unless (and (fixnum? start) (fixnum? end) (<= 0 start end (string-length s)))
    (assertion-violation 'substring "index out of range" start end))
  (let ((result (make-string (- end start))))
    (let loop ((i start))
      (if (< i end)
          (begin (string-set! result (- i start) (string-ref s i)) (loop (+ i 1)))
          result))))

;; -1, 0 or 1 by code points, then by length. Equal characters are the same
;; immediate word, so eq? (an instruction) settles the common case.
(define (string-compare a b)
  (let ((la (string-length a)) (lb (string-length b)))
    (let loop ((i 0))
      (cond ((= i la) (if (= i lb) 0 -1))
            ((= i lb) 1)
            (else
             (let ((ca (string-ref a i)) (cb (string-ref b i)))
               (cond ((eq? ca cb) (loop (+ i 1)))
                     ((char<? ca cb) -1)
                     (else 1))))))))

(define (string-chain ok? strings)
  (let loop ((s strings))
    (or (null? (cdr s))
        (and (ok? (string-compare (car s) (cadr s))) (loop (cdr s))))))

;; Two arguments, the usual case, make no list and no closure.
(define (string<? a b . rest)
  (if (null? rest) (< (string-compare a b) 0) (string-chain (lambda (c) (< c 0)) (cons a (cons b rest)))))
(define (string>? a b . rest)
  (if (null? rest) (> (string-compare a b) 0) (string-chain (lambda (c) (> c 0)) (cons a (cons b rest)))))
(define (string<=? a b . rest)
  (if (null? rest) (<= (string-compare a b) 0) (string-chain (lambda (c) (<= c 0)) (cons a (cons b rest)))))
(define (string>=? a b . rest)
  (if (null? rest) (>= (string-compare a b) 0) (string-chain (lambda (c) (>= c 0)) (cons a (cons b rest)))))

(define (string-for-each proc s . ss)
  (let ((n (lengths-checked 'string-for-each string? string-length "string" (cons s ss))))
    (if (and (null? ss) (procedure? proc))
        (let loop ((i 0))
          (when (< i n)
            (proc (string-ref s i))
            (loop (+ i 1))))
        (let loop ((i 0))
          (when (< i n)
            (apply proc (string-ref s i) (map1 (lambda (x) (string-ref x i)) ss))
            (loop (+ i 1)))))))

(define (pretty-print x . port)
  (apply write x port)
  (apply newline port))

;;; ------------------------------------------------------------------------
;;; System

(define fasl-write! fasl-write)
(define fasl-read! fasl-read)
(define eval-compiled! eval-compiled)

(define (file-newer? a b)
  (> (stat-mtime a) (stat-mtime b)))

(define (%spawn command args . io)
  (let ((io-list (if (pair? io) (car io) (list #f #f #f))))
    (unless (= (length io-list) 3)
      (assertion-violation '%spawn "io-list list length should be 3" io-list))
    (unless (for-all (lambda (p) (or (not p) (binary-port? p))) io-list)
      (assertion-violation '%spawn "list of binary port or #f required" io-list))
    (let ((pid (%fork)))
      (if (= pid 0)
          (%exec command args (car io-list) (cadr io-list) (caddr io-list))
          pid))))

(define (expand-path path) path)
(define (p . args) (for-each-1 (lambda (x) (write x) (newline)) args) (if (pair? args) (car (reverse args))))
(define (pp x) (pretty-print x))
(define (df . args) (apply format #t args))
(define (dd x) (display x))

(define (command-line) (cons "kelp" *command-line-args*))
(define (get-command-line) (command-line))

;;; ------------------------------------------------------------------------
;;; Arithmetic, bytevectors, promises and hashtables

(define (fxdiv-and-mod x y) (values (fxdiv x y) (fxmod x y)))
(define (fxdiv0-and-mod0 x y) (values (fxdiv0 x y) (fxmod0 x y)))

(define (check-fixnums who . xs)
  (for-each-1 (lambda (x) (unless (fixnum? x) (assertion-violation who (format "fixnum required, but got ~a" x) x))) xs))

(define (fx-carry s) (values (mod0 s 1073741824) (div0 s 1073741824)))

(define (fx+/carry a b c)
  (check-fixnums 'fx+/carry a b c)
  (fx-carry (+ a b c)))

(define (fx-/carry a b c)
  (check-fixnums 'fx-/carry a b c)
  (fx-carry (- a b c)))

(define (fx*/carry a b c)
  (check-fixnums 'fx*/carry a b c)
  (fx-carry (+ (* a b) c)))

(define (fldiv-and-mod x y) (values (fldiv x y) (flmod x y)))
(define (fldiv0-and-mod0 x y) (values (fldiv0 x y) (flmod0 x y)))

(define (bitwise-if mask a b) (bitwise-ior (bitwise-and mask a) (bitwise-and (bitwise-not mask) b)))
(define (check-bit-index who k)
  (unless (and (integer? k) (exact? k) (>= k 0))
    (assertion-violation who (format "non-negative exact integer required, but got ~a" k) k)))

;; A field from start (inclusive) to end (exclusive).
(define (check-bit-field who n start end)
  (unless (and (integer? n) (exact? n))
    (assertion-violation who (format "exact integer required, but got ~a" n) n))
  (check-bit-index who start)
  (check-bit-index who end)
  (unless (<= start end)
    (assertion-violation who (format "start ~a is after end ~a" start end) start end)))

;; The bit of n at index k: a shift by any count leaves at least the sign.
(define (bitwise-bit-set? n k)
  (check-bit-index 'bitwise-bit-set? k)
  (odd? (bitwise-arithmetic-shift-right n k)))
(define (bitwise-copy-bit n k bit)
  (check-bit-index 'bitwise-copy-bit k)
  (unless (memv bit '(0 1))
    (assertion-violation 'bitwise-copy-bit (format "0 or 1 required, but got ~a" bit) bit))
  (bitwise-if (bitwise-arithmetic-shift-left 1 k) (bitwise-arithmetic-shift-left bit k) n))
(define (bitwise-bit-field n start end)
  (check-bit-field 'bitwise-bit-field n start end)
  (bitwise-and (bitwise-arithmetic-shift-right n start)
               (- (bitwise-arithmetic-shift-left 1 (- end start)) 1)))
(define (bitwise-copy-bit-field to start end from)
  (check-bit-field 'bitwise-copy-bit-field to start end)
  (let ((mask (bitwise-arithmetic-shift-left (- (bitwise-arithmetic-shift-left 1 (- end start)) 1) start)))
    (bitwise-if mask (bitwise-arithmetic-shift-left from start) to)))
(define (bitwise-rotate-bit-field n start end count)
  (check-bit-field 'bitwise-rotate-bit-field n start end)
  (check-bit-index 'bitwise-rotate-bit-field count)
  (let ((width (- end start)))
    (if (= width 0)
        n
        (let* ((count (mod count width))
               (field (bitwise-bit-field n start end))
               (rotated (bitwise-ior (bitwise-arithmetic-shift-left field count)
                                     (bitwise-arithmetic-shift-right field (- width count)))))
          (bitwise-copy-bit-field n start end rotated)))))
;; The field's binary digits read backwards, followed by the zeros that
;; stood in front of its highest one: time in proportion to the numbers'
;; lengths (swapping bit by bit took the field's width times as long).
(define (bitwise-reverse-bit-field n start end)
  (check-bit-field 'bitwise-reverse-bit-field n start end)
  (let ((width (- end start)))
    (if (< width 2)
        n
        (let* ((digits (number->string (bitwise-bit-field n start end) 2))
               (reversed (string->number (list->string (reverse (string->list digits))) 2)))
          (bitwise-copy-bit-field n start end
                                  (bitwise-arithmetic-shift-left reversed (- width (string-length digits))))))))

(define (check-endianness who e)
  (unless (memq e '(big little))
    (assertion-violation who (format "expected endianness, but got ~a, as argument 3" e) e)))

(define (bytevector-uint-ref bv k endianness size)
  (check-endianness 'bytevector-uint-ref endianness)
  (check-element-size 'bytevector-uint-ref size 4)
  (check-element-range 'bytevector-uint-ref bv k size)
  (let loop ((i 0) (acc 0))
    (if (= i size)
        acc
        (let ((byte (bytevector-u8-ref bv (if (eq? endianness 'big) (+ k i) (+ k (- size i 1))))))
          (loop (+ i 1) (+ (* acc 256) byte))))))

(define (bytevector-sint-ref bv k endianness size)
  (check-endianness 'bytevector-sint-ref endianness)
  (check-element-size 'bytevector-sint-ref size 4)
  (check-element-range 'bytevector-sint-ref bv k size)
  (let ((u (bytevector-uint-ref bv k endianness size))
        (limit (expt 2 (- (* 8 size) 1))))
    (if (>= u limit) (- u (* 2 limit)) u)))

(define (bytevector-uint-set! bv k n endianness size)
  (check-endianness 'bytevector-uint-set! endianness)
  (check-element-size 'bytevector-uint-set! size 5)
  (check-element-range 'bytevector-uint-set! bv k size)
  (unless (and (>= n 0) (< n (expt 2 (* 8 size))))
    (assertion-violation 'bytevector-uint-set! (format "value out of range, ~s as argument 3" n) n))
  (let loop ((i 0) (n n))
    (when (< i size)
      (bytevector-u8-set! bv (if (eq? endianness 'big) (+ k (- size i 1)) (+ k i)) (mod n 256))
      (loop (+ i 1) (div n 256)))))

(define (bytevector-sint-set! bv k n endianness size)
  (check-endianness 'bytevector-sint-set! endianness)
  (check-element-size 'bytevector-sint-set! size 5)
  (check-element-range 'bytevector-sint-set! bv k size)
  (let ((limit (expt 2 (- (* 8 size) 1))))
    (unless (and (>= n (- limit)) (< n limit))
      (assertion-violation 'bytevector-sint-set! (format "value out of range, ~s as argument 3" n) n))
    (bytevector-uint-set! bv k (if (< n 0) (+ n (* 2 limit)) n) endianness size)))

(define (check-element-size who size position)
  (unless (and (fixnum? size) (> size 0))
    (assertion-violation who (format "expected appropriate element size as argument ~a, but got ~a" position size) size)))

;; The whole element must lie inside the bytevector: checked before the first
;; byte is touched, so a failing store changes nothing and the error names
;; the procedure called. Other argument faults are left to the byte access.
(define (check-element-range who bv k size)
  (when (and (bytevector? bv) (fixnum? k)
             (or (< k 0) (> (+ k size) (bytevector-length bv))))
    (assertion-violation who "index out of range" k)))

;; The bytevector must hold a whole number of elements.
(define (check-list-element-size who bv size)
  (check-element-size who size 3)
  (unless (= 0 (remainder (bytevector-length bv) size))
    (assertion-violation who (format "expected appropriate element size as argument 3, but got ~a" size) size)))

(define (bytevector->uint-list bv endianness size)
  (check-list-element-size 'bytevector->uint-list bv size)
  (let loop ((i (- (bytevector-length bv) size)) (acc '()))
    (if (< i 0) acc (loop (- i size) (cons (bytevector-uint-ref bv i endianness size) acc)))))

(define (bytevector->sint-list bv endianness size)
  (check-list-element-size 'bytevector->sint-list bv size)
  (let loop ((i (- (bytevector-length bv) size)) (acc '()))
    (if (< i 0) acc (loop (- i size) (cons (bytevector-sint-ref bv i endianness size) acc)))))

(define (uint-list->bytevector l endianness size)
  (check-element-size 'uint-list->bytevector size 3)
  (let ((bv (make-bytevector (* size (length l)))))
    (let loop ((l l) (i 0))
      (if (null? l) bv (begin (bytevector-uint-set! bv i (car l) endianness size) (loop (cdr l) (+ i size)))))))

(define (sint-list->bytevector l endianness size)
  (check-element-size 'sint-list->bytevector size 3)
  (let ((bv (make-bytevector (* size (length l)))))
    (let loop ((l l) (i 0))
      (if (null? l) bv (begin (bytevector-sint-set! bv i (car l) endianness size) (loop (cdr l) (+ i size)))))))

;; The root of the top half of n's bits, shifted back, is within 2^k of the
;; root of n; one Newton step from there lands on it or one above. So the
;; work is a few multiplications and divisions at each halving of the
;; size, dominated by the largest.
(define (exact-integer-sqrt n)
  (unless (and (integer? n) (exact? n) (>= n 0))
    (assertion-violation 'exact-integer-sqrt "exact integer number required" n))
  (let ((s (integer-root n)))
    (values s (- n (* s s)))))

(define (integer-root n)
  (if (< n 4503599627370496)            ; 2^52: the flonum root is within one
      (let loop ((s (exact (floor (sqrt (inexact n))))))
        (cond ((> (* s s) n) (loop (- s 1)))
              ((<= (* (+ s 1) (+ s 1)) n) (loop (+ s 1)))
              (else s)))
      (let* ((k (- (quotient (bitwise-length n) 4) 1))
             (x (bitwise-arithmetic-shift-left
                 (+ (integer-root (bitwise-arithmetic-shift-right n (* 2 k))) 1) k))
             (y (quotient (+ x (quotient n x)) 2)))
        (if (> (* y y) n) (- y 1) y))))

(define (mod x y) (- x (* (div x y) y)))
(define (div-and-mod x y) (let ((d (div x y))) (values d (- x (* d y)))))
(define (mod0 x y) (- x (* (div0 x y) y)))
(define (div0-and-mod0 x y) (let ((d (div0 x y))) (values d (- x (* d y)))))

(define (rationalize x y)
  (unless (real? x) (assertion-violation 'rationalize (format "expected real, but got ~s as argument 1" x) x))
  (unless (real? y) (assertion-violation 'rationalize (format "expected real, but got ~s as argument 2" y) y))
  (define (simplest lo hi)
    (cond ((= lo hi) lo)
          ((positive? lo) (simplest-positive lo hi))
          ((negative? hi) (- (simplest-positive (- hi) (- lo))))
          (else (if (and (exact? lo) (exact? hi)) 0 0.0))))
  (define (simplest-positive lo hi)
    (let ((fl (floor lo)))
      (cond ((= fl lo) fl)
            ((< fl (floor hi)) (+ fl 1))
            (else (+ fl (/ 1 (simplest-positive (/ 1 (- hi fl)) (/ 1 (- lo fl)))))))))
  (let ((lo (- x (abs y))) (hi (+ x (abs y))))
    (if (or (nan? lo) (nan? hi))
        +nan.0
        (simplest lo hi))))

(define (check-integers who xs)
  (for-each-1 (lambda (x) (unless (integer-valued? x) (assertion-violation who "integer valued numbers required" xs))) xs))

(define (gcd2 a b)
  (if (= b 0) (abs a) (gcd2 b (remainder a b))))
(define (gcd . ns)
  (check-integers 'gcd ns)
  (foldl1 gcd2 0 ns))
(define (lcm2 a b)
  (if (or (= a 0) (= b 0)) 0 (abs (quotient (* a b) (gcd2 a b)))))
(define (lcm . ns)
  (check-integers 'lcm ns)
  (foldl1 lcm2 1 ns))

(define (inexact->exact x) (exact x))
(define (exact->inexact x) (inexact x))

(define (make-promise thunk)
  (let ((done #f) (value #f))
    (lambda ()
      (unless done
        (let ((v (thunk)))
          (unless done
            (set! done #t)
            (set! value v))))
      value)))

(define (force promise) (if (procedure? promise) (promise) promise))

(define (hashtable-update! table key proc default)
  (unless (hashtable-mutable? table)
    (assertion-violation 'hashtable-update! "can't update! immutable hashtable" table))
  (hashtable-set! table key (proc (hashtable-ref table key default))))

(define (hashtable-entries table)
  (let* ((keys (hashtable-keys table))
         (entries (vector-map (lambda (k) (hashtable-ref table k #f)) keys)))
    (values keys entries)))

(define (hashtable-for-each proc table)
  (vector-for-each (lambda (k) (proc k (hashtable-ref table k #f))) (hashtable-keys table)))

(define (hashtable-map proc table)
  (map1 (lambda (k) (proc k (hashtable-ref table k #f))) (vector->list (hashtable-keys table))))

(define (hashtable-keys->list table) (vector->list (hashtable-keys table)))

(define (hashtable->alist table)
  (map1 (lambda (k) (cons k (hashtable-ref table k #f))) (vector->list (hashtable-keys table))))

(define (alist->eq-hash-table alist)
  (let ((table (make-eq-hashtable)))
    (for-each-1 (lambda (p) (hashtable-set! table (car p) (cdr p))) alist)
    table))

(define (ralist->eq-hash-table alist)
  (let ((table (make-eq-hashtable)))
    (for-each-1 (lambda (p) (hashtable-set! table (cdr p) (car p))) alist)
    table))
