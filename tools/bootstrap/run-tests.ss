;; The host tests of the compiler: the shared case table
;; (tests/compiler/cases.scm), the generated tables, and the compilation of
;; the compiler's own sources into an image that reads back unchanged.
;; With the argument "show" it prints what each row produces instead.
(load (string-append (or (getenv "KELP_TOP") ".") "/tools/bootstrap/kit.ss"))
(load (string-append kit-top "/tools/bootstrap/vm.ss"))
(load (string-append kit-top "/tools/bootstrap/fixpoint.ss"))

;; The compiler compiled on the host, running on the kit's interpreter.
(define host-image (boot-vm! kit-top))

(define show-mode (member "show" (command-line)))
(define passed 0)
(define failed 0)

(define (report ok? what detail)
  (if ok?
      (set! passed (+ passed 1))
      (begin
        (set! failed (+ failed 1))
        (display "FAIL: ") (write what) (newline)
        (display "      ") (write detail) (newline))))

;; Code words in the table: an instruction as its name, other words as they
;; are; a label object as (label NAME).
(define (render-word w labels)
  (cond ((instruction? w) (instruction-name w))
        ((kinsn? w) (list 'compiler-instruction (instruction-name w)))
        ((and (label-marker? w) (assq-ref-by-value w labels)) => (lambda (name) (list 'label name)))
        (else w)))

(define (assq-ref-by-value obj alist)
  (let loop ((l alist)) (cond ((null? l) #f) ((eq? (cdar l) obj) (caar l)) (else (loop (cdr l))))))

(define (render code labels)
  (map (lambda (w) (render-word w labels)) (if (vector? code) (vector->list code) code)))

;; Instructions as names, also inside nested lists.
(define (deep-render v)
  (cond ((pair? v) (cons (deep-render (car v)) (deep-render (cdr v))))
        (else (render-word v '()))))

;; (label NAME) in an input gives the same label object for the same name.
(define (input-word x labels)
  (cond ((and (pair? x) (eq? (car x) 'label))
         (let ((e (assq (cadr x) (car labels))))
           (if e (cdr e)
               (let ((l ($label #f)))
                 (set-car! labels (cons (cons (cadr x) l) (car labels)))
                 l))))
        ((and (symbol? x) (memq x (vector->list instruction-names))) (I x))
        (else x)))

(define (error-text c)
  (if (message-condition? c) (condition-message c) (format "~a" c)))

(define (run-row row)
  (let ((kind (car row)))
    (guard (c (#t (list 'error (error-text c)
                        (if (irritants-condition? c) (condition-irritants c) '()))))
      (case kind
        ((compile compile-no-optimize compile-partial)
         (render ((kelp-ref kind) (cadr row)) '()))
        ((compile-error)
         ((kelp-ref 'compile) (cadr row))
         'no-error)
        ((run run-error)
         ;; Compiled by the compiler running on the interpreter, then run.
         (vm-run-image (vm-call-global 'compile (cadr row))))
        ((eval eval-error)
         (let ((v (vm-run-image (vm-call-global 'compile (cadr row)))))
           (deep-render v)))
        ((builder)
         (let ((labels (list '())) (cb (make-code-builder)))
           (for-each
            (lambda (op)
              (let ((args (map (lambda (x) (input-word x labels)) (cdr op))))
                (case (car op)
                  ((insn0) (code-builder-put-insn-arg0! cb (I (cadr op))))
                  ((insn1) (code-builder-put-insn-arg1! cb (I (cadr op)) (cadr args)))
                  ((insn2) (code-builder-put-insn-arg2! cb (I (cadr op)) (cadr args) (caddr args)))
                  ((extra) (code-builder-put-extra1! cb (car args))))))
            (cadr row))
           (render (code-builder-emit cb) (car labels))))
        ((fasl)
         (let-values (((port get) (open-bytevector-output-port)))
           (fasl-write-object (cadr row) port)
           (let ((bytes (get)))
             (if (equal? (fasl-read-object (open-bytevector-input-port bytes)) (cadr row))
                 (bytevector->u8-list bytes)
                 (list 'does-not-read-back (bytevector->u8-list bytes))))))
        ((fixup)
         (let ((labels (list '())))
           (render (pass4/fixup-labels
                    (list->vector (map (lambda (x) (input-word x labels)) (cadr row))))
                   '())))
        (else (error 'run-tests "unknown row kind" kind))))))

(define (check-row row)
  (let ((actual (run-row row)))
    (if show-mode
        (begin (write (list (car row) (cadr row) actual)) (newline))
        (case (car row)
          ((compile-error run-error eval-error)
           (report (and (pair? actual) (eq? (car actual) 'error)
                        (equal? (cadr actual) (caddr row)))
                   row actual))
          (else (report (equal? actual (caddr row)) row actual))))))

(define top kit-top)

(for-each check-row
          (call-with-input-file (string-append top "/tests/compiler/cases.scm")
            (lambda (p) (let loop ((acc '()))
                          (let ((x (read p))) (if (eof-object? x) (reverse acc) (loop (cons x acc))))))))

;; Builtins are reached by position: free variable i is table entry 485 - i.
(let ((c (kelp-ref 'compile)))
  (report (equal? (render (c 'number?) '()) '(REFER_FREE 0 HALT)) 'number?-is-free-0 (render (c 'number?) '()))
  (report (equal? (render (c 'socket-port) '()) '(REFER_FREE 485 HALT)) 'socket-port-is-free-485
          (render (c 'socket-port) '()))
  (report (= (length (kelp-ref '*free-vars-decl*)) 486) 'free-vars-decl-length
          (length (kelp-ref '*free-vars-decl*))))

;; The compiled compiler compiles its own sources to the same code.
(let ((vm-image (guard (c (#t (error-text c))) (vm-compile-files (compiler-source-files top)))))
  (report (equal? vm-image host-image) 'fixpoint
          (if (vector? vm-image) (list (vector-length vm-image) (vector-length host-image)) vm-image)))

;; The compiler compiles its own sources; the image reads back the same.
(let* ((image (guard (c (#t (report #f 'self-compile (error-text c)) #f))
                (set! gensym-counter 0)
                (compile-source-files (compiler-source-files top))))
       (bytes (and image
                   (let-values (((port get) (open-bytevector-output-port)))
                     (fasl-write-object image port)
                     (get))))
       (back (and bytes (fasl-read-object (open-bytevector-input-port bytes)))))
  (when image
    (report #t 'self-compile '())
    (report (equal? image back) 'image-reads-back 'differs)
    (report (eq? (vector-ref image (- (vector-length image) 1)) (I 'HALT)) 'image-ends-with-halt '())
    (report (eq? (vector-ref image 0) (I 'UNDEF)) 'image-begins-with-undef (vector-ref image 0))
    ;; Instructions used as data are CompilerInstructions, standing only as
    ;; constant operands or in constant lists; instruction positions hold
    ;; plain instructions.
    (let loop ((i 0) (as-data 0) (misplaced 0))
      (if (< i (vector-length image))
          (let ((w (vector-ref image i)))
            (cond
             ((instruction? w)
              (let* ((m (operand-count w))
                     (operands (let collect ((k 1) (acc '()))
                                 (if (> k m) acc (collect (+ k 1) (cons (vector-ref image (+ i k)) acc)))))
                     (data (filter (lambda (x) (and (kinsn? x) (kinsn-compiler? x))) operands))
                     (in-lists (apply + (map (lambda (x)
                                               (if (list? x)
                                                   (length (filter (lambda (y) (and (kinsn? y) (kinsn-compiler? y))) x))
                                                   0))
                                             operands))))
                (loop (+ i m 1) (+ as-data (length data) in-lists)
                      (if (and (pair? data)
                               (not (memq (instruction-name w)
                                          '(CONSTANT CONSTANT_PUSH PUSH_CONSTANT REFER_LOCAL_PUSH_CONSTANT))))
                          (+ misplaced 1)
                          misplaced))))
             (else (loop (+ i 1) as-data (+ misplaced 1)))))
          (report (and (> as-data 0) (= misplaced 0)) 'compiler-instructions-as-data
                  (list as-data misplaced))))
    ;; Closures name the file and the line of their form's closing parenthesis.
    (let* ((first-closure (let loop ((i 0))
                            (if (eq? (vector-ref image i) (I 'CLOSURE)) i (loop (+ i 1)))))
           (src (vector-ref image (+ first-closure 6)))
           (text (call-with-input-file (string-append top "/src/compiler/boot/iform.scm")
                   get-string-all))
           (line (let loop ((i 0) (line 1))
                   (cond ((string=? (substring text i (+ i 22)) "(define ($const value)") line)
                         ((char=? (string-ref text i) #\newline) (loop (+ i 1) (+ line 1)))
                         (else (loop (+ i 1) line))))))
      (report (equal? src (list (list "iform.scm" line) '$const 'value)) 'closure-source-info src))
    (unless show-mode
      (display "image: ") (display (vector-length image)) (display " words, ")
      (display (bytevector-length bytes)) (display " bytes") (newline))))

;; The same fixpoint with the real base library in place of the prelude,
;; when it is there: the compiler image as it will boot.
(let ((library (string-append top "/src/compiler/boot/base-library.scm")))
  (when (file-exists? library)
    (let ((result
           (guard (c (#t (list 'error (error-text c)
                               (if (irritants-condition? c) (condition-irritants c) '()))))
             (set! vm-globals (make-eq-hashtable))
             (set! gensym-counter 0)
             (let ((files (compiler-source-files top)))
               (vm-init! (kelp-ref '*free-vars-decl*) (host-natives))
               (vm-run-image (compile-source-files (cons library files)))
               (equal? (vm-compile-files files) host-image)))))
      (report (eq? result #t) 'fixpoint-with-base-library result))))

(set! failed (+ failed (or (string->number (or (getenv "KELP_STALE_TABLES") "0")) 0)))
(display passed) (display " passed, ") (display failed) (display " failed") (newline)
(exit (if (= failed 0) 0 1))
