;; The read-eval-print loop, which the driver runs when no program file is
;; given. Each cycle prints the prompt "kelp>", reads lines until the
;; parentheses and the brackets balance, evaluates the data of the text in
;; the interaction environment and writes their values. What is raised
;; while a cycle reads or evaluates is printed on the error port, and the
;; loop goes on, unless the input port itself fails (status 255); at the end
;; of the input the text read so far is evaluated and the process exits with
;; status 0.
;;
;; Offers: repl, and repl/balanced? for the tests.

;; Whether "(" against ")" and "[" against "]" balance over every character
;; of the text, those in strings and comments too; a count may go below zero
;; on the way.
(define (repl/balanced? text)
  (let ((n (string-length text)))
    (let loop ((i 0) (parens 0) (brackets 0))
      (if (= i n)
          (and (= parens 0) (= brackets 0))
          (case (string-ref text i)
            ((#\() (loop (+ i 1) (+ parens 1) brackets))
            ((#\)) (loop (+ i 1) (- parens 1) brackets))
            ((#\[) (loop (+ i 1) parens (+ brackets 1)))
            ((#\]) (loop (+ i 1) parens (- brackets 1)))
            (else (loop (+ i 1) parens brackets)))))))

;; Evaluates every datum of the text in turn and writes each value, one per
;; line, so that nothing typed on a line is dropped; text with no datum
;; (empty, blank or only a comment) does nothing.
(define (repl/evaluate-and-print text)
  (let ((port (open-string-input-port text)))
    (let loop ((datum (read port)) (first? #t))
      (unless (eof-object? datum)
        (unless first? (newline))
        (write (eval-top-level datum))
        (loop (read port) #f)))))

;; One cycle: lines are joined with a line break between them, so that a
;; line ending in a comment does not swallow the next one.
(define (repl/cycle)
  (let read-more ((text #f))
    (let ((line (repl/read-line)))
      (if (eof-object? line)
          (begin
            (when text (repl/evaluate-and-print text))
            (exit))
          (let ((text (if text (string-append text "\n" line) line)))
            (if (repl/balanced? text)
                (repl/evaluate-and-print text)
                (read-more text)))))))

;; A line of the input. A failure of the input port itself (a closed
;; descriptor, a directory) would come back at every prompt: it is reported
;; once and ends the process with status 255.
(define (repl/read-line)
  (with-exception-handler
   (lambda (c)
     (repl/report c)
     (exit 255))
   (lambda () (get-line (current-input-port)))))

(define (repl/report c)
  (display "\nUnhandled exception:\n\n" (current-error-port))
  (if (condition? c)
      (driver/condition-printer c (current-error-port))
      (format (current-error-port) "  Non-condition object:\n     ~a\n" c)))

(define (repl . ignored)
  (let loop ()
    (display "kelp>")
    (let ((raised (call/cc
                   (lambda (escape)
                     (with-exception-handler
                      (lambda (c) (escape (list c)))
                      (lambda () (repl/cycle) #f))))))
      (when raised (repl/report (car raised))))
    (newline)
    (loop)))
