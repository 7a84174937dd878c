;; Compiles Scheme sources into a boot image with Kelp's own compiler:
;;   kelp -5 tools/compile-image.scm OUTPUT.fasl SOURCE.scm ...
;; Each top-level form is compiled with compile-w/o-halt; the pieces keep
;; their trailing NOPs and the image ends with HALT, as the bootstrap host
;; writes it.

(define (read-forms path)
  (call-with-input-file path
    (lambda (port)
      (let loop ((acc '()))
        (let ((form (read port)))
          (if (eof-object? form)
              (reverse acc)
              (loop (cons form acc))))))))

(define (compile-sources paths)
  (let loop ((forms (apply append (map read-forms paths))) (pieces '()))
    (if (null? forms)
        (list->vector (append (apply append (reverse pieces)) (list (make-instruction 79))))
        (loop (cdr forms) (cons (vector->list (compile-w/o-halt (car forms))) pieces)))))

(let* ((args (cdr *command-line-args*))  ; the first is this program
       (output (car args))
       (image (compile-sources (cdr args))))
  (let ((port (open-file-output-port output (make-file-options '(no-fail)))))
    (fasl-write image port)
    (close-port port))
  (display output)
  (display ": ")
  (display (vector-length image))
  (display " code words")
  (newline))
