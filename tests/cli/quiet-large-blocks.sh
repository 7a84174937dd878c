#!/usr/bin/env bash
# A correct run prints nothing on standard error: a program that allocates
# ever larger vectors (the collector's "very large block" case, reported on
# every occurrence here) runs without the collector's warnings, and so does
# one whose custom ports are reachable from their own procedures (a
# continuation captured inside read! holds the port), which must neither
# be reported as finalisation cycles nor kept forever.
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > grow.scm <<'SCM'
(define (grow v n)
  (if (> n 8000000)
      (vector-length v)
      (grow (make-vector (+ n (quotient n 10)) 0) (+ n (quotient n 10)))))
(display (> (grow (make-vector 10000 0) 10000) 8000000))
(newline)
SCM
out=$(GC_LARGE_ALLOC_WARN_INTERVAL=1 "$kelp" -5 grow.scm 2>err)
code=$?
status=0
if [ $code -ne 0 ] || [ "$out" != "#t" ]; then
  echo "FAIL: growing vectors: status $code, output: $out"
  status=1
fi
if [ -s err ]; then
  echo "FAIL: standard error is not empty:"
  head -c 600 err
  status=1
fi
cat > cycles.scm <<'SCM'
(define (one wrap)
  (call/cc
   (lambda (out)
     (with-exception-handler
      (lambda (c) (out 'raised))
      (lambda ()
        (let* ((k #f)
               (n 0)
               (p (make-custom-binary-input-port
                   "p" (lambda (bv s c) (call/cc (lambda (c2) (set! k c2))) (bytevector-u8-set! bv s 65) 1)
                   #f #f #f))
               (r (if wrap (get-char (transcoded-port p (native-transcoder))) (get-u8 p))))
          (set! n (+ n 1))
          (if (< n 3) (k n) r)))))))
(let loop ((i 0))
  (when (< i 300)
    (one (odd? i))
    (make-vector 100000 0)
    (loop (+ i 1))))
(display "done")
(newline)
SCM
out=$("$kelp" -5 cycles.scm 2>err)
code=$?
if [ $code -ne 0 ] || [ "$out" != "done" ]; then
  echo "FAIL: custom ports in cycles: status $code, output: $out"
  status=1
fi
if [ -s err ]; then
  echo "FAIL: standard error is not empty for custom ports in cycles:"
  head -c 600 err
  status=1
fi
[ $status -eq 0 ] && echo "quiet large blocks: ok"
exit $status
