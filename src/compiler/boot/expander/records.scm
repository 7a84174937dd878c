;; The image's own record types, each given once by its field list.
;;
;; (define-image-record name (field ...)) makes a record type named name:
;; non-generative (uid kelp-record/name), sealed, opaque, every field
;; mutable. It defines make-name (taking the fields in order), name?,
;; name-field and set-name-field! for each field, and name/rtd.
;;
;; Offers: define-image-record, to every later file of the image.

(define-macro (define-image-record name fields)
  (let* ((text (symbol->string name))
         (named (lambda (prefix suffix) (string->symbol (string-append prefix text suffix))))
         (rtd (named "" "/rtd"))
         (field-forms
          (lambda (field k)
            (let ((field-text (symbol->string field)))
              (list `(define ,(named "" (string-append "-" field-text)) (record-accessor ,rtd ,k))
                    `(define ,(named "set-" (string-append "-" field-text "!")) (record-mutator ,rtd ,k)))))))
    `(begin
       (define ,rtd
         (make-record-type-descriptor
          ',name #f ',(named "kelp-record/" "") #t #t
          ',(list->vector (map (lambda (f) (list 'mutable f)) fields))))
       (define ,(named "make-" "") (record-constructor (make-record-constructor-descriptor ,rtd #f #f)))
       (define ,(named "" "?") (record-predicate ,rtd))
       ,@(let loop ((fs fields) (k 0) (acc '()))
           (if (null? fs)
               acc
               (loop (cdr fs) (+ k 1) (append acc (field-forms (car fs) k))))))))
