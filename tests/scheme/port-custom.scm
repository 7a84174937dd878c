;; Custom ports: read! is asked for as many units as the caller wants, and
;; the results of read!, write! and get-position are checked.
(define (show . xs) (for-each (lambda (x) (write x) (display " ")) xs) (newline))
(define (condition-kinds thunk)
  (guard (e (#t (filter (lambda (k) (rxmatch (string->regexp (symbol->string k)) e))
                        '(&assertion &i/o-read &i/o-write))))
    (thunk)
    'no-condition))

;; A source of text or bytes that records the counts read! is asked for.
(define (recording-source make-port data size copy!)
  (let ((at 0) (counts '()))
    (values (make-port
             "source"
             (lambda (target start count)
               (set! counts (cons count counts))
               (let ((n (min count (- (size data) at))))
                 (copy! data at target start n)
                 (set! at (+ at n))
                 n))
             #f #f #f)
            (lambda () (reverse counts)))))
(define (text-source text)
  (recording-source make-custom-textual-input-port text string-length
                    (lambda (from at to start n)
                      (do ((i 0 (+ i 1))) ((= i n)) (string-set! to (+ start i) (string-ref from (+ at i)))))))
(define (byte-source bv)
  (recording-source make-custom-binary-input-port bv bytevector-length bytevector-copy!))

(receive (port counts) (text-source "hello, world")
  (show 'get-string-n (get-string-n port 5) (counts))
  (show 'get-string-all (get-string-all port) (counts)))
(receive (port counts) (byte-source #vu8(1 2 3 4 5 6 7 8))
  (show 'get-bytevector-n (get-bytevector-n port 6) (counts))
  (show 'get-bytevector-all (get-bytevector-all port) (counts)))

;; read! results outside 0..count are the program's error, not a loop.
(define (bad-text-reader result)
  (make-custom-textual-input-port "bad" (lambda (s start count) result) #f #f #f))
(define (bad-byte-reader result)
  (make-custom-binary-input-port "bad" (lambda (bv start count) result) #f #f #f))
(show 'read!-results
      (condition-kinds (lambda () (get-string-all (bad-text-reader -1))))
      (condition-kinds (lambda () (get-char (bad-text-reader 2))))
      (condition-kinds (lambda () (get-u8 (bad-byte-reader 'x))))
      (condition-kinds (lambda () (get-bytevector-all (bad-byte-reader -1)))))

;; A textual write! result is checked as a binary one is.
(define (text-sink result)
  (make-custom-textual-output-port "sink" (lambda (s start count) result) #f #f #f))
(show 'write!-results
      (condition-kinds (lambda () (put-char (text-sink 1) #\a)))
      (condition-kinds (lambda () (put-char (text-sink 0) #\a)))
      (condition-kinds (lambda () (put-string (text-sink 'done) "ab"))))

;; A binary port's position is an exact integer; a textual one may be any
;; value set-position! understands.
(show 'get-position
      (condition-kinds
       (lambda () (port-position (make-custom-binary-input-port "p" (lambda (bv s c) 0) (lambda () 'here) #f #f))))
      (port-position (make-custom-textual-input-port "p" (lambda (s st c) 0) (lambda () 'here) #f #f)))
