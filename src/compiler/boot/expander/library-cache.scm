;; The compiled-library cache: beside a library's source file NAME, the file
;; NAME.fasl holds the library expanded and compiled, so a later run can
;; install it without expanding the source.
;;
;; The cache is one fasl datum, the list
;;   (id name version imp-descs vis-descs inv-descs subst env visit-code invoke-code visible?)
;; with a desc (id name) per library depended on, followed by a second datum,
;; (kelp-library-cache length check): the byte length of the first and the
;; equal-hash of its bytes. A cache is written to a new file beside it and
;; renamed over the cache name, so no reader meets half a cache. A cache is
;; used only when it is newer than its source and than the kelp executable
;; (its code names builtins by their positions in this build), when its check
;; and shape hold and when every library it depends on still has the recorded
;; id; otherwise the source is expanded, after a warning when the cache was
;; there but unusable. Progress and warnings go to the current error port.
;;
;; Offers: serialize-library, load-serialized-library, serialize-all,
;; try-load-from-file.

(define (library/warn template . args)
  (apply format (current-error-port) template args))

(define (library/desc library)
  (list (library-id library) (library-name library)))

;; The contents with their visit and invoke code (elements 8 and 9) replaced.
(define (library/replace-code contents replace)
  (let loop ((items contents) (k 0) (acc '()))
    (if (null? items)
        (reverse acc)
        (loop (cdr items) (+ k 1)
              (cons (if (or (= k 8) (= k 9)) (replace (car items)) (car items)) acc)))))

(define (serialize-all serializer compiler)
  (for-each
   (lambda (library)
     (let ((file (library-source-file-name library)))
       (when file
         (serializer file
                     (list (library-id library) (library-name library) (library-version library)
                           (map library/desc (library-imp* library))
                           (map library/desc (library-vis* library))
                           (map library/desc (library-inv* library))
                           (library-subst library) (library-env library)
                           (compiler (library-visit-code library))
                           (compiler (library-invoke-code library))
                           (library-visible? library))))))
   ((current-library-collection))))

;; --- Writing ----------------------------------------------------------------------

(define (library/shell-quote text)
  (call-with-string-output-port
   (lambda (port)
     (write-char #\' port)
     (string-for-each (lambda (c) (if (char=? c #\') (display "'\\''" port) (write-char c port))) text)
     (write-char #\' port))))

;; rename(2) through mv: one step, so the cache name holds the old cache or
;; the new one, never a part. -T refuses to move into a directory of that name.
(define (library/rename-file from to)
  (call-process (string-append "mv -f -T -- " (library/shell-quote from) " " (library/shell-quote to) " 2>&1")))

(define (library/delete-if-exists file)
  (when (file-exists? file)
    (delete-file file)))

;; A new file beside path, created exclusively: an existing name (a file or
;; a link planted there) is never opened. Gives (name . binary output port).
(define (library/create-temporary path)
  (let try ((attempt 0))
    (let ((name (string-append path "." (number->string (microseconds)) "-" (number->string attempt) ".tmp")))
      (guard (c ((and (i/o-file-already-exists-error? c) (< attempt 100)) (try (+ attempt 1))))
        (cons name (open-file-output-port name))))))

(define (library/write-cache cache contents)
  (let ((temporary #f))
    (guard (c (#t (when temporary
                    (guard (ignored (#t #f)) (close-port (cdr temporary)))
                    (guard (ignored (#t #f)) (library/delete-if-exists (car temporary))))
                  (guard (ignored (#t #f)) (library/delete-if-exists cache))
                  (library/warn "Warning:serialize-library failed ")
                  #f))
      (let ((bytes (call-with-bytevector-output-port
                    (lambda (port) ((symbol-value 'fasl-write!) contents port)))))
        (set! temporary (library/create-temporary cache))
        (let ((port (cdr temporary)))
          (put-bytevector port bytes)
          ((symbol-value 'fasl-write!) (list 'kelp-library-cache (bytevector-length bytes) (equal-hash bytes))
                                       port)
          (close-port port))
        (library/rename-file (car temporary) cache)
        (set! temporary #f)
        (library/warn "OK\n")
        #t))))

(define (serialize-library file contents)
  (library/warn "serialize-library ~a\n..." file)
  (let ((compile (lambda (code) ((symbol-value 'compile-w/o-halt) ((symbol-value 'expanded2core) code)))))
    (library/write-cache (string-append file ".fasl") (library/replace-code contents compile))))

;; --- Reading ----------------------------------------------------------------------

(define (library/symbol-list? x) (and (list? x) (for-all symbol? x)))

(define (library/descs? x)
  (and (list? x)
       (for-all (lambda (desc) (and (list? desc) (= (length desc) 2) (symbol? (car desc))
                                    (library/symbol-list? (cadr desc))))
                x)))

(define (library/alist? x value?)
  (and (list? x) (for-all (lambda (entry) (and (pair? entry) (symbol? (car entry)) (value? (cdr entry)))) x)))

(define (library/cache-shape? contents)
  (and (list? contents)
       (= (length contents) 11)
       (apply (lambda (id name version imp vis inv subst env visit-code invoke-code visible?)
                (and (symbol? id)
                     (pair? name) (library/symbol-list? name)
                     (list? version) (for-all (lambda (n) (and (integer? n) (exact? n) (>= n 0))) version)
                     (library/descs? imp) (library/descs? vis) (library/descs? inv)
                     (library/alist? subst symbol?)
                     (library/alist? env (lambda (binding) (and (pair? binding) (symbol? (car binding)))))
                     (vector? visit-code) (vector? invoke-code)
                     (boolean? visible?)))
              contents)))

;; The bytes of the first datum, when the trailer that follows it holds.
(define (library/cache-check? trailer bytes end)
  (and (list? trailer)
       (= (length trailer) 3)
       (eq? (car trailer) 'kelp-library-cache)
       (eqv? (cadr trailer) end)
       (let ((data (make-bytevector end)))
         (bytevector-copy! bytes 0 data 0 end)
         (eqv? (caddr trailer) (equal-hash data)))))

;; The stored list, or #f after a warning when the file cannot be used.
(define (library/read-cache cache)
  (let ((unusable (lambda (why)
                    (library/warn "Warning: library cache ~a is unusable (~a); the library is expanded from its source\n"
                                  cache why)
                    #f)))
    (guard (c (#t (unusable (if (message-condition? c) (condition-message c) c))))
      (let ((bytes (call-with-port (open-file-input-port cache) get-bytevector-all)))
        (if (eof-object? bytes)
            (unusable "empty file")
            (let* ((port (open-bytevector-input-port bytes))
                   (contents ((symbol-value 'fasl-read!) port))
                   (end (port-position port))
                   (trailer ((symbol-value 'fasl-read!) port)))
              (cond ((not (library/cache-check? trailer bytes end)) (unusable "damaged or not a library cache"))
                    ((not (library/cache-shape? contents)) (unusable "not a library cache"))
                    (else contents))))))))

;; The running executable's modification time, or #f where it cannot be known.
(define (library/executable-mtime)
  (guard (c (#t #f))
    (stat-mtime "/proc/self/exe")))

(define (load-serialized-library file success)
  (let ((cache (string-append file ".fasl")))
    (and (file-exists? cache)
         ((symbol-value 'file-newer?) cache file)
         (let ((built (library/executable-mtime)))
           (if (and built (> built (stat-mtime cache)))
               (begin
                 (library/warn "Warning: library cache ~a is older than the kelp executable; the library is expanded from its source\n"
                               cache)
                 #f)
               (let ((contents (library/read-cache cache)))
                 (and contents
                      (apply success
                             (library/replace-code
                              contents
                              (lambda (code) (lambda () ((symbol-value 'eval-compiled!) code))))))))))))

(define (try-load-from-file file)
  ((current-precompiled-library-loader)
   file
   (case-lambda
     ((id name version imp* vis* inv* subst env visit-procedure invoke-procedure visible?)
      (let check ((descs (append imp* vis* inv*)))
        (if (null? descs)
            (begin
              (install-library id name version imp* vis* inv* subst env visit-procedure invoke-procedure
                               #f #f visible? #f)
              #t)
            (let* ((desc (car descs))
                   (found (find-library-by-name (cadr desc))))
              (if (and (library? found) (eq? (car desc) (library-id found)))
                  (check (cdr descs))
                  (begin
                    (library/warn "WARNING: library ~s has an inconsistent dependency on library ~s; file ~s will be recompiled from source. l=~a label=~a (library-id l)=~a\n"
                                  name (cadr desc) file found (car desc) (and (library? found) (library-id found)))
                    #f))))))
     (others #f))))
