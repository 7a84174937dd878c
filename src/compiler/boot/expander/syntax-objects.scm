;; Syntax objects, marks and ribs, and the resolution of an identifier to
;; its label.
;;
;; A syntax object (stx) is a datum with a wrap: its marks, its
;; substitutions and the source expressions it came from. Sub-parts of the
;; datum may be syntax objects themselves; taking a part pushes the wrap down
;; (syntax-car, syntax-cdr). A mark is a fresh string per macro application,
;; `top` marks what comes from the top of a program or library, and #f is the
;; anti-mark put on a transformer's input: a mark added over the anti-mark
;; cancels it, so input copied to the output keeps its meaning. Every mark
;; comes with a `shift` substitution, which resolution uses to drop the mark
;; when it passes ribs made before the mark was added.
;;
;; A rib maps (symbol, marks) to labels. Small ribs are searched as lists;
;; once a rib grows, a table from symbol to its entries keeps the lookup
;; constant for bodies of any size.
;;
;; Offers: the stx and rib records; gen-mark, anti-mark, mkstx, add-mark,
;; add-subst, syntax-pair?, syntax-null?, syntax-car, syntax-cdr,
;; syntax->list, syntax-vector?, syntax-vector->list, identifier?, id->sym,
;; strip, make-empty-rib, make-full-rib, extend-rib!, seal-rib!,
;; unseal-rib!, rib-entries, id->real-label, bound-identifier=?*,
;; gen-label, gen-local-label, gen-lexical, gen-global, top-level-context.

(define-image-record stx (expr mark* subst* ae*))

;; walked: whether a long resolution has passed the rib (see Resolution).
(define-image-record rib (sym* mark** label* sealed/freq cache walked))

(define anti-mark #f)

(define expand/mark-count 0)

;; Marks are compared by identity only; a fresh string survives the fasl
;; format with its identity, so quoted templates keep their marks.
(define (gen-mark)
  (set! expand/mark-count (+ expand/mark-count 1))
  (number->string expand/mark-count))

;; Labels and global locations outlive the run in the caches of compiled
;; libraries, so they are unique across runs; lexical variables are names
;; of the compiler's alone. The label of a lambda's or a pattern's variable
;; never leaves the library it is in: a fresh string, cheaper than a symbol,
;; keeps its identity in a cache file as well.
(define expand/label-prefix #f)
(define expand/label-count 0)

(define (gen-label)
  (unless expand/label-prefix
    (set! expand/label-prefix (string-append (symbol->string (library/unique-symbol "l")) ".")))
  (set! expand/label-count (+ expand/label-count 1))
  (string->symbol (string-append expand/label-prefix (number->string expand/label-count))))

(define (gen-local-label) (string))

(define (gen-lexical x)
  (cond ((symbol? x) (gensym x))
        ((stx? x) (gen-lexical (id->sym x)))
        (else (assertion-violation 'gen-lexical "BUG: invalid arg" x))))

(define (gen-global x)
  (library/unique-symbol (if (stx? x) (id->sym x) x)))

;; The interaction environment while a form is expanded in it, else #f.
(define top-level-context #f)

;; Wraps -----------------------------------------------------------------------

(define (top-marked? marks) (memq 'top marks))

;; All elements of l but the last, in front of tail.
(define (expand/append-but-last l tail)
  (if (or (null? l) (null? (cdr l)))
      tail
      (cons (car l) (expand/append-but-last (cdr l) tail))))

(define (expand/cdr-or-null l) (if (pair? l) (cdr l) l))

(define (join-wraps marks substs aes e)
  (let ((marks2 (stx-mark* e))
        (substs2 (stx-subst* e))
        (aes2 (stx-ae* e)))
    (if (and (pair? marks) (pair? marks2) (eq? (car marks2) anti-mark))
        ;; The last mark added and the anti-mark cancel, with their shifts.
        (make-stx (stx-expr e)
                  (expand/append-but-last marks (cdr marks2))
                  (expand/append-but-last substs (expand/cdr-or-null substs2))
                  (expand/append-but-last aes (expand/cdr-or-null aes2)))
        (make-stx (stx-expr e)
                  (append marks marks2)
                  (append substs substs2)
                  (append aes aes2)))))

;; A syntax object inside a datum wrapped at the top level keeps its own
;; wrap: it was made in a context of its own (datum->syntax of a list that
;; holds syntax objects).
(define (mkstx e marks substs aes)
  (cond ((not (stx? e)) (make-stx e marks substs aes))
        ((top-marked? marks) e)
        (else (join-wraps marks substs aes e))))

(define (add-mark mark e ae) (mkstx e (list mark) '(shift) (list ae)))

(define (add-subst rib e) (mkstx e '() (list rib) '()))

;; Taking syntax apart ------------------------------------------------------------

(define (identifier? x) (and (stx? x) (symbol? (stx-expr x))))

(define (id->sym id) (stx-expr id))

(define (syntax-pair? x)
  (if (stx? x) (pair? (stx-expr x)) (pair? x)))

(define (syntax-null? x)
  (if (stx? x) (null? (stx-expr x)) (null? x)))

(define (syntax-vector? x)
  (if (stx? x) (vector? (stx-expr x)) (vector? x)))

(define (expand/push-wrap part x)
  (mkstx part (stx-mark* x) (stx-subst* x) (stx-ae* x)))

(define (syntax-car x)
  (if (stx? x) (expand/push-wrap (car (stx-expr x)) x) (car x)))

(define (syntax-cdr x)
  (if (stx? x) (expand/push-wrap (cdr (stx-expr x)) x) (cdr x)))

;; The elements of a proper syntax list, each with the wrap pushed down, or
;; #f for anything else (a cyclic list included). The pairs are walked as
;; they are, the wrap added to each element only; the list is built front
;; to back, and the walk keeps its state in arguments, so only the elements
;; and their cells are allocated.
(define (syntax->list x)
  (let ((head (cons #f '())))
    (and (expand/syntax-list-segment x head 0) (cdr head))))

;; Appends the elements of x after the cell tail; #f when x is no list.
(define (expand/syntax-list-segment x tail segments)
  (cond ((> segments 100000) #f)
        ((stx? x)
         (let ((e (stx-expr x)))
           (expand/syntax-list-walk e e tail 0 (stx-mark* x) (stx-subst* x) (stx-ae* x) segments)))
        (else (expand/syntax-list-walk x x tail 0 #f #f #f segments))))

;; marks #f: the elements are taken as they are. slow follows e at half its
;; speed, so that a cycle is met.
(define (expand/syntax-list-walk e slow tail n marks substs aes segments)
  (cond ((null? e) #t)
        ((pair? e)
         (let ((cell (cons (if marks (mkstx (car e) marks substs aes) (car e)) '()))
               (next (cdr e))
               (slow (if (odd? n) (cdr slow) slow)))
           (set-cdr! tail cell)
           (and (not (and (pair? next) (eq? next slow)))
                (expand/syntax-list-walk next slow cell (+ n 1) marks substs aes segments))))
        ((stx? e)
         (expand/syntax-list-segment (if marks (mkstx e marks substs aes) e) tail (+ segments 1)))
        (else #f)))

(define (expand/datum x) (if (stx? x) (stx-expr x) x))

(define (syntax-vector->list x)
  (if (stx? x)
      (map (lambda (part) (expand/push-wrap part x)) (vector->list (stx-expr x)))
      (vector->list x)))

;; The datum of a syntax object, with every wrap removed. Pairs and vectors
;; that hold no syntax object are returned as they are, so quoted data keep
;; their identity and source information. A datum too large for the quick
;; walk (deep, or cyclic, as datum labels can make it) is walked again with a
;; table of the pairs and vectors already seen, which also copies cycles.
(define (strip x)
  (let ((budget 100000))
    (define (walk x)
      (set! budget (- budget 1))
      (cond ((< budget 0) x)
            ((stx? x) (walk (stx-expr x)))
            ((pair? x)
             (let* ((a (walk (car x)))
                    (d (walk (cdr x))))
               (if (and (eq? a (car x)) (eq? d (cdr x))) x (cons a d))))
            ((vector? x)
             (let* ((elements (vector->list x))
                    (stripped (map walk elements)))
               (if (expand/all-eq? elements stripped) x (list->vector stripped))))
            (else x)))
    (let ((result (walk x)))
      (if (< budget 0) (expand/strip-with-table x) result))))

(define (expand/all-eq? a b)
  (cond ((null? a) #t)
        ((eq? (car a) (car b)) (expand/all-eq? (cdr a) (cdr b)))
        (else #f)))

;; strip with a table from each pair and vector seen to its stripped copy
;; (or to itself while it holds no syntax object). Iterative along cdrs, so
;; long lists need no deep recursion.
(define (expand/strip-with-table x)
  (let ((seen (make-eq-hashtable)))
    (define (has-stx? x)
      ;; Whether a syntax object is reachable, visiting each node once.
      (let loop ((todo (list x)))
        (cond ((null? todo) #f)
              (else
               (let ((y (car todo)))
                 (cond ((stx? y) #t)
                       ((and (or (pair? y) (vector? y)) (not (hashtable-ref seen y #f)))
                        (hashtable-set! seen y #t)
                        (loop (if (pair? y)
                                  (cons (car y) (cons (cdr y) (cdr todo)))
                                  (append (vector->list y) (cdr todo)))))
                       (else (loop (cdr todo)))))))))
    (if (not (has-stx? x))
        x
        (let ((copies (make-eq-hashtable)))
          (define (copy x)
            (cond ((stx? x) (copy (stx-expr x)))
                  ((hashtable-ref copies x #f))
                  ((pair? x)
                   (let ((head (cons #f '())))
                     (hashtable-set! copies x head)
                     ;; Along the cdr chain iteratively.
                     (let loop ((from x) (to head))
                       (set-car! to (copy (car from)))
                       (let ((next (cdr from)))
                         (cond ((stx? next) (set-cdr! to (copy next)))
                               ((and (pair? next) (not (hashtable-ref copies next #f)))
                                (let ((cell (cons #f '())))
                                  (hashtable-set! copies next cell)
                                  (set-cdr! to cell)
                                  (loop next cell)))
                               (else (set-cdr! to (copy next))))))
                     head))
                  ((vector? x)
                   (let ((v (make-vector (vector-length x))))
                     (hashtable-set! copies x v)
                     (let loop ((i 0))
                       (when (< i (vector-length x))
                         (vector-set! v i (copy (vector-ref x i)))
                         (loop (+ i 1))))
                     v))
                  (else x)))
          (copy x)))))

;; Ribs -----------------------------------------------------------------------------

;; A rib's table is made when it has this many entries.
(define expand/rib-table-threshold 8)

(define (make-empty-rib) (make-rib '() '() '() #f #f #f))

(define (same-marks? x y)
  (cond ((null? x) (null? y))
        ((null? y) #f)
        ((eq? (car x) (car y)) (same-marks? (cdr x) (cdr y)))
        (else #f)))

;; The cell of label* that holds the label of (sym, marks), or #f.
(define (expand/rib-cell rib sym marks)
  (let ((table (rib-cache rib)))
    (if table
        (let loop ((entries (hashtable-ref table sym '())))
          (cond ((null? entries) #f)
                ((same-marks? marks (caar entries)) (cdar entries))
                (else (loop (cdr entries)))))
        (let loop ((syms (rib-sym* rib)) (markss (rib-mark** rib)) (labels (rib-label* rib)))
          (cond ((null? syms) #f)
                ((and (eq? (car syms) sym) (same-marks? marks (car markss))) labels)
                (else (loop (cdr syms) (cdr markss) (cdr labels))))))))

(define (expand/rib-table-add! table sym marks cell)
  (hashtable-set! table sym (cons (cons marks cell) (hashtable-ref table sym '()))))

(define (expand/rib-build-table! rib)
  (let ((table (make-eq-hashtable)))
    ;; Oldest first, so that each symbol's entries end newest first.
    (let loop ((syms (reverse (rib-sym* rib)))
               (markss (reverse (rib-mark** rib)))
               (cells (reverse (expand/list-cells (rib-label* rib)))))
      (unless (null? syms)
        (expand/rib-table-add! table (car syms) (car markss) (car cells))
        (loop (cdr syms) (cdr markss) (cdr cells))))
    (set-rib-cache! rib table)))

(define (expand/list-cells l)
  (let loop ((l l) (acc '()))
    (if (null? l) (reverse acc) (loop (cdr l) (cons l acc)))))

(define (expand/rib-add! rib sym marks label)
  (when (rib-walked rib) (expand/symbol-changed! sym))
  (set-rib-sym*! rib (cons sym (rib-sym* rib)))
  (set-rib-mark**! rib (cons marks (rib-mark** rib)))
  (set-rib-label*! rib (cons label (rib-label* rib)))
  (let ((table (rib-cache rib)))
    (cond (table (expand/rib-table-add! table sym marks (rib-label* rib)))
          ((expand/longer-than? (rib-sym* rib) expand/rib-table-threshold)
           (expand/rib-build-table! rib)))))

(define (expand/longer-than? l n)
  (cond ((null? l) #f)
        ((= n 0) #t)
        (else (expand/longer-than? (cdr l) (- n 1)))))

(define (extend-rib! rib id label)
  (when (rib-sealed/freq rib)
    (assertion-violation 'extend-rib! "BUG: rib is sealed" rib))
  (let* ((sym (id->sym id))
         (marks (stx-mark* id))
         (cell (expand/rib-cell rib sym marks)))
    (cond ((not cell) (expand/rib-add! rib sym marks label))
          ((eq? (car cell) label))
          (top-level-context
           (when (rib-walked rib) (expand/symbol-changed! sym))
           (set-car! cell label))
          (else (syntax-violation #f "multiple definitions of identifier" id)))))

;; A rib over names and labels of an import, every name marked top; sealed.
(define (make-full-rib names labels)
  (let ((rib (make-empty-rib)))
    (for-each (lambda (name label) (expand/rib-add! rib name '(top) label))
              names labels)
    (set-rib-sealed/freq! rib #t)
    rib))

(define (seal-rib! rib) (set-rib-sealed/freq! rib #t))

(define (unseal-rib! rib) (set-rib-sealed/freq! rib #f))

;; The rib's entries as a list of (symbol marks . label), newest first.
(define (rib-entries rib)
  (map (lambda (sym marks label) (cons sym (cons marks label)))
       (rib-sym* rib) (rib-mark** rib) (rib-label* rib)))

;; Resolution --------------------------------------------------------------------
;;
;; An identifier inside n nested binding forms has some 2n substitutions, and
;; a name bound far out (an import) is looked for in all of them; deep code
;; would cost the square of its depth. So a walk that reaches
;; expand/long-walk substitutions leaves its result at the list cell it began
;; at, and later walks look for results at the cells they pass from that
;; point on: the identifiers of a nested form share the tail of their
;; substitution list with the forms around them, so a walk ends soon at a
;; result left by a form outside. A result is (symbol, marks at that cell,
;; label or #f), valid while no rib it passed has gained an entry for the
;; symbol: such an entry counts up the symbol's epoch, which each result
;; records. Ribs a long walk has passed are flagged, so that filling the
;; fresh ribs of binding forms costs nothing.

(define expand/long-walk 16)

;; The results, per cell: lists of #(symbol marks epoch label). Each
;; expansion has its own (with-expansion-state).
(define expand/resolutions (make-eq-hashtable))

(define expand/symbol-epochs (make-eq-hashtable))

(define (expand/symbol-changed! sym)
  (hashtable-set! expand/symbol-epochs sym (+ 1 (hashtable-ref expand/symbol-epochs sym 0))))

(define (id->real-label id)
  (let ((sym (id->sym id)))
    (let loop ((marks (stx-mark* id)) (substs (stx-subst* id)) (steps 0))
      (cond ((null? substs) #f)
            ((= steps expand/long-walk) (expand/long-resolution sym (stx-mark* id) (stx-subst* id)))
            ((eq? (car substs) 'shift) (loop (cdr marks) (cdr substs) (+ steps 1)))
            ((expand/rib-cell (car substs) sym marks) => car)
            (else (loop marks (cdr substs) (+ steps 1)))))))

;; The valid result left at cell substs for sym and marks, or #f.
(define (expand/cached-result substs sym marks)
  (let loop ((results (hashtable-ref expand/resolutions substs '())))
    (cond ((null? results) #f)
          ((let ((r (car results)))
             (and (eq? (vector-ref r 0) sym)
                  (same-marks? (vector-ref r 1) marks)
                  (eqv? (vector-ref r 2) (hashtable-ref expand/symbol-epochs sym 0))))
           (car results))
          (else (loop (cdr results))))))

(define (expand/long-resolution sym marks0 substs0)
  (let ((label
         (let loop ((marks marks0) (substs substs0))
           (cond ((null? substs) #f)
                 ((eq? (car substs) 'shift) (loop (cdr marks) (cdr substs)))
                 ((expand/cached-result substs sym marks) => (lambda (r) (vector-ref r 3)))
                 (else
                  (set-rib-walked! (car substs) #t)
                  (cond ((expand/rib-cell (car substs) sym marks) => car)
                        (else (loop marks (cdr substs)))))))))
    (hashtable-set! expand/resolutions substs0
                    (cons (vector sym marks0 (hashtable-ref expand/symbol-epochs sym 0) label)
                          (hashtable-ref expand/resolutions substs0 '())))
    label))

(define (bound-identifier=?* x y)
  (and (eq? (id->sym x) (id->sym y))
       (same-marks? (stx-mark* x) (stx-mark* y))))

(define (free-identifier=?* i j)
  (let ((a (id->real-label i))
        (b (id->real-label j)))
    (if (or a b)
        (eq? a b)
        (eq? (id->sym i) (id->sym j)))))
