#!/usr/bin/env bash
# Golden transcripts of the command line and the read-eval-print loop, as a
# user would meet them: every tests/cli/transcripts/*.t holds cases of the
# form
#   # what the case shows (comment lines are skipped)
#   $ KELP_LOADPATH=dir kelp --loadpath=lib prog.sps a b   the command line
#   < a line of standard input
#   1> a line that standard output must show
#   2> a line that standard error must show
#   = the exit status
# Each case runs in a fresh copy of transcripts/files, so programs and
# libraries there are found by relative names. Standard output and standard
# error are compared whole (a missing final line break is not counted), the
# error port without its " Stack trace:" block, whose lines name places in
# the boot images' sources. In both, the case's directory is written $PWD and
# the kelp executable's directory $KELP_DIR.
set -u
kelp=${1:?usage: transcripts.sh path-to-kelp [FILE.t...]}
kelp=$(cd "$(dirname "$kelp")" && pwd)/$(basename "$kelp")
shift
dir=$(cd "$(dirname "$0")/transcripts" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$dir"/*.t)

kelp() { "$kelp" "$@"; }
# The trace runs to a blank line; the blank lines after it go with it.
without_trace() {
  awk '/^ Stack trace:$/ { skip = 1; next }
       skip == 1 { if ($0 == "") skip = 2; next }
       skip == 2 && $0 == "" { next }
       { skip = 0; print }'
}
with_final_newline() { sed -e '$a\'; }
places() { sed -e "s|$tmp/work|\$PWD|g" -e "s|$(dirname "$kelp")|\$KELP_DIR|g"; }

passed=0
failed=0
run_case() {
  [ -n "$command" ] || return 0
  rm -rf "$tmp/work" && cp -r "$dir/files" "$tmp/work"
  (cd "$tmp/work" && eval "$command") <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
  local rc=$? why=""
  [ "$rc" = "$status" ] || why="status $rc, wanted $status"
  places <"$tmp/out" | with_final_newline >"$tmp/out.n"
  without_trace <"$tmp/err" | places | with_final_newline >"$tmp/err.n"
  cmp -s "$tmp/out.n" "$tmp/want-out" || why="${why:+$why; }stdout differs"
  cmp -s "$tmp/err.n" "$tmp/want-err" || why="${why:+$why; }stderr differs"
  if [ -z "$why" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $(basename "$file"): \$ $command ($why)"
    diff "$tmp/want-out" "$tmp/out.n" | sed 's/^/  out /' | head -20
    diff "$tmp/want-err" "$tmp/err.n" | sed 's/^/  err /' | head -20
  fi
}
start_case() { command=$1; status=0; : >"$tmp/in"; : >"$tmp/want-out"; : >"$tmp/want-err"; }

for file in "${files[@]}"; do
  command=""
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '$ '*) run_case; start_case "${line#\$ }" ;;
      '<') echo >>"$tmp/in" ;;
      '< '*) printf '%s\n' "${line#< }" >>"$tmp/in" ;;
      '1>') echo >>"$tmp/want-out" ;;
      '1> '*) printf '%s\n' "${line#1> }" >>"$tmp/want-out" ;;
      '2>') echo >>"$tmp/want-err" ;;
      '2> '*) printf '%s\n' "${line#2> }" >>"$tmp/want-err" ;;
      '= '*) status=${line#= } ;;
      '#'* | '') ;;
      *) echo "FAIL: $(basename "$file"): cannot read the line: $line"; failed=$((failed + 1)) ;;
    esac
  done <"$file"
  run_case
done
echo "transcripts: $passed passed, $failed failed"
[ $failed -eq 0 ]
