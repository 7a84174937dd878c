;; Libraries on disk: a library name's file name, the library path and
;; extensions, the file and library locators, and loading a library that is
;; not installed yet.
;;
;; A library name never leads out of the library directories: a name part
;; spelled . or .. has its dots escaped like any character outside the kept
;; set, so (.. secret) is looked up as /%2e%2e/secret, never ../secret.
;; The path starts with the current directory: libraries and their caches
;; are found there first.
;;
;; Offers: library-name->file-name; the parameters library-path,
;; library-extensions, file-locator and library-locator; find-external-library.

;; "%" and two characters for code c: c divided by 16, then c modulo 16;
;; 0-9 as digits, v >= 10 as the character a + v - 10, so codes below 256 give
;; lower-case hexadecimal and larger ones a first character beyond f. The
;; surrogate range holds no characters: such a first character moves past it.
(define (library/escape-char c port)
  (let ((digit (lambda (v)
                 (let ((code (if (< v 10) (+ 48 v) (+ 97 (- v 10)))))
                   (integer->char (if (and (>= code #xd800) (< code #xe000)) (+ code #x800) code)))))
        (code (char->integer c)))
    (write-char #\% port)
    (write-char (digit (div code 16)) port)
    (write-char (digit (mod code 16)) port)))

(define (library/kept-char? c)
  (or (and (char<=? #\a c) (char<=? c #\z))
      (and (char<=? #\A c) (char<=? c #\Z))
      (and (char<=? #\0 c) (char<=? c #\9))
      (memv c '(#\- #\. #\_ #\~))))

(define (library-name->file-name name)
  (call-with-string-output-port
   (lambda (port)
     (for-each
      (lambda (part)
        (let* ((text (symbol->string part))
               (dots? (or (string=? text ".") (string=? text ".."))))
          (write-char #\/ port)
          (string-for-each
           (lambda (c)
             (if (and (not dots?) (library/kept-char? c))
                 (write-char c port)
                 (library/escape-char c port)))
           text)))
      name))))

(define library-path
  (make-parameter '(".") (library/string-list-guard 'library-path)))

(define library-extensions
  (make-parameter '(".sls" ".ss" ".scm") (library/string-list-guard 'library-extensions)))

;; The condition of a library no file was found for: its name and every
;; file name tried, in the order tried. The type is made on the first
;; failure; its fixed uid makes every later failure reuse it.
(define library/resolution-rcd #f)

(define (library/make-resolution-condition name files)
  (unless library/resolution-rcd
    (let ((rtd (make-record-type-descriptor '&library-resolution condition/&condition-rtd
                                            'kelp/&library-resolution #f #f
                                            '#((immutable library) (immutable files)))))
      (set! library/resolution-rcd (make-record-constructor-descriptor rtd condition/&condition-rcd #f))))
  ((record-constructor library/resolution-rcd) name files))

(define (library/default-file-locator name)
  (let ((file (library-name->file-name name)))
    (let next-directory ((directories (library-path)) (tried '()))
      (if (null? directories)
          (raise (condition (make-error)
                            (make-who-condition 'expander)
                            (make-message-condition "cannot locate library in library-path")
                            (library/make-resolution-condition name (reverse tried))))
          (let next-extension ((extensions (library-extensions)) (tried tried))
            (if (null? extensions)
                (next-directory (cdr directories) tried)
                (let ((path (string-append (car directories) file (car extensions))))
                  (if (file-exists? path)
                      path
                      (next-extension (cdr extensions) (cons path tried))))))))))

(define (library/default-library-locator name)
  (let ((file ((file-locator) name)))
    (unless file
      (assertion-violation #f "cannot file library" name))
    (unless (try-load-from-file file)
      ((current-library-expander)
       (with-input-from-file file read)
       file
       (lambda (found)
         (unless (equal? found name)
           (assertion-violation
            'import
            (call-with-string-output-port
             (lambda (port)
               (display "expected to find library " port)
               (write name port)
               (display " in file " port)
               (display file port)
               (display ", found " port)
               (write found port)
               (display " instead" port))))))))))

(define file-locator
  (make-parameter library/default-file-locator (library/procedure-guard 'file-locator)))

(define library-locator
  (make-parameter library/default-library-locator (library/procedure-guard 'library-locator)))

;; The names of the libraries being loaded, innermost first.
(define library/external-pending (make-parameter '()))

(define (find-external-library name)
  (when (member name (library/external-pending))
    (assertion-violation #f "circular attempt to import library was detected" name))
  (parameterize ((library/external-pending (cons name (library/external-pending))))
    ((library-locator) name)
    (or (library/installed-named name)
        (assertion-violation #f "handling external library did not yield the correct library" name))))
