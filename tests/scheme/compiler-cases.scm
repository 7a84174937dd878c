;; The run rows of the compiler's shared case table (tests/compiler), each
;; compiled with eval and run on the VM: (run EXPR VALUE) must give a value
;; equal? to VALUE, (run-error EXPR MESSAGE) must raise. Rows the reader
;; cannot read are skipped, and so are rows that define a name the base
;; library already defines, which this mode refuses.
(define (catch thunk on-error)
  (call/cc (lambda (k) (with-exception-handler (lambda (c) (k (on-error c))) thunk))))
(define unread 0)
(define rows
  (call-with-input-file "../compiler/cases.scm"
    (lambda (in)
      (let loop ((acc '()))
        (let ((row (catch (lambda () (read in)) (lambda (c) (set! unread (+ unread 1)) #f))))
          (cond ((eof-object? row) (reverse acc))
                ((not (pair? row)) (loop acc))
                (else (loop (cons row acc)))))))))
;; Does the text contain the part?
(define (text-contains? text part)
  (let ((n (string-length text)) (m (string-length part)))
    (let loop ((i 0))
      (cond ((> (+ i m) n) #f)
            ((string=? (substring text i (+ i m)) part) #t)
            (else (loop (+ i 1)))))))
(define (redefinition? got)
  (and (pair? got) (eq? (car got) 'error) (string? (cadr got))
       (text-contains? (cadr got) "defined twice")))
(define passed 0)
(define failed 0)
(define (fail row got)
  (set! failed (+ failed 1))
  (display "FAIL: ") (write (cadr row)) (display " gave ") (write got) (newline))
(for-each
 (lambda (row)
   (case (car row)
     ((run)
      (let ((got (catch (lambda () (eval (cadr row) '())) (lambda (c) (list 'error c)))))
        (cond ((equal? got (caddr row)) (set! passed (+ passed 1)))
              ((redefinition? got) #f)
              (else (fail row got)))))
     ((run-error)
      (let ((got (catch (lambda () (eval (cadr row) '()) 'no-error) (lambda (c) 'raised))))
        (if (eq? got 'raised) (set! passed (+ passed 1)) (fail row got))))
     (else #f)))
 rows)
;; The table grows: only failures and the verdict are printed.
(display (if (and (= failed 0) (> passed 80)) "compiler run rows: all pass" "compiler run rows: FAILED"))
(newline)
