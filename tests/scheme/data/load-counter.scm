;; Loaded several times by load.scm.
(set! load-count (+ load-count 1))
