#!/usr/bin/env bash
# Programs at the sizes the expander must take without overflowing the
# native stack: a body of 100,000 definitions, an expression nested 100,000
# deep, a macro use 100,000 deep (each expansion inside the previous one's
# output), and 100,000 nested lets, whose innermost body refers to the
# outermost variable (resolving an identifier in time proportional to its
# depth, as a walk through all enclosing ribs would, makes this one take
# hours). The sanitizer build, several times slower, runs them at 20,000. And code that contains itself (made by a program and given to
# eval) ends with a syntax violation instead of expanding without end.
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
n=100000
if ldd "$kelp" 2>/dev/null | grep -q 'libasan'; then n=20000; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
status=0

check() {  # name expected-output
  local out code
  out=$(timeout 600 "$kelp" "$1.sps" 2>err)
  code=$?
  if [ $code -ne 0 ] || [ "$out" != "$2" ]; then
    echo "FAIL: $1 ($n): status $code, output: $(echo "$out" | head -c 200)"
    head -c 600 err
    status=1
  fi
}

awk -v n=$n 'BEGIN {
  print "(import (rnrs))"
  for (i = 0; i < n; i++) printf "(define (f%d x) (+ x %d))\n", i, i
  printf "(display (f%d (f1 (f0 1))))\n", n - 1
}' >definitions.sps
check definitions $((n + 1))

awk -v n=$n 'BEGIN {
  printf "(import (rnrs))\n(display "
  for (i = 0; i < n; i++) printf "(+ 1 "
  printf "0"
  for (i = 0; i < n; i++) printf ")"
  print ")"
}' >nesting.sps
check nesting $n

awk -v n=$n 'BEGIN {
  print "(import (rnrs))"
  print "(define-syntax nest (syntax-rules () ((_ e) (+ 1 e))))"
  printf "(display "
  for (i = 0; i < n; i++) printf "(nest "
  printf "0"
  for (i = 0; i < n; i++) printf ")"
  print ")"
}' >macros.sps
check macros $n

awk -v n=$n 'BEGIN {
  printf "(import (rnrs))\n(display "
  for (i = 0; i < n; i++) printf "(let ((x%d %d)) ", i, i
  printf "(+ x0 x%d)", n - 1
  for (i = 0; i < n; i++) printf ")"
  print ")"
}' >lets.sps
check lets $((n - 1))

# The -5 mode's let* of as many bindings (checking the bindings after each
# one again made it quadratic: minutes at this size).
awk -v n=$n 'BEGIN {
  printf "(display (let* ("
  for (i = 0; i < n; i++) printf "(x%d %d) ", i, i
  printf ") (+ x0 x%d)))\n", n - 1
}' >let-star.scm
out=$(timeout 600 "$kelp" -5 let-star.scm 2>err)
if [ $? -ne 0 ] || [ "$out" != "$((n - 1))" ]; then
  echo "FAIL: -5 let* ($n): output: $(echo "$out" | head -c 200)"
  head -c 600 err
  status=1
fi

cat >cyclic.sps <<'SPS'
(import (rnrs) (rnrs eval) (rnrs mutable-pairs))
(define self (list 'f 1))
(set-car! self self)
(display (guard (c ((syntax-violation? c) (condition-message c))) (eval self (environment '(rnrs)))))
SPS
check cyclic "form nested too deep"

[ $status -eq 0 ] && echo "expander limits ($n): ok"
exit $status
