#!/usr/bin/env bash
# A non-tail recursion 10^7 deep: the VM stack grows by doubling and gives
# each replaced block back, so the run fits in 900 MB of address space (the
# live stack alone is about 480 MB), prints its result and nothing on
# standard error. The sanitizer build reserves address space of its own, so
# there the limit is left out and only the result and the quiet error
# stream are checked. A recursion without end stops with "stack overflow",
# data without end with "out of memory".
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cat > deep.scm <<'SCM'
(define (count-down n) (if (= n 0) 0 (+ 1 (count-down (- n 1)))))
(display (count-down 10000000))
(newline)
SCM
limit=921600
if ldd "$kelp" 2>/dev/null | grep -q 'libasan'; then limit=unlimited; fi
out=$( (ulimit -v "$limit" && "$kelp" -5 deep.scm) 2>err)
code=$?
status=0
if [ $code -ne 0 ] || [ "$out" != "10000000" ]; then
  echo "FAIL: 10^7-deep recursion under ulimit -v $limit: status $code, output: $out"
  head -c 600 err
  status=1
fi
if [ -s err ]; then
  echo "FAIL: standard error is not empty:"
  head -c 600 err
  status=1
fi
# A recursion without end stops at the stack's limit with "stack overflow"
# and status 255, with no word of an error before the boot.
cat > endless.scm <<'SCM'
(define (f n) (+ 1 (f n)))
(display (f 1))
SCM
out=$( (ulimit -v "$limit" && "$kelp" -5 endless.scm) 2>err)
code=$?
if [ $code -ne 255 ] || ! grep -q '"stack overflow"' err || grep -q 'WARNING' err; then
  echo "FAIL: endless recursion: status $code"
  head -c 600 err
  status=1
fi
# Data that outgrow the address space (here an endless custom port read to
# its end) stop with "out of memory" and status 255, whichever allocation
# fails first. The sanitizer build has no such limit.
if [ "$limit" != unlimited ]; then
  cat > endless-port.scm <<'SCM'
(define endless (make-custom-binary-input-port "endless" (lambda (bv start count) count) #f #f #f))
(display (bytevector-length (get-bytevector-all endless)))
SCM
  out=$( (ulimit -v "$limit" && "$kelp" -5 endless-port.scm) 2>err)
  code=$?
  if [ $code -ne 255 ] || [ "$(cat err)" != "out of memory" ]; then
    echo "FAIL: memory exhausted: status $code"
    head -c 600 err
    status=1
  fi
fi
[ $status -eq 0 ] && echo "deep recursion: ok"
exit $status
