;; Port faults that lost data or gave wrong results: each line names the
;; case and shows what the program sees.
(define (show . xs) (for-each (lambda (x) (write x) (display " ")) xs) (newline))
(define scratch (or (get-environment-variable "KELP_TEST_TMPDIR") "/tmp"))
(define (in-scratch name) (string-append scratch "/" name))
;; The condition types a builtin raised (the text form of -5 mode).
(define (condition-kinds thunk)
  (guard (e (#t (filter (lambda (k) (rxmatch (string->regexp (symbol->string k)) e))
                        '(&assertion &i/o-read &i/o-write &i/o-port &i/o-file-does-not-exist
                          &i/o-invalid-position &i/o-decoding))))
    (thunk)
    'no-condition))

;; Writing to a closed port raises, for put-u8 and put-string as for put-char.
(define t-bin (open-file-output-port (in-scratch "closed.bin") (make-file-options '(no-fail))))
(close-port t-bin)
(show 'put-u8-closed (condition-kinds (lambda () (put-u8 t-bin 1))))
(define t-text (open-output-file (in-scratch "closed.txt")))
(close-port t-text)
(show 'put-string-closed (condition-kinds (lambda () (put-string t-text "abc"))))

;; Text and bytes on standard output keep their order: one binary port.
(write 'A)
(put-bytevector (standard-output-port) #vu8(66 10))
(show 'same-standard-port (eq? (standard-output-port) (standard-output-port)))

;; Bad bytes are replaced (U+FFFD), never dropped: the native transcoder,
;; open-input-file.
(show 'native-mode (transcoder-error-handling-mode (native-transcoder)))
(show 'native-decoding (map char->integer (string->list (bytevector->string #vu8(65 255 66) (native-transcoder)))))
(call-with-port (open-file-output-port (in-scratch "bad.txt") (make-file-options '(no-fail)))
  (lambda (p) (put-bytevector p #vu8(120 255 121))))
(show 'open-input-file (map char->integer (string->list (call-with-input-file (in-scratch "bad.txt") get-string-all))))

;; A UTF-8 byte-order mark is skipped at the start of a port (and by
;; bytevector->string), kept by utf8->string and anywhere later.
(show 'utf8-mark (get-string-all (open-bytevector-input-port #vu8(#xEF #xBB #xBF 65) (native-transcoder)))
      (bytevector->string #vu8(#xEF #xBB #xBF 65) (native-transcoder))
      (string-length (utf8->string #vu8(#xEF #xBB #xBF 65)))
      (string-length (bytevector->string #vu8(65 #xEF #xBB #xBF) (native-transcoder))))

;; The UTF-16 byte order a mark names belongs to the port that read it.
(define t-utf16 (make-transcoder (utf-16-codec)))
(define t-le (open-bytevector-input-port #vu8(#xFF #xFE 65 0 66 0) t-utf16))
(define t-be (open-bytevector-input-port #vu8(0 67 0 68) t-utf16))
(let* ((a (get-char t-le))
       (out (string->bytevector "E" t-utf16))  ; output never follows what was read
       (c (get-char t-be))
       (b (get-char t-le))
       (d (get-char t-be)))
  (show 'utf16-ports a c b d out))

;; write output reads back: controls in strings and characters, the empty
;; symbol.
(define (round-trip x)
  (read (open-string-input-port (call-with-string-output-port (lambda (o) (write x o))))))
(define t-data (list (list->string (map integer->char '(0 1 9 13 27 31 127 133 160 8232 8233)))
                     (string->symbol "") (list (string->symbol "") 'a)
                     (integer->char 1) (integer->char 133) (integer->char 8232) (integer->char 0)))
(show 'round-trip (map (lambda (x) (equal? (round-trip x) x)) t-data))
(show 'written (call-with-string-output-port (lambda (o) (write (list->string (map integer->char '(0 1 133))) o))))

;; get-bytevector-n reads to the count or the end, whatever the count.
(show 'large-count (bytevector-length (get-bytevector-n (open-bytevector-input-port (make-bytevector 200000 7)) 100000000)))

;; Binary read failures raise &i/o-read (reading /proc/self/mem at offset 0
;; fails: nothing is mapped there).
(define (mem-port) (open-file-input-port "/proc/self/mem"))
(show 'read-failures
      (condition-kinds (lambda () (get-u8 (mem-port))))
      (condition-kinds (lambda () (get-bytevector-n (mem-port) 10)))
      (condition-kinds (lambda () (get-bytevector-n! (mem-port) (make-bytevector 10) 0 10)))
      (condition-kinds (lambda () (get-bytevector-some (mem-port))))
      (condition-kinds (lambda () (get-bytevector-all (mem-port)))))

;; Positions beyond 512 MiB (a sparse file).
(define t-far 600000000)
(call-with-port (open-file-output-port (in-scratch "far.bin") (make-file-options '(no-fail)))
  (lambda (p) (set-port-position! p t-far) (put-u8 p 42) (show 'far-position (port-position p))))
(call-with-port (open-file-input-port (in-scratch "far.bin"))
  (lambda (p) (set-port-position! p t-far) (show 'far-byte (get-u8 p) (port-position p))))
(delete-file (in-scratch "far.bin"))
(show 'negative-position
      (condition-kinds (lambda () (set-port-position! (open-bytevector-input-port #vu8(1)) -1))))

;; Input/output ports: closed by close-input-port and close-output-port; the
;; buffer mode of a transcoded one is that of its binary port.
(define (io-port mode)
  (open-file-input/output-port (in-scratch "io.bin") (make-file-options '(no-fail)) mode (native-transcoder)))
(show 'io-buffer-modes (output-port-buffer-mode (io-port 'line)) (output-port-buffer-mode (io-port 'block))
      (output-port-buffer-mode (io-port 'none)))
(let ((a (io-port 'block)) (b (open-file-input/output-port (in-scratch "io.bin") (make-file-options '(no-fail)))))
  (close-input-port a)
  (close-output-port b)
  (show 'io-closed (condition-kinds (lambda () (get-char a))) (condition-kinds (lambda () (put-u8 b 1)))))
;; read-char and read refuse a closed port like the other readers.
(let ((p (open-string-input-port "abc")))
  (close-port p)
  (show 'read-closed (condition-kinds (lambda () (read-char p))) (condition-kinds (lambda () (read p)))))

;; File-system failures are i/o conditions.
(show 'readdir-missing (condition-kinds (lambda () (readdir (in-scratch "no-such-dir")))))
(show 'stat-mtime-missing (condition-kinds (lambda () (stat-mtime (in-scratch "no-such-file")))))
