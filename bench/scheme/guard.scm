;; guard entered deep in a recursion: 20,000 guards that return normally and
;; 20,000 that catch a raise, each at a depth of 20,000 frames, where entering
;; a guard must not cost the depth of the stack.
(define (guards n)
  (let loop ((i 0) (acc 0))
    (if (= i n) acc (loop (+ i 1) (+ acc (guard (e (#t 0)) 1))))))
(define (raises n)
  (let loop ((i 0) (acc 0))
    (if (= i n) acc (loop (+ i 1) (+ acc (guard (e ((symbol? e) 1)) (raise 'x)))))))
(define (deep d thunk) (if (= d 0) (thunk) (+ 0 (deep (- d 1) thunk))))
(display (deep 20000 (lambda () (guards 20000))))
(newline)
(display (deep 20000 (lambda () (raises 20000))))
(newline)
