#!/usr/bin/env bash
# Runs every tests/scheme/NAME.scm with `kelp -5` and compares its standard
# output with NAME.out (and its exit status with NAME.status, 0 when there
# is none).
set -u
kelp=$1
dir=$(cd "$(dirname "$0")/../scheme" && pwd)
passed=0
failed=0
for test in "$dir"/*.scm; do
  name=$(basename "$test" .scm)
  expected_status=0
  [ -f "$dir/$name.status" ] && expected_status=$(cat "$dir/$name.status")
  actual=$(cd "$dir" && timeout 60 "$kelp" -5 "$test" 2>/tmp/kelp-scheme-$$.err)
  status=$?
  if [ "$actual" == "$(cat "$dir/$name.out")" ] && [ "$status" -eq "$expected_status" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name (status $status, expected $expected_status)"
    diff <(echo "$actual") "$dir/$name.out" | head -20
    head -20 /tmp/kelp-scheme-$$.err
  fi
done
rm -f /tmp/kelp-scheme-$$.err
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
