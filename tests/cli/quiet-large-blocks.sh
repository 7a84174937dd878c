#!/usr/bin/env bash
# A correct run prints nothing on standard error: a program that allocates
# ever larger vectors (the collector's "very large block" case, reported on
# every occurrence here) runs without the collector's warnings.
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
[ $status -eq 0 ] && echo "quiet large blocks: ok"
exit $status
