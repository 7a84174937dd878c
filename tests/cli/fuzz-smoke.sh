#!/usr/bin/env bash
# A few cases of the program fuzzer (tests/fuzz/programs/fuzz-programs) at a
# fixed seed, of every generator but the slow "control": the harness keeps
# working, and none of these cases crashes, trips a sanitizer or hangs.
set -u
kelp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if ! "$top/tests/fuzz/programs/fuzz-programs" --kelp "$kelp" --release "$kelp" --out "$dir" --seed 1 --cases 24 --gen reader,compile5,expander,builtins,callbacks,eval,mutate \
     --jobs 4 --timeout 60 --expect-clean --quiet >"$dir/log" 2>&1; then
  echo "FAIL: fuzz smoke run"
  cat "$dir/log"
  for f in "$dir"/findings/*/*/result; do [ -f "$f" ] && head -c 800 "$f"; done
  exit 1
fi
echo "fuzz smoke: ok ($(head -1 "$dir/log"))"
