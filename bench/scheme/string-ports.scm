;; Many short-lived string and bytevector ports while the live data grows:
;; the ports must cost the collector nothing beyond their memory, or each
;; collection would come sooner as the kept strings pile up.
(define (run n)
  (let loop ((i 0) (keep '()) (total 0))
    (if (= i n)
        (list total (length keep))
        (let* ((s (call-with-string-output-port (lambda (p) (write i p))))
               (back (read (open-string-input-port s)))
               (b (get-u8 (open-bytevector-input-port (string->utf8 s)))))
          (loop (+ i 1)
                (if (= 0 (modulo i 4)) (cons s keep) keep)
                (+ total (string-length s) (if (= back i) b 0)))))))
(display (run 300000))
(newline)
