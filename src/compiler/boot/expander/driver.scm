;; The top-level driver: what R6RS mode does once the expander, the library
;; manager and the built-in libraries exist. It installs the built-in
;; libraries, builds the library path and the library-file extensions,
;; publishes a few procedures to the compiler image and the native side
;; through symbol values, and then runs the program file named on the command
;; line, or the read-eval-print loop (repl.scm) when there is none, under a
;; handler that prints an uncaught condition.
;;
;; Offers: driver/command-line (the parameter behind command-line),
;; trace-printer, load-r6rs-top-level, driver/load (behind load), load/args,
;; eval-top-level, driver/compile, compile->closure, pre-compile-r6rs-file,
;; driver/compile-r6rs-top-level, add-library-path!,
;; parse-and-add-library-path, local-library-path, condition-printer's
;; driver/condition-printer, record->field-alist, for-each-with-index,
;; driver/rpad, driver/write-field, driver/print-uncaught.

;; The arguments left after the options, the program file first.
(define driver/command-line (make-parameter *command-line-args*))

(define trace-printer (make-parameter write))

;; --- The library path ------------------------------------------------------------

;; A directory made absolute against the current directory, so that a program
;; that changes directory still finds its libraries.
(define (driver/expand-path path)
  (cond ((string=? path ".") (current-directory))
        ((and (> (string-length path) 0) (char=? (string-ref path 0) #\/)) path)
        (else (string-append (current-directory) "/" path))))

(define (add-library-path! path)
  (library-path (append (library-path) (list path))))

;; Each existing directory of a ":"-separated list, the last listed first;
;; a missing one draws the warning. Empty pieces (a doubled or trailing ":")
;; name no directory and are skipped.
(define (parse-and-add-library-path paths message)
  (when paths
    (for-each (lambda (piece)
                (cond ((string=? piece "") #f)
                      ((file-exists? piece) (add-library-path! (driver/expand-path piece)))
                      (else (format (current-error-port) message piece))))
              (reverse (string-split paths #\:)))))

(define (local-library-path filename)
  (cons (driver/expand-path ".") (library-path)))

;; --- Running programs -------------------------------------------------------------

;; Every datum of the file, with the reader's source information.
(define (driver/read-program filename)
  (with-input-from-file filename
    (lambda ()
      (let loop ((acc '()))
        (let ((datum (read)))
          (if (eof-object? datum)
              (reverse acc)
              (loop (cons datum acc))))))))

;; Expands the data as a top-level program and gives a procedure of no
;; arguments, to be called once, that invokes the libraries it needs and
;; runs it. The expanded code is let go before the compiler runs, and the
;; caller lets the data go before calling it: a large program's syntax is
;; then not live (and marked by every collection) through its compilation.
(define (driver/compile-r6rs-top-level data)
  (call-with-values
      (lambda () (top-level-expander data))
    (lambda (libraries code . more)
      (lambda ()
        (for-each invoke-library libraries)
        (let ((core (expanded->core code)))
          (set! code #f)
          (when (symbol-value 'debug-expand)
            (format (current-output-port) "program expanded=~s\n" core))
          (eval-core core))))))

(define (driver/compile-core core)
  (error 'comile-core "not implementated"))

;; The compiler that serialize-all hands each library's code to: the cache
;; writer compiles the core code itself.
(define (driver/compile-core-expr code) code)

(define (driver/pre-compile-r6rs-top-level data)
  (call-with-values
      (lambda () (top-level-expander data))
    (lambda (libraries code . more)
      (for-each invoke-library libraries)
      (driver/compile-core (expanded->core code)))))

(define (load-r6rs-top-level filename how . args)
  (parameterize ((library-path (local-library-path filename)))
    (let ((data (driver/read-program filename)))
      (case how
        ((closure) (driver/pre-compile-r6rs-top-level data))
        ((load)
         (parameterize ((driver/command-line (cons filename (if (pair? args) (car args) '()))))
           (let ((run (driver/compile-r6rs-top-level data)))
             (set! data #f)
             (run))))
        ((compile)
         (driver/compile-r6rs-top-level data)
         (serialize-all serialize-library driver/compile-core-expr))
        (else (void))))))

;; The program named on the command line: its library path is set rather
;; than bound (its command line is the parameter's first value already), so
;; that no frames of the driver's come between the program and the top in
;; its stack traces.
(define (driver/run-program filename)
  (library-path (local-library-path filename))
  ((driver/compile-r6rs-top-level (driver/read-program filename))))

;; A file loaded from a running program sees its own name in front of the
;; running program's arguments.
(define (driver/load filename)
  (load-r6rs-top-level filename 'load (cdr (driver/command-line)))
  (void))

(define (load/args filename arguments)
  (load-r6rs-top-level filename 'load arguments)
  (void))

(define (eval-top-level form)
  (expand/eval form (interaction-environment)))

(define (driver/compile filename) (load-r6rs-top-level filename 'compile))
(define (compile->closure filename) (load-r6rs-top-level filename 'closure))
(define (pre-compile-r6rs-file filename) (load-r6rs-top-level filename 'compile))

;; --- Printing conditions ----------------------------------------------------------

(define (for-each-with-index procedure list)
  (let loop ((list list) (i 1))
    (when (pair? list)
      (procedure i (car list))
      (loop (cdr list) (+ i 1)))))

;; The display text of value, padded with copies of pad to n characters.
(define (driver/rpad value pad n)
  (let loop ((text (format "~a" value)))
    (if (>= (string-length text) n)
        text
        (loop (string-append text pad)))))

;; ((field . value) ...) of the record's own type, then of its parent, and
;; so on to the root.
(define (record->field-alist record)
  (let loop ((rtd (record-rtd record)) (acc '()))
    (if (not rtd)
        acc
        (loop (record-type-parent rtd)
              (append acc
                      (map-with-index
                       (lambda (k field)
                         (let ((value ((record-accessor rtd k) record)))
                           (cons field (if (symbol? value) (ungensym value) value))))
                       (vector->list (record-type-field-names rtd))))))))

;; A field's value as write prints it, but a syntax object in it (an
;; irritant of a transformer's own error, say) as #<syntax datum>. The walk
;; is bounded, so a large or cyclic value without syntax objects is written
;; as it is, and one with them is cut short with "...".
(define (driver/write-field value port)
  (define budget 10000)
  (define (has-syntax? x)
    (set! budget (- budget 1))
    (cond ((< budget 0) #f)
          ((stx? x) #t)
          ((pair? x) (or (has-syntax? (car x)) (has-syntax? (cdr x))))
          ((vector? x) (exists has-syntax? (vector->list x)))
          (else #f)))
  (define (out x)
    (set! budget (- budget 1))
    (cond ((< budget 0) (display "..." port))
          ((stx? x)
           (display "#<syntax " port)
           (write (strip x) port)
           (display ">" port))
          ((pair? x)
           (display "(" port)
           (out (car x))
           (let loop ((rest (cdr x)))
             (cond ((null? rest))
                   ((< budget 0) (display " ..." port))
                   ((pair? rest) (display " " port) (out (car rest)) (loop (cdr rest)))
                   (else (display " . " port) (out rest))))
           (display ")" port))
          ((vector? x)
           (display "#" port)
           (out (vector->list x)))
          (else (write x port))))
  (if (has-syntax? value)
      (begin (set! budget 10000) (out value))
      (write value port)))

(define (driver/simple-condition-name c)
  (if (record? c) (symbol->string (record-type-name (record-rtd c))) (format "~a" c)))

(define (driver/condition-printer condition port)
  (let* ((conditions (simple-conditions condition))
         (n (fold-left (lambda (n c) (max n (string-length (driver/simple-condition-name c)))) 0 conditions)))
    (display " Condition components:\n" port)
    (for-each-with-index
     (lambda (i c)
       (format port " ~d. ~a" i (driver/rpad (driver/simple-condition-name c) " " n))
       (let ((fields (if (record? c) (record->field-alist c) '())))
         (if (null? fields)
             (newline port)
             (for-each-with-index
              (lambda (k field)
                (unless (= k 1) (display (make-string (+ n 4) #\space) port))
                (display "       " port)
                (display (car field) port)
                (display ": " port)
                (driver/write-field (cdr field) port)
                (newline port))
              fields))))
     conditions)))

;; The handler of the whole run: it prints what was raised and returns, so
;; after a raise the process ends through the native escape (status 255) and
;; after raise-continuable the program goes on.
(define (driver/print-uncaught c)
  (if (condition? c)
      (driver/condition-printer c (current-error-port))
      (format (current-error-port) "\n Non-condition object:\n     ~a\n" c)))

;; --- Start-up ----------------------------------------------------------------------

(builtin/install-libraries!)
(current-precompiled-library-loader load-serialized-library)

(set-symbol-value! 'load driver/load)
(set-symbol-value! 'pre-compile-r6rs-file pre-compile-r6rs-file)
(set-symbol-value! 'eval-r6rs eval-top-level)
(set-symbol-value! 'int-env-syms interaction-environment-symbols)
(set-symbol-value! 'expanded2core expanded->core)
(set-symbol-value! 'trace-printer trace-printer)
(set-symbol-value! 'compile-r6rs-top-level 'compile-r6rs-top-level)
(set-symbol-value! 'create-non-continuable-violation condition/non-continuable-violation)

(parse-and-add-library-path (get-environment-variable "KELP_LOADPATH")
                            "** WARN in environment variable 'KELP_LOADPATH': directory ~s not exist\n")
(parse-and-add-library-path (symbol-value '%loadpath)
                            "** WARN in command-line option '--loadpath': directory ~s not exist\n")
;; The executable's directory comes with a trailing "/".
(add-library-path! (let ((directory (or (kelp-executable-path) (current-directory))))
                     (string-append (if (and (> (string-length directory) 1)
                                             (char=? (string-ref directory (- (string-length directory) 1)) #\/))
                                        (substring directory 0 (- (string-length directory) 1))
                                        directory)
                                    "/lib")))
(add-library-path! (string-append (standard-library-path) "/lib"))
(library-extensions (append (map (lambda (e) (string-append ".kelp" e)) (library-extensions))
                            (library-extensions)))

(let ((args (driver/command-line)))
  (with-exception-handler
   driver/print-uncaught
   (lambda ()
     (cond ((null? args) (repl))
           ((not (file-exists? (car args)))
            (format (current-error-port) "kelp: cannot find program file ~s\n" (car args))
            (exit 1))
           (else (driver/run-program (car args)))))))
