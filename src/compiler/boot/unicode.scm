;; Characters and strings by the Unicode character database: case mapping,
;; case folding, character properties, general categories and the four
;; normalisation forms.
;;
;; The data come from unicode-data.scm (generated, see tools/gen-unicode-data
;; for their encodings): each table is a string of encoded integers, which
;; the collector never traces. Small tables are expanded into eqv hashtables
;; keyed by code point on first use; the large range tables (general
;; categories, numeric values, case-ignorable characters, word-break
;; classes) become vectors of range bounds searched by bisection, also on
;; first use.
;;
;; Code points, not characters, are the keys and values of every table:
;; they are fixnums, so eqv tables hash them directly.

;;; ------------------------------------------------------------------------
;;; Tables

;; Each table is built on its first use, not at start-up: most programs use
;; few of them or none. (table) is the table.
(define (unicode/lazy-table make)
  (let ((table #f))
    (lambda ()
      (or table
          (begin (set! table (make)) table)))))

;; The integers a table's string encodes, in order: each is zigzagged (2n,
;; or -2n-1 for a negative n) and written in base 32, every digit but the
;; last as a character from #\x5d, the last one from #\x30.
(define (unicode/unzigzag z) (if (even? z) (quotient z 2) (- (quotient (+ z 1) 2))))

(define (unicode/decode-integers s)
  ;; From the end: a final digit starts a number, the continuation digits
  ;; before it add their higher powers.
  (let loop ((i (- (string-length s) 1)) (acc '()) (n 0) (weight 1) (in-number #f))
    (if (< i 0)
        (if in-number (cons (unicode/unzigzag n) acc) acc)
        (let ((c (char->integer (string-ref s i))))
          (if (>= c #x5d)
              (loop (- i 1) acc (+ n (* weight (- c #x5d))) (* weight 32) #t)
              (loop (- i 1) (if in-number (cons (unicode/unzigzag n) acc) acc) (- c #x30) 32 #t))))))

;; Expands a table of the given encoding (ranges, valued, runs, strides or
;; mappings) into a new eqv hashtable.
(define (property-list->hashtable encoding text)
  (let ((table (make-eqv-hashtable))
        (data (unicode/decode-integers text)))
    (case encoding
      ((ranges)
       (let loop ((l data))
         (when (pair? l)
           (let fill ((c (car l)))
             (when (<= c (cadr l))
               (hashtable-set! table c #t)
               (fill (+ c 1))))
           (loop (cddr l)))))
      ((valued)
       (let loop ((l data))
         (when (pair? l)
           (let fill ((c (car l)))
             (when (<= c (cadr l))
               (hashtable-set! table c (caddr l))
               (fill (+ c 1))))
           (loop (cdddr l)))))
      ((runs)
       (let loop ((l data))
         (when (pair? l)
           (hashtable-set! table (car l) (cadr l))
           (loop (cddr l)))))
      ((strides)
       (let loop ((l data))
         (when (pair? l)
           (let ((start (car l)) (count (cadr l)) (step (caddr l)) (delta (cadddr l)))
             (let fill ((i 0))
               (when (< i count)
                 (let ((c (+ start (* i step))))
                   (hashtable-set! table c (+ c delta)))
                 (fill (+ i 1)))))
           (loop (cddddr l)))))
      ((mappings)
       (unicode/for-each-mapping (lambda (c ds) (hashtable-set! table c ds)) data)))
    table))

;; Calls (f code-point sequence) for each mapping of a decoded mappings table.
(define (unicode/for-each-mapping f data)
  (let loop ((l data))
    (when (pair? l)
      (let take ((n (cadr l)) (rest (cddr l)) (ds '()))
        (if (= n 0)
            (begin (f (car l) (reverse ds)) (loop rest))
            (take (- n 1) (cdr rest) (cons (car rest) ds)))))))

(define upcase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'strides upcase-alist))))
(define downcase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'strides downcase-alist))))
(define titlecase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'strides titlecase-alist))))
(define other-alphabetic-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'ranges other-alphabetic-property-list))))
(define other-uppercase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'ranges other-uppercase-property-list))))
(define other-lowercase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'ranges other-lowercase-property-list))))
(define whitespace-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'ranges whitespace-property-list))))
(define special-uppercase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'mappings special-uppercase-list))))
(define special-lowercase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'mappings special-lowercase-list))))
(define unicode/special-titlecase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'mappings unicode/special-titlecase-list))))
(define unicode/special-foldcase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'mappings unicode/special-foldcase-list))))
(define foldcase-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'strides foldcase-list))))
(define canonical-decompose-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'mappings canonical-decompose-list))))
(define compatible-decompose-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'mappings compatible-decompose-list))))
(define combination-class-hashtable (unicode/lazy-table (lambda () (property-list->hashtable 'valued combination-class-list))))

;; First code point -> alist of (second . composite), for every canonical
;; pair decomposition not excluded from composition.
(define compose-hashable
  (unicode/lazy-table
   (lambda ()
     (let ((excluded (property-list->hashtable 'ranges composition-exclusion-list))
           (table (make-eqv-hashtable)))
       (unicode/for-each-mapping
        (lambda (c ds)
          (when (and (pair? ds) (pair? (cdr ds)) (null? (cddr ds)) (not (hashtable-ref excluded c #f)))
            (hashtable-set! table (car ds) (cons (cons (cadr ds) c) (hashtable-ref table (car ds) '())))))
        (unicode/decode-integers canonical-decompose-list))
       table))))

;; Range sets searched by bisection: a vector of inclusive bounds
;; lo0 hi0 lo1 hi1 ... in increasing order.
(define (unicode/range-vector-member? v n)
  (let loop ((lo 0) (hi (quotient (vector-length v) 2)))
    ;; Invariant: every range before index lo ends below n; every range
    ;; from index hi on starts above n.
    (and (< lo hi)
         (let ((mid (quotient (+ lo hi) 2)))
           (cond ((< n (vector-ref v (* 2 mid))) (loop lo mid))
                 ((> n (vector-ref v (+ (* 2 mid) 1))) (loop (+ mid 1) hi))
                 (else #t))))))

(define (unicode/lazy-vector text) (unicode/lazy-table (lambda () (list->vector (unicode/decode-integers text)))))
(define unicode/numeric-vector (unicode/lazy-vector unicode/numeric-property-list))
(define unicode/case-ignorable-vector (unicode/lazy-vector unicode/case-ignorable-property-list))
(define unicode/word-break-vector (unicode/lazy-vector unicode/word-break-list))

;; Valued range vectors: lo0 hi0 value0 lo1 hi1 value1 ... in increasing
;; order; the value of the range holding n, else default.
(define (unicode/valued-vector-ref v n default)
  (let loop ((lo 0) (hi (quotient (vector-length v) 3)))
    (if (< lo hi)
        (let ((mid (quotient (+ lo hi) 2)))
          (cond ((< n (vector-ref v (* 3 mid))) (loop lo mid))
                ((> n (vector-ref v (+ (* 3 mid) 1))) (loop (+ mid 1) hi))
                (else (vector-ref v (+ (* 3 mid) 2)))))
        default)))

;; The general-category runs as one vector start0 category0 start1
;; category1 ..., searched by bisection.
(define unicode/general-category-vector
  (unicode/lazy-table
   (lambda ()
     (let ((v (list->vector (unicode/decode-integers general-category-runs))))
       (let loop ((i 1))
         (when (< i (vector-length v))
           (vector-set! v i (vector-ref general-category-names (vector-ref v i)))
           (loop (+ i 2))))
       v))))

(define (unicode/general-category-of n)
  (let ((v (unicode/general-category-vector)))
    (let loop ((lo 0) (hi (quotient (vector-length v) 2)))
      ;; Invariant: run lo starts at or below n, run hi (one past the last
      ;; counts as infinity) above it; run 0 starts at 0.
      (if (= (+ lo 1) hi)
          (vector-ref v (+ (* 2 lo) 1))
          (let ((mid (quotient (+ lo hi) 2)))
            (if (< n (vector-ref v (* 2 mid)))
                (loop lo mid)
                (loop mid hi)))))))

;; Latin-1 (code points below 256) is most text: its categories, simple
;; mappings and properties are also kept in vectors indexed by code point,
;; each filled by the general lookup on its first use.
(define (unicode/latin-1-vector f)
  (unicode/lazy-table
   (lambda ()
     (let ((v (make-vector 256 #f)))
       (let fill ((i 0))
         (if (= i 256)
             v
             (begin (vector-set! v i (f i)) (fill (+ i 1)))))))))

;; Beyond Latin-1, f memoised: its value for a code point is computed on
;; the first use and kept in an eqv table (made on the first use too).
(define unicode/no-entry (list 'no-entry))
(define (unicode/memo f)
  (let ((table #f))
    (lambda (n)
      (unless table (set! table (make-eqv-hashtable)))
      (let ((v (hashtable-ref table n unicode/no-entry)))
        (if (eq? v unicode/no-entry)
            (let ((v (f n)))
              (hashtable-set! table n v)
              v)
            v)))))

(define unicode/latin-1-categories (unicode/latin-1-vector unicode/general-category-of))
(define unicode/category-beyond-latin-1 (unicode/memo unicode/general-category-of))

(define (unicode/code-point-category n)
  (if (< n 256) (vector-ref (unicode/latin-1-categories) n) (unicode/category-beyond-latin-1 n)))

;;; ------------------------------------------------------------------------
;;; Character properties

(define (whitespace-proprety? c) (hashtable-ref (whitespace-hashtable) (char->integer c) #f))
(define (other-alphabetic-property? c) (hashtable-ref (other-alphabetic-hashtable) (char->integer c) #f))
(define (other-uppercase-property? c) (hashtable-ref (other-uppercase-hashtable) (char->integer c) #f))
(define (other-lowercase-property? c) (hashtable-ref (other-lowercase-hashtable) (char->integer c) #f))

(define (char-general-category c) (unicode/code-point-category (char->integer c)))

(define unicode/latin-1-whitespace (unicode/latin-1-vector (lambda (n) (whitespace-proprety? (integer->char n)))))
(define (char-whitespace? c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-whitespace) n) (whitespace-proprety? c))))

(define (unicode/alphabetic? c)
  (if (or (memq (char-general-category c) '(Lu Ll Lt Lm Lo Nl)) (other-alphabetic-property? c)) #t #f))
(define unicode/latin-1-alphabetic (unicode/latin-1-vector (lambda (n) (unicode/alphabetic? (integer->char n)))))
(define (char-alphabetic? c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-alphabetic) n) (unicode/alphabetic? c))))

(define unicode/latin-1-numeric
  (unicode/latin-1-vector (lambda (n) (unicode/range-vector-member? (unicode/numeric-vector) n))))
(define (char-numeric? c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-numeric) n) (unicode/range-vector-member? (unicode/numeric-vector) n))))

(define (unicode/upper-case? c)
  (or (eq? (char-general-category c) 'Lu) (other-uppercase-property? c)))
(define unicode/latin-1-upper-case (unicode/latin-1-vector (lambda (n) (unicode/upper-case? (integer->char n)))))
(define (char-upper-case? c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-upper-case) n) (unicode/upper-case? c))))

(define (unicode/lower-case? c)
  (or (eq? (char-general-category c) 'Ll) (other-lowercase-property? c)))
(define unicode/latin-1-lower-case (unicode/latin-1-vector (lambda (n) (unicode/lower-case? (integer->char n)))))
(define (char-lower-case? c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-lower-case) n) (unicode/lower-case? c))))

(define (char-title-case? c) (eq? (char-general-category c) 'Lt))

(define (unicode/cased-code-point? n)
  (let ((cat (unicode/code-point-category n)))
    (or (eq? cat 'Lu) (eq? cat 'Ll) (eq? cat 'Lt)
        (hashtable-ref (other-uppercase-hashtable) n #f)
        (hashtable-ref (other-lowercase-hashtable) n #f))))

(define (unicode/case-ignorable-code-point? n) (unicode/range-vector-member? (unicode/case-ignorable-vector) n))

;;; ------------------------------------------------------------------------
;;; Simple (one character to one character) case mapping

(define (unicode/map-char table c)
  (let ((m (hashtable-ref table (char->integer c) #f)))
    (if m (integer->char m) c)))

(define (unicode/latin-1-mapping table)
  (unicode/latin-1-vector (lambda (n) (unicode/map-char (table) (integer->char n)))))
(define unicode/latin-1-upcase (unicode/latin-1-mapping upcase-hashtable))
(define unicode/latin-1-downcase (unicode/latin-1-mapping downcase-hashtable))
(define unicode/latin-1-titlecase (unicode/latin-1-mapping titlecase-hashtable))
(define unicode/latin-1-foldcase (unicode/latin-1-mapping foldcase-hashtable))

(define (char-upcase c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-upcase) n) (unicode/map-char (upcase-hashtable) c))))
(define (char-downcase c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-downcase) n) (unicode/map-char (downcase-hashtable) c))))
(define (char-titlecase c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-titlecase) n) (unicode/map-char (titlecase-hashtable) c))))
(define (char-foldcase c)
  (let ((n (char->integer c)))
    (if (< n 256) (vector-ref (unicode/latin-1-foldcase) n) (unicode/map-char (foldcase-hashtable) c))))

(define (unicode/char-ci-chain ok? chars)
  (let loop ((cs chars))
    (or (null? (cdr cs))
        (and (ok? (char->integer (char-foldcase (car cs))) (char->integer (char-foldcase (cadr cs))))
             (loop (cdr cs))))))

(define (unicode/char-ci-compare ok? a b)
  (ok? (char->integer (char-foldcase a)) (char->integer (char-foldcase b))))

;; Two arguments, the usual case, make no list.
(define (char-ci=? a b . rest)
  (if (null? rest) (unicode/char-ci-compare = a b) (unicode/char-ci-chain = (cons a (cons b rest)))))
(define (char-ci<? a b . rest)
  (if (null? rest) (unicode/char-ci-compare < a b) (unicode/char-ci-chain < (cons a (cons b rest)))))
(define (char-ci>? a b . rest)
  (if (null? rest) (unicode/char-ci-compare > a b) (unicode/char-ci-chain > (cons a (cons b rest)))))
(define (char-ci<=? a b . rest)
  (if (null? rest) (unicode/char-ci-compare <= a b) (unicode/char-ci-chain <= (cons a (cons b rest)))))
(define (char-ci>=? a b . rest)
  (if (null? rest) (unicode/char-ci-compare >= a b) (unicode/char-ci-chain >= (cons a (cons b rest)))))

;;; ------------------------------------------------------------------------
;;; Full case mapping of strings

;; Each of these maps a code point to the list of code points it becomes.
(define (unicode/full-mapping special simple n)
  (or (hashtable-ref special n #f)
      (list (hashtable-ref simple n n))))

(define (special-uppercase n) (unicode/full-mapping (special-uppercase-hashtable) (upcase-hashtable) n))
(define (special-lowercase n) (unicode/full-mapping (special-lowercase-hashtable) (downcase-hashtable) n))
(define (unicode/special-titlecase n) (unicode/full-mapping (unicode/special-titlecase-hashtable) (titlecase-hashtable) n))
(define (foldcase n) (unicode/full-mapping (unicode/special-foldcase-hashtable) (foldcase-hashtable) n))

;; Builds a string from the code-point lists that (f string index) returns
;; for each index.
(define (unicode/string-map-code-points f s)
  (let ((n (string-length s)))
    (let loop ((i 0) (acc '()))
      (if (= i n)
          (unicode/code-points->string (reverse acc))
          (loop (+ i 1) (unicode/append-reverse (f s i) acc))))))

(define (unicode/append-reverse l acc)
  (if (null? l) acc (unicode/append-reverse (cdr l) (cons (car l) acc))))

(define (unicode/code-points->string l)
  (let ((s (make-string (length l))))
    (let loop ((l l) (i 0))
      (if (null? l)
          s
          (begin (string-set! s i (integer->char (car l))) (loop (cdr l) (+ i 1)))))))

(define (unicode/code-point-at s i) (char->integer (string-ref s i)))

;; A capital sigma is final when a cased letter precedes it and none
;; follows it, case-ignorable characters in between being skipped.
(define (unicode/final-sigma? s i)
  (define (cased-from? i step)
    (let loop ((j (+ i step)))
      (and (>= j 0) (< j (string-length s))
           (let ((n (unicode/code-point-at s j)))
             (cond ((unicode/case-ignorable-code-point? n) (loop (+ j step)))
                   ((unicode/cased-code-point? n) #t)
                   (else #f))))))
  (and (cased-from? i -1) (not (cased-from? i 1))))

(define (unicode/lowercase-at s i)
  (let ((n (unicode/code-point-at s i)))
    (if (= n #x3A3)
        (list (if (unicode/final-sigma? s i) #x3C2 #x3C3))
        (special-lowercase n))))

;; The full mapping of a code point as one character, where it is one; #f
;; where it maps to several or depends on the text (a capital sigma
;; lowercased). Latin-1's are kept in vectors, the others memoised.
(define (unicode/single-char m) (and (pair? m) (null? (cdr m)) (integer->char (car m))))
(define (unicode/single-upcase n) (unicode/single-char (special-uppercase n)))
(define (unicode/single-downcase n) (and (not (= n #x3A3)) (unicode/single-char (special-lowercase n))))
(define (unicode/single-foldcase n) (unicode/single-char (foldcase n)))
(define unicode/latin-1-full-upcase (unicode/latin-1-vector unicode/single-upcase))
(define unicode/latin-1-full-downcase (unicode/latin-1-vector unicode/single-downcase))
(define unicode/latin-1-full-foldcase (unicode/latin-1-vector unicode/single-foldcase))
(define unicode/full-upcase-beyond-latin-1 (unicode/memo unicode/single-upcase))
(define unicode/full-downcase-beyond-latin-1 (unicode/memo unicode/single-downcase))
(define unicode/full-foldcase-beyond-latin-1 (unicode/memo unicode/single-foldcase))

;; The string whose characters are the mappings of s's: a character that
;; maps to one character through the Latin-1 table or beyond, any other
;; by the code points (general s i) gives. The fresh list of s's characters
;; is overwritten in place, an element by a list where it maps otherwise.
(define (unicode/string-map-latin-1 table beyond general s)
  (let ((cs (string->list s)))
    (let loop ((l cs) (i 0) (simple #t))
      (if (pair? l)
          (let* ((n (char->integer (car l)))
                 (m (if (< n 256) (vector-ref table n) (beyond n))))
            (if m
                (begin (set-car! l m) (loop (cdr l) (+ i 1) simple))
                (begin (set-car! l (general s i)) (loop (cdr l) (+ i 1) #f))))
          (list->string (if simple cs (unicode/flatten-mapped cs)))))))

;; Characters stay; a list of code points becomes its characters.
(define (unicode/flatten-mapped l)
  (let loop ((l l) (acc '()))
    (cond ((null? l) (reverse acc))
          ((or (pair? (car l)) (null? (car l))) (loop (cdr l) (unicode/append-reverse-chars (car l) acc)))
          (else (loop (cdr l) (cons (car l) acc))))))

(define (unicode/append-reverse-chars l acc)
  (if (null? l) acc (unicode/append-reverse-chars (cdr l) (cons (integer->char (car l)) acc))))

(define (unicode/uppercase-at s i) (special-uppercase (unicode/code-point-at s i)))
(define (unicode/foldcase-at s i) (foldcase (unicode/code-point-at s i)))

;; A non-string goes the general way, which reports it.
(define (string-upcase s)
  (if (string? s)
      (unicode/string-map-latin-1 (unicode/latin-1-full-upcase) unicode/full-upcase-beyond-latin-1
                                  unicode/uppercase-at s)
      (unicode/string-map-code-points unicode/uppercase-at s)))

(define (string-downcase s)
  (if (string? s)
      (unicode/string-map-latin-1 (unicode/latin-1-full-downcase) unicode/full-downcase-beyond-latin-1
                                  unicode/lowercase-at s)
      (unicode/string-map-code-points unicode/lowercase-at s)))

(define (string-foldcase s)
  (if (string? s)
      (unicode/string-map-latin-1 (unicode/latin-1-full-foldcase) unicode/full-foldcase-beyond-latin-1
                                  unicode/foldcase-at s)
      (unicode/string-map-code-points unicode/foldcase-at s)))

;; Word segmentation for string-titlecase: the word-boundary rules of the
;; Unicode text segmentation algorithm for letters, digits, katakana,
;; connectors and the punctuation allowed inside words (an apostrophe or a
;; full stop between letters, a comma or a full stop between digits).
;; Extenders (marks, format characters) never start a word: they belong to
;; the character before them. The first cased character of each word goes
;; to titlecase, every other cased character to lowercase.
(define (unicode/word-class-of n) (unicode/valued-vector-ref (unicode/word-break-vector) n 0))

;; The classes of Latin-1, made on the first titlecasing rather than at
;; start-up.
(define unicode/latin-1-word-classes #f)

(define (unicode/word-class n)
  (if (< n 256)
      (begin
        (unless unicode/latin-1-word-classes
          (let ((v (make-vector 256 0)))
            (let fill ((i 0))
              (when (< i 256)
                (vector-set! v i (unicode/word-class-of i))
                (fill (+ i 1))))
            (set! unicode/latin-1-word-classes v)))
        (vector-ref unicode/latin-1-word-classes n))
      (unicode/word-class-of n)))

(define (unicode/word-joined? pp p c nx)
  ;; pp p | c nx: the classes around a possible boundary before c. Classes
  ;; 1 and 2 are letters and digits, 3 katakana, 4 connectors; 6 and 8 may
  ;; stand between letters, 7 and 8 between digits.
  (cond ((and (<= 1 p 2) (<= 1 c 2)) #t)
        ((and (= p 3) (= c 3)) #t)
        ((and (= c 4) (<= 1 p 4)) #t)
        ((and (= p 4) (<= 1 c 3)) #t)
        ((and (= p 1) (or (= c 6) (= c 8)) (= nx 1)) #t)
        ((and (= pp 1) (or (= p 6) (= p 8)) (= c 1)) #t)
        ((and (= p 2) (or (= c 7) (= c 8)) (= nx 2)) #t)
        ((and (= pp 2) (or (= p 7) (= p 8)) (= c 2)) #t)
        (else #f)))

(define (unicode/next-word-class classes i)
  ;; The class of the first non-extender from i on; 0 at the end.
  (if (= i (vector-length classes))
      0
      (let ((k (vector-ref classes i)))
        (if (= k 5) (unicode/next-word-class classes (+ i 1)) k))))

(define (string-titlecase s)
  (let* ((n (string-length s))
         (classes (make-vector n 0)))
    (let fill ((i 0))
      (when (< i n)
        (vector-set! classes i (unicode/word-class (unicode/code-point-at s i)))
        (fill (+ i 1))))
    (let loop ((i 0) (pp 0) (p 0) (seen-cased #f) (acc '()))
      (if (= i n)
          (unicode/code-points->string (reverse acc))
          (let* ((c (unicode/code-point-at s i))
                 (k (vector-ref classes i))
                 (extender? (and (= k 5) (> i 0)))
                 (joined (or extender? (and (> i 0) (unicode/word-joined? pp p k (unicode/next-word-class classes (+ i 1))))))
                 (seen (and joined seen-cased))
                 (pp2 (if extender? pp p))
                 (p2 (if extender? p k)))
            (cond ((not (unicode/cased-code-point? c))
                   (loop (+ i 1) pp2 p2 seen (cons c acc)))
                  (seen
                   (loop (+ i 1) pp2 p2 #t (unicode/append-reverse (unicode/lowercase-at s i) acc)))
                  (else
                   (loop (+ i 1) pp2 p2 #t (unicode/append-reverse (unicode/special-titlecase c) acc)))))))))

(define (unicode/string-ci-compare a b) (string-compare (string-foldcase a) (string-foldcase b)))

(define (unicode/string-ci-chain ok? strings)
  (let loop ((s strings))
    (or (null? (cdr s))
        (and (ok? (unicode/string-ci-compare (car s) (cadr s))) (loop (cdr s))))))

;; Two arguments, the usual case, make no list.
(define (string-ci=? a b . rest)
  (if (null? rest) (= (unicode/string-ci-compare a b) 0) (unicode/string-ci-chain (lambda (c) (= c 0)) (cons a (cons b rest)))))
(define (string-ci<? a b . rest)
  (if (null? rest) (< (unicode/string-ci-compare a b) 0) (unicode/string-ci-chain (lambda (c) (< c 0)) (cons a (cons b rest)))))
(define (string-ci>? a b . rest)
  (if (null? rest) (> (unicode/string-ci-compare a b) 0) (unicode/string-ci-chain (lambda (c) (> c 0)) (cons a (cons b rest)))))
(define (string-ci<=? a b . rest)
  (if (null? rest) (<= (unicode/string-ci-compare a b) 0) (unicode/string-ci-chain (lambda (c) (<= c 0)) (cons a (cons b rest)))))
(define (string-ci>=? a b . rest)
  (if (null? rest) (>= (unicode/string-ci-compare a b) 0) (unicode/string-ci-chain (lambda (c) (>= c 0)) (cons a (cons b rest)))))

;;; ------------------------------------------------------------------------
;;; Normalisation

(define unicode/hangul-s-base #xAC00)
(define unicode/hangul-l-base #x1100)
(define unicode/hangul-v-base #x1161)
(define unicode/hangul-t-base #x11A7)
(define unicode/hangul-l-count 19)
(define unicode/hangul-v-count 21)
(define unicode/hangul-t-count 28)
(define unicode/hangul-n-count (* unicode/hangul-v-count unicode/hangul-t-count))
(define unicode/hangul-s-count (* unicode/hangul-l-count unicode/hangul-n-count))

(define (unicode/hangul-syllable? n) (and (>= n unicode/hangul-s-base) (< n (+ unicode/hangul-s-base unicode/hangul-s-count))))

(define (unicode/hangul-decompose n)
  (let* ((index (- n unicode/hangul-s-base))
         (l (+ unicode/hangul-l-base (quotient index unicode/hangul-n-count)))
         (v (+ unicode/hangul-v-base (quotient (remainder index unicode/hangul-n-count) unicode/hangul-t-count)))
         (t (+ unicode/hangul-t-base (remainder index unicode/hangul-t-count))))
    (if (= t unicode/hangul-t-base) (list l v) (list l v t))))

(define (char-combination-class n) (hashtable-ref (combination-class-hashtable) n 0))

;; The full decomposition of one code point, as a list of code points;
;; compatible also follows the compatibility mappings.
(define (unicode/decompose-code-point n compatible?)
  (if (unicode/hangul-syllable? n)
      (unicode/hangul-decompose n)
      (let ((d (or (hashtable-ref (canonical-decompose-hashtable) n #f)
                   (and compatible? (hashtable-ref (compatible-decompose-hashtable) n #f)))))
        (if d
            (let loop ((d d) (acc '()))
              (if (null? d)
                  (reverse acc)
                  (loop (cdr d) (unicode/append-reverse (unicode/decompose-code-point (car d) compatible?) acc))))
            (list n)))))

(define (canonical-decompose-char c) (unicode/map-code-points->chars (unicode/decompose-code-point (char->integer c) #f)))
(define (compatible-decompose-char c) (unicode/map-code-points->chars (unicode/decompose-code-point (char->integer c) #t)))

(define (unicode/map-code-points->chars l)
  (if (null? l) '() (cons (integer->char (car l)) (unicode/map-code-points->chars (cdr l)))))

;; The decomposed code points of a string, in a vector, not yet reordered.
(define (unicode/decompose-string s compatible?)
  (let ((n (string-length s)))
    (let loop ((i 0) (acc '()))
      (if (= i n)
          (list->vector (reverse acc))
          (loop (+ i 1) (unicode/append-reverse (unicode/decompose-code-point (unicode/code-point-at s i) compatible?) acc))))))

(define (canonical-decompose s) (unicode/decompose-string s #f))
(define (compatible-decompose s) (unicode/decompose-string s #t))

;; Stable insertion sort of v[start..end) by less?; runs of combining marks
;; are short, so the quadratic worst case does not matter.
(define (unicode/vector-stable-sort-range! v start end less?)
  (let outer ((i (+ start 1)))
    (when (< i end)
      (let ((x (vector-ref v i)))
        (let loop ((j (- i 1)))
          (if (and (>= j start) (less? x (vector-ref v j)))
              (begin (vector-set! v (+ j 1) (vector-ref v j)) (loop (- j 1)))
              (vector-set! v (+ j 1) x))))
      (outer (+ i 1)))))

(define (string-stable-sort! s less?)
  (let ((v (list->vector (string->list s))))
    (unicode/vector-stable-sort-range! v 0 (vector-length v) less?)
    (let copy ((i 0))
      (if (= i (vector-length v))
          s
          (begin (string-set! s i (vector-ref v i)) (copy (+ i 1)))))))

;; Canonical ordering: each maximal run of non-starters sorted stably by
;; combining class, in place.
(define (canonical-sort v)
  (let ((n (vector-length v))
        (by-class (lambda (a b) (< (char-combination-class a) (char-combination-class b)))))
    (let loop ((i 0))
      (when (< i n)
        (if (= (char-combination-class (vector-ref v i)) 0)
            (loop (+ i 1))
            (let find-end ((j (+ i 1)))
              (if (and (< j n) (not (= (char-combination-class (vector-ref v j)) 0)))
                  (find-end (+ j 1))
                  (begin (unicode/vector-stable-sort-range! v i j by-class) (loop j)))))))
    v))

;; The primary composite of two code points, or #f.
(define (compose a b)
  (cond ((and (>= a unicode/hangul-l-base) (< a (+ unicode/hangul-l-base unicode/hangul-l-count))
              (>= b unicode/hangul-v-base) (< b (+ unicode/hangul-v-base unicode/hangul-v-count)))
         (+ unicode/hangul-s-base (* (+ (* (- a unicode/hangul-l-base) unicode/hangul-v-count) (- b unicode/hangul-v-base)) unicode/hangul-t-count)))
        ((and (unicode/hangul-syllable? a) (= (remainder (- a unicode/hangul-s-base) unicode/hangul-t-count) 0)
              (> b unicode/hangul-t-base) (< b (+ unicode/hangul-t-base unicode/hangul-t-count)))
         (+ a (- b unicode/hangul-t-base)))
        (else
         (let ((entry (assv b (hashtable-ref (compose-hashable) a '()))))
           (and entry (cdr entry))))))

;; Canonical composition of a reordered vector of code points; returns
;; the number of code points kept at the front of v.
(define (unicode/compose-vector! v)
  (let ((n (vector-length v)))
    (if (= n 0)
        0
        (let loop ((i 1) (out 1) (starter 0)
                   (last-class (if (= (char-combination-class (vector-ref v 0)) 0) 0 256)))
          ;; last-class is the class of the last code point kept after the
          ;; starter, 0 when none is (a kept class-0 code point becomes the
          ;; starter), 256 while no starter has been seen, which blocks
          ;; every composition.
          (if (= i n)
              out
              (let* ((c (vector-ref v i))
                     (class (char-combination-class c))
                     (composite (and (< last-class 256)
                                     (or (= last-class 0) (< last-class class))
                                     (compose (vector-ref v starter) c))))
                (cond (composite
                       (vector-set! v starter composite)
                       (loop (+ i 1) out starter last-class))
                      ((= class 0)
                       (vector-set! v out c)
                       (loop (+ i 1) (+ out 1) out 0))
                      (else
                       (vector-set! v out c)
                       (loop (+ i 1) (+ out 1) starter class)))))))))

(define (unicode/code-point-vector->string v n)
  (let ((s (make-string n)))
    (let copy ((i 0))
      (if (= i n)
          s
          (begin (string-set! s i (integer->char (vector-ref v i))) (copy (+ i 1)))))))

(define (unicode/normalize s compatible? composed?)
  (let ((v (canonical-sort (unicode/decompose-string s compatible?))))
    (unicode/code-point-vector->string v (if composed? (unicode/compose-vector! v) (vector-length v)))))

;; ASCII text is in every normal form: no character of it decomposes,
;; combines or composes. Its UTF-8 form has a byte per character.
(define (unicode/ascii-string? s)
  (and (string? s) (= (bytevector-length (string->utf8 s)) (string-length s))))

(define (string-normalize-nfd s) (if (unicode/ascii-string? s) (string-copy s) (unicode/normalize s #f #f)))
(define (string-normalize-nfkd s) (if (unicode/ascii-string? s) (string-copy s) (unicode/normalize s #t #f)))
(define (string-normalize-nfc s) (if (unicode/ascii-string? s) (string-copy s) (unicode/normalize s #f #t)))
(define (string-normalize-nfkc s) (if (unicode/ascii-string? s) (string-copy s) (unicode/normalize s #t #t)))
