#!/usr/bin/env bash
# The Scheme test suite: every tests/scheme/NAME.scm is run with `kelp -5`,
# every NAME.sps as a program in R6RS mode (`kelp NAME.sps`), from inside
# tests/scheme (so programs can load files by relative path); each
# must print exactly NAME.out on standard output and exit with the status in
# NAME.status (0 when there is none). When NAME.err exists, each of its
# non-empty lines must occur somewhere in standard error. A sanitizer report
# on standard error fails any case. Files in subdirectories are helpers.
# KELP_TEST_TMPDIR names a scratch directory private to this run, so that
# test runs of several worktrees at once do not share files.
set -u
kelp=${1:?usage: scheme-suite.sh path-to-kelp [NAME...]}
shift
kelp=$(cd "$(dirname "$kelp")" && pwd)/$(basename "$kelp")
dir=$(cd "$(dirname "$0")/../scheme" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/scratch"
export KELP_TEST_TMPDIR=$tmp/scratch
cd "$dir" || exit 2

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in *.scm *.sps; do names+=("${f%.*}"); done
fi

passed=0
failed=0
for n in "${names[@]}"; do
  if [ -f "$n.sps" ]; then run=("$n.sps"); else run=(-5 "$n.scm"); fi
  timeout 60 "$kelp" "${run[@]}" </dev/null >"$tmp/out" 2>"$tmp/err"
  rc=$?
  want=0
  [ -f "$n.status" ] && want=$(tr -d ' \n' <"$n.status")
  why=""
  [ "$rc" -eq "$want" ] || why="status $rc, wanted $want"
  if ! cmp -s "$tmp/out" "$n.out"; then
    why="${why:+$why; }stdout differs"
  fi
  if [ -f "$n.err" ]; then
    while IFS= read -r line; do
      [ -z "$line" ] || grep -qF -- "$line" "$tmp/err" || why="${why:+$why; }stderr lacks \"$line\""
    done <"$n.err"
  fi
  if grep -q 'Sanitizer\|runtime error:' "$tmp/err"; then
    why="${why:+$why; }sanitizer report"
  fi
  if [ -z "$why" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $n ($why)"
    diff "$n.out" "$tmp/out" | head -20
    head -c 600 "$tmp/err"
  fi
done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
