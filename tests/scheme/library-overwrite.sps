;; Two libraries claiming one label end the process: the label table gives
;; each label one binding for the whole run.
(import (rnrs) (kelp))
(define (t/install id name)
  ((symbol-value 'install-library) id name '() '() '() '() '((x . t-shared-label))
   '((t-shared-label global . t-location)) values values #f #f #t #f))
(t/install 't-first-id '(t first))
(display "first installed\n")
(t/install 't-second-id '(t second))
(display "not reached\n")
