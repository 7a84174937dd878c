;; What a failed open raises: the condition type that says why, carrying
;; the file name, for every opener.
(import (rnrs) (rnrs r5rs))

(define missing "/nonexistent-dir/missing-file")
(define refused "/proc/sys/kernel/osrelease")  ; read-only even for root
(define existing "file-open-conditions.sps")

(define (kinds c)
  (filter (lambda (k) ((cdr k) c))
          (list (cons 'does-not-exist i/o-file-does-not-exist-error?)
                (cons 'protection i/o-file-protection-error?)
                (cons 'already-exists i/o-file-already-exists-error?)
                (cons 'filename i/o-filename-error?)
                (cons 'error error?))))

(define-syntax row
  (syntax-rules ()
    ((_ expr)
     (begin
       (write 'expr)
       (display " => ")
       (write (guard (c (#t (list (map car (kinds c))
                                  (and (i/o-filename-error? c) (i/o-error-filename c)))))
                (expr)
                'opened))
       (newline)))))

(row (open-input-file missing))
(row (open-file-input-port missing))
(row (open-file-input-port missing (file-options) (buffer-mode none)))
(row (open-file-input-port missing (file-options) (buffer-mode block) (native-transcoder)))
(row (with-input-from-file missing read))
(row (call-with-input-file missing read))
(row (open-file-output-port missing (file-options no-fail)))
(row (open-file-input/output-port missing (file-options no-fail)))
(row (open-output-file missing))
(row (open-file-output-port refused (file-options no-fail)))
(row (open-file-input/output-port refused (file-options no-fail)))
(row (open-output-file refused))
(row (open-file-output-port existing))
(row (open-file-output-port existing (file-options)))
(row (open-file-output-port existing (file-options no-truncate)))
(row (open-file-input/output-port existing))
(row (open-file-output-port missing (file-options no-create)))
(row (open-file-output-port "/" (file-options no-fail)))
