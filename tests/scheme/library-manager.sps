;; The library manager, driven through its own procedures with hand-made
;; libraries, a stand-in expander and stand-in code: library names to
;; files, the parameters' guards, installing, invoking and visiting, the file
;; and library locators over fixtures in a scratch directory, and the
;; compiled-library cache (fresh, stale, damaged, and depending on a library
;; that changed).
(import (rnrs) (rnrs mutable-pairs) (kelp) (system))

(define (t/lm name) (symbol-value name))
(define (t/show . xs) (for-each display xs) (newline))

;; The value of thunk, or what it raised: (raised who message irritants).
(define (t/try thunk)
  (guard (c ((condition? c)
             (list 'raised
                   (and (who-condition? c) (condition-who c))
                   (and (message-condition? c) (condition-message c))
                   (and (irritants-condition? c) (condition-irritants c))))
            (#t (list 'raised-object c)))
    (thunk)))

(define (t/sh . parts) (call-process (apply string-append parts)))

(define t/dir (string-append (or (get-environment-variable "KELP_TEST_TMPDIR") "/tmp") "/library-manager"))
(t/sh "rm -rf '" t/dir "' && mkdir -p '" t/dir "'")
(set-current-directory! t/dir)

(define (t/write-file name text)
  (t/sh "mkdir -p \"$(dirname '" name "')\"")
  (call-with-output-file name (lambda (port) (display text port))))

;; --- Library names to file names ------------------------------------------------

(define t/dots (string->symbol ".."))
(for-each
 (lambda (name) (t/show name " -> " ((t/lm 'library-name->file-name) name)))
 (list '(rnrs io ports) '(my lib*) (list t/dots 'secret) (list 'x t/dots) (list 'x (string->symbol "."))
       '(a...b) '(~x_y-z.w) '(caf\xe9;) '(a\x20;b)))
;; Codes of 256 and above: the first character is beyond f (here U+0092 for
;; code 955 = 59 * 16 + 11), never a surrogate.
(t/show (map char->integer
             (string->list ((t/lm 'library-name->file-name)
                            (list (string->symbol (string (integer->char 955) (integer->char #xD7A90))))))))

;; --- Parameters ---------------------------------------------------------------------

(for-each
 (lambda (row) (t/show (car row) " " (t/try (lambda () ((t/lm (car row)) (cadr row))))))
 '((library-path 5) (library-path ("a" b)) (library-extensions (".x" 1)) (file-locator 5)
   (library-locator "x") (current-library-collection 5) (current-library-expander 5)))
(let ((path (list "a" "b")))
  (parameterize (((t/lm 'library-path) path))
    (set-car! path "changed")
    (t/show "library-path keeps its own copy: " ((t/lm 'library-path)))))

;; --- Installing, invoking, visiting -------------------------------------------------

(define (t/install id name imports invoke . options)
  ;; options: visible? visit-procedure env
  (let ((visible? (if (pair? options) (car options) #t))
        (visit (if (and (pair? options) (pair? (cdr options))) (cadr options) values))
        (env (if (and (pair? options) (pair? (cdr options)) (pair? (cddr options))) (caddr options) '())))
    ((t/lm 'install-library) id name '() imports imports imports '() env visit invoke #f #f visible? #f)))

(define (t/find name) ((t/lm 'find-library-by-name) name))
(define (t/spec name) ((t/lm 'library-spec) (t/find name)))

(t/install 't-id-b '(t b) '() (lambda () (t/show "invoke (t b)")) #t (lambda () (t/show "visit (t b)")))
(t/install 't-id-a '(t a) '((t-id-b (t b))) (lambda () (t/show "invoke (t a)")) #t
           (lambda () (t/show "visit (t a)")) '((t-label-x global . t-location-x) (t-label-m macro . when)))
(t/install 't-id-hidden '(t hidden) '() values #f)
((t/lm 'invoke-library) (t/find '(t a)))
((t/lm 'invoke-library) (t/find '(t a)))
((t/lm 'visit-library) (t/find '(t a)))
((t/lm 'invoke-library-by-spec) '(t-id-b (t b)))
(t/show "spec " (t/spec '(t a)))
(let ((binding ((t/lm 'imported-label->binding) 't-label-x)))
  (t/show "global binding: " (car binding) " of its library: " (eq? (cadr binding) (t/find '(t a)))
          " location " (cddr binding)))
(t/show "macro binding: " ((t/lm 'imported-label->binding) 't-label-m))
(t/show "unknown label: " ((t/lm 'imported-label->binding) 't-no-label))
(define (t/test-names libraries)
  (filter (lambda (name) (eq? (car name) 't)) (map (t/lm 'library-name) libraries)))
(t/show "visible " (t/test-names ((t/lm 'installed-libraries))) " all " (t/test-names ((t/lm 'installed-libraries) #t)))
(t/show "exists " ((t/lm 'library-exists?) '(t hidden)) " " ((t/lm 'library-exists?) '(t none)))
(t/show (t/try (lambda () (t/install 't-id-again '(t a) '() values))))
(t/show (t/try (lambda () (t/install "t-id" '(t c) '() values))))
(t/show (t/try (lambda () (t/install 't-id-c '(t c) '((t-id-none (t none))) values))))
(t/show (t/try (lambda () ((t/lm 'library-spec) 5))))
(t/show (t/try (lambda () ((t/lm 'find-library-by-spec/die) '(t-id-none (t none))))))

;; A library whose body invokes it again, and one whose body fails.
(t/install 't-id-self '(t self) '() (lambda () ((t/lm 'invoke-library) (t/find '(t self)))))
(define (t/invoke-result name)
  (let ((r (t/try (lambda () ((t/lm 'invoke-library) (t/find name)) 'done))))
    (if (pair? r) (list (car r) (cadr r) (caddr r)) r)))
(t/show "self " (t/invoke-result '(t self)))
(t/show "self again " (t/invoke-result '(t self)))
(t/install 't-id-fails '(t fails) '() (lambda () (error 'body "the body failed")))
(t/show "fails " (t/invoke-result '(t fails)))
(t/show "fails again " (t/invoke-result '(t fails)))
(t/install 't-id-on-fails '(t on-fails) '((t-id-fails (t fails))) values)
(t/show "dependency failed " (t/invoke-result '(t on-fails)))

;; --- Locating library files ---------------------------------------------------------

(define t/six '(".kelp.sls" ".kelp.ss" ".kelp.scm" ".sls" ".ss" ".scm"))
((t/lm 'library-path) '("."))
((t/lm 'library-extensions) t/six)

;; The simple condition of the record type named type-name, as an alist of
;; its own fields.
(define (t/fields c type-name)
  (let loop ((cs (simple-conditions c)))
    (cond ((null? cs) #f)
          ((eq? (record-type-name (record-rtd (car cs))) type-name)
           (let ((rtd (record-rtd (car cs))))
             (map (lambda (k name) (cons name ((record-accessor rtd k) (car cs))))
                  '(0 1) (vector->list (record-type-field-names rtd)))))
          (else (loop (cdr cs))))))

(define (t/locate name)
  (guard (c ((condition? c)
             (list (condition-who c) (condition-message c) (error? c) (t/fields c '&library-resolution))))
    (((t/lm 'file-locator)) name)))

(t/show (t/locate '(foo bar)))
(t/write-file "foo/bar.sls" "")
(t/write-file "foo/bar.kelp.ss" "")
(t/show (t/locate '(foo bar)))
(parameterize (((t/lm 'library-path) '("sub" ".")))
  (t/write-file "sub/x.scm" "")
  (t/write-file "x.sls" "")
  (t/show (t/locate '(x))))
;; (.. secret) never opens ../secret.sls.
(t/write-file "secret.sls" "")
(parameterize (((t/lm 'library-path) '("sub")))
  (t/show (t/locate (list t/dots 'secret)))
  (t/write-file "sub/%2e%2e/secret.sls" "")
  (t/show (t/locate (list t/dots 'secret))))

;; A stand-in expander: a file holds (library name (import name ...)); the
;; imports are found first, then the library is installed.
(define t/gensym-count 0)
(define (t/stand-in-expander form file check)
  (let ((name (cadr form)))
    (check name)
    (let ((imports (map (t/lm 'find-library-by-name) (cdr (caddr form)))))
      (set! t/gensym-count (+ t/gensym-count 1))
      ((t/lm 'install-library) (string->symbol (string-append "t-file-id-" (number->string t/gensym-count)))
       name '() (map (t/lm 'library-spec) imports) '() '() '() '() values values '(quote 0) '(quote 0) #t file))))
((t/lm 'current-library-expander) t/stand-in-expander)

(t/write-file "m/a.sls" "(library (m a) (import (m b)))")
(t/write-file "m/b.sls" "(library (m b) (import (m a)))")
(t/write-file "m/c.sls" "(library (m c) (import))")
(t/write-file "m/d.sls" "(library (m d) (import (m c)))")
(t/write-file "m/other.sls" "(library (m something-else) (import))")
(t/show (t/try (lambda () (t/find '(m a)))))
(t/show "pending after the failure: " ((t/lm 'library/external-pending)))
(t/show (t/try (lambda () (t/find '(m other)))))
(t/show "loaded " (map (t/lm 'library-name) ((t/lm 'library-imp*) (t/find '(m d))))
        " from " ((t/lm 'library-source-file-name) (t/find '(m d))))
(t/show (t/try (lambda () ((t/lm 'file-locator) (lambda (name) #f)) (t/find '(m e)))))
((t/lm 'file-locator) (t/lm 'library/default-file-locator))

;; --- The compiled-library cache -----------------------------------------------------

;; Stand-in code: core forms that the compiler runs as they are.
(guard (c (#t (set-symbol-value! 'expanded2core (lambda (x) x))))
  (symbol-value 'expanded2core))

(define (t/touch file when) (t/sh "touch -d '" when "' '" file "'"))
(define (t/contents id name deps invoke-code)
  (list id name '(1 0) deps '() deps '((v . t-cache-label)) '() '(quote 0) invoke-code #t))
(define (t/serialize file contents) ((t/lm 'serialize-library) file contents))
(define (t/load file)
  ((t/lm 'load-serialized-library) file
   (lambda (id name version imp vis inv subst env visit invoke visible?)
     (invoke)
     (list id name version imp subst visible?))))

(t/write-file "k/lib.sls" "(library (k lib) (import))")
(t/touch "k/lib.sls" "2001-01-01")
(t/show "written " (t/serialize "k/lib.sls" (t/contents 'k-id '(k lib) '() '(set! t-cache-ran 'first))))
(t/show "fresh cache " (t/load "k/lib.sls") " ran " (symbol-value 't-cache-ran))
(define (t/file-bytes file) (call-with-port (open-file-input-port file) get-bytevector-all))
(define t/good-cache (t/file-bytes "k/lib.sls.fasl"))

;; Written again: renamed over the old cache, whose file (still reachable
;; through a second link) is never written in place.
(t/sh "ln k/lib.sls.fasl k/old-link")
(t/serialize "k/lib.sls" (t/contents 'k-id '(k lib) '() '(set! t-cache-ran 'second)))
(t/show "old file kept " (bytevector=? (t/file-bytes "k/old-link") t/good-cache)
        ", cache replaced " (not (bytevector=? (t/file-bytes "k/lib.sls.fasl") t/good-cache)))
(t/show "temporary files left: "
        (length (filter (lambda (f) (and (> (string-length f) 4)
                                         (string=? (substring f (- (string-length f) 4) (string-length f)) ".tmp")))
                        (readdir "k"))))

(define (t/put-cache bytes)
  (when (file-exists? "k/lib.sls.fasl") (delete-file "k/lib.sls.fasl"))
  (call-with-port (open-file-output-port "k/lib.sls.fasl") (lambda (port) (put-bytevector port bytes))))
(define (t/slice bytes start n) (let ((b (make-bytevector n))) (bytevector-copy! bytes start b 0 n) b))
(define (t/prefix bytes n) (t/slice bytes 0 n))

(set-symbol-value! 't-cache-ran 'nothing)
(t/put-cache t/good-cache)
(t/touch "k/lib.sls.fasl" "2000-01-01")
(t/show "cache older than its source " (t/load "k/lib.sls"))
(t/touch "k/lib.sls" "1999-01-01")
(t/show "cache older than kelp " (t/load "k/lib.sls"))
(t/touch "k/lib.sls" "2001-01-01")
(t/put-cache (t/prefix t/good-cache 50))
(t/show "truncated " (t/load "k/lib.sls"))
(t/put-cache (t/prefix t/good-cache (- (bytevector-length t/good-cache) 3)))
(t/show "trailer cut " (t/load "k/lib.sls"))
(t/put-cache (let ((b (make-bytevector 3000)))
               (let fill ((k 0))
                 (when (< k 3000) (bytevector-u8-set! b k (mod (* k 37) 256)) (fill (+ k 1))))
               b))
(t/show "junk " (t/load "k/lib.sls"))
(t/put-cache (bytevector-copy t/good-cache))
(let ((flipped (bytevector-copy t/good-cache)))
  (let ((k (div (bytevector-length flipped) 2)))
    (bytevector-u8-set! flipped k (bitwise-xor 1 (bytevector-u8-ref flipped k))))
  (t/put-cache flipped))
(t/show "one byte changed " (t/load "k/lib.sls"))
;; A change that leaves well-formed fasl data: a letter of a symbol's name.
(let* ((flipped (bytevector-copy t/good-cache))
       (text (string->utf8 "t-cache-ran"))
       (at (let search ((k 0))
             (if (bytevector=? text (t/slice flipped k (bytevector-length text))) k (search (+ k 1))))))
  (bytevector-u8-set! flipped at (char->integer #\s))
  (t/put-cache flipped))
(t/show "one letter changed " (t/load "k/lib.sls"))
;; Well-formed and checked, but not the stored shape.
(let* ((payload (call-with-bytevector-output-port (lambda (port) (fasl-write '(k-id (k lib) 3) port))))
       (trailer (call-with-bytevector-output-port
                 (lambda (port)
                   (fasl-write (list 'kelp-library-cache (bytevector-length payload) (equal-hash payload)) port)))))
  (t/put-cache (u8-list->bytevector (append (bytevector->u8-list payload) (bytevector->u8-list trailer)))))
(t/show "other shape " (t/load "k/lib.sls"))
(t/show "never ran: " (symbol-value 't-cache-ran))
(t/put-cache t/good-cache)
(t/show "good again " (t/load "k/lib.sls") " ran " (symbol-value 't-cache-ran))

;; try-load-from-file installs from the cache when every dependency still
;; has its recorded id.
(t/install 'k-dep-id '(k dep) '() values)
(t/write-file "k/top.sls" "(library (k top) (import (k dep)))")
(t/touch "k/top.sls" "2001-01-01")
(t/serialize "k/top.sls" (t/contents 'k-top-id '(k top) '((k-dep-old-id (k dep))) '(set! t-top-ran #t)))
(t/show "changed dependency " ((t/lm 'try-load-from-file) "k/top.sls") " installed " ((t/lm 'library-exists?) '(k top)))
(t/serialize "k/top.sls" (t/contents 'k-top-id '(k top) '((k-dep-id (k dep))) '(set! t-top-ran 'yes)))
(t/show "same dependency " ((t/lm 'try-load-from-file) "k/top.sls") " installed " ((t/lm 'library-exists?) '(k top)))
((t/lm 'invoke-library) (t/find '(k top)))
(t/show "invoked from the cache: " (symbol-value 't-top-ran) " source file " ((t/lm 'library-source-file-name) (t/find '(k top))))

;; A cache that cannot be written leaves no file behind.
(t/write-file "k/bad.sls.fasl/inside" "")
(t/show "cache name is a directory " (t/serialize "k/bad.sls" (t/contents 'k-bad-id '(k bad) '() '(quote 0))))
(t/show "\nleft in k: " (list-sort string<? (filter (lambda (f) (not (member f '("." "..")))) (readdir "k"))))
(t/show "no directory " (t/serialize "none/x.sls" (t/contents 'k-x-id '(k x) '() '(quote 0))))

;; serialize-all writes the libraries that came from source.
(t/show "\nfrom source: "
        (let ((names '()))
          ((t/lm 'serialize-all) (lambda (file contents) (set! names (cons (cadr contents) names))) (lambda (code) code))
          (list-sort (lambda (a b) (string<? (symbol->string (cadr a)) (symbol->string (cadr b)))) names)))

;; Names kept in caches differ from run to run; plain gensyms repeat.
(let ((a ((t/lm 'library/unique-symbol) 'x))
      (b ((t/lm 'library/unique-symbol) 'x)))
  (t/show "unique names: same " (eq? a b) ", made from " (ungensym a) " " (ungensym b)
          ", a plain one is its own name " (let ((c ((t/lm 'library/unique-symbol)))) (eq? c (ungensym c)))))
(t/write-file "names.sps"
              "(import (rnrs) (kelp) (kelp bootstrap)) (write (list (gensym 'x) ((symbol-value 'library/unique-symbol) 'x)))")
(let* ((kelp (string-append (kelp-executable-path) "/kelp"))
       (run (lambda () (read (open-string-input-port (call-process (string-append kelp " names.sps"))))))
       (first (run))
       (second (run)))
  (t/show "two runs: gensyms equal " (eq? (car first) (car second))
          ", kept names equal " (eq? (cadr first) (cadr second))))
