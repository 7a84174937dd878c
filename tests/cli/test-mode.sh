#!/usr/bin/env bash
# kelp -t loads all-tests.scm from the current directory form by form;
# without one it reports the missing file and exits with status 255.
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
status=0
out=$("$kelp" -t 2>&1); code=$?
if [ $code -ne 255 ] || [[ "$out" != *"cannot find file in load path"* ]]; then
  echo "FAIL: -t without all-tests.scm: status $code, output: $out"; status=1
fi
printf '(define x 40)\n(display (+ x 2))\n(newline)\n' > all-tests.scm
out=$("$kelp" -t 2>&1); code=$?
if [ $code -ne 0 ] || [ "$out" != "42" ]; then
  echo "FAIL: -t with all-tests.scm: status $code, output: $out"; status=1
fi
[ $status -eq 0 ] && echo "test mode: ok"
exit $status
