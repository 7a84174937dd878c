#!/usr/bin/env bash
# Option handling of the kelp executable, one case per line:
#   arguments | expected status | stream | expected text ("-" = any)
# "!" as the status means the options were accepted: no "invalid option", no
# usage text and no sanitizer report, whatever the program then does. @PROG@
# stands for an empty program file.
set -u
kelp=${1:?usage: options.sh path-to-kelp}
banner='Kelp R6RS scheme interpreter, version 0.1.0 '
usage_head='Usage: kelp <options> [file]'
failures=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: >"$tmp/prog.sps"

cases=(
  "-v|0|out|$banner"
  "-V|0|out|$banner"
  "-v -h|0|out|$banner"
  "-h|1|err|$usage_head"
  "--help|1|err|$usage_head"
  "--help=x|1|err|$usage_head"
  "-r|1|err|invalid option r$usage_head"
  "-z|1|err|invalid option z$usage_head"
  "-x|1|err|invalid option ?$usage_head"
  "-:|1|err|invalid option :$usage_head"
  "--load=x|1|err|invalid option ?$usage_head"
  "--loadpath|1|err|invalid option ?$usage_head"
  "-l|1|err|invalid option ?$usage_head"
  "-p|1|err|[file] not specified"
  "--loadpath=x|!|err|-"
  "--loadpath x|!|err|-"
  "-- -5|!|err|-"
  "-|!|err|-"
  "-lfoo|!|err|-"
  "-5e -c @PROG@|!|err|-"
  "-p @PROG@|!|err|-"
  "-t -l x @PROG@|!|err|-"
  "@PROG@ -5 -x|!|err|-"
)

for c in "${cases[@]}"; do
  IFS='|' read -r args status stream text <<<"$c"
  args=${args//@PROG@/$tmp/prog.sps}
  # shellcheck disable=SC2086
  "$kelp" $args </dev/null >"$tmp/out" 2>"$tmp/err"
  rc=$?
  file="$tmp/$stream"
  ok=1
  if [ "$status" = "!" ]; then
    ! grep -q 'invalid option\|Usage: kelp\|AddressSanitizer\|runtime error' "$tmp/err" || ok=0
  else
    [ "$rc" -eq "$status" ] || ok=0
    [ "$text" = "-" ] || [ "$(head -c ${#text} "$file")" = "$text" ] || ok=0
  fi
  if [ $ok = 0 ]; then
    echo "FAIL: kelp $args (status $rc, wanted $status)"
    echo "  stdout: $(head -c 200 "$tmp/out")"
    echo "  stderr: $(head -c 200 "$tmp/err")"
    failures=$((failures + 1))
  fi
done

# Arguments that are not UTF-8 are taken losslessly and never crash.
"$kelp" $'-\xff' </dev/null >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ $rc -ne 1 ] || [ "$(head -c 16 "$tmp/err")" != "invalid option ?" ]; then
  echo "FAIL: non-UTF-8 option (status $rc): $(head -c 100 "$tmp/err")"
  failures=$((failures + 1))
fi
"$kelp" "$tmp/prog.sps" $'\xff\xfe' </dev/null >"$tmp/out" 2>"$tmp/err"
if grep -q 'invalid option\|Usage: kelp\|AddressSanitizer\|runtime error' "$tmp/err"; then
  echo "FAIL: non-UTF-8 argument: $(head -c 100 "$tmp/err")"
  failures=$((failures + 1))
fi

# The usage text is complete and goes to standard error only.
"$kelp" -h >"$tmp/out" 2>"$tmp/err"
if [ -s "$tmp/out" ] || ! grep -q '^  --loadpath=<path> Add libary loadpath\.$' "$tmp/err" \
   || [ "$(tail -n 4 "$tmp/err" | head -n 1)" != "bug report:" ]; then
  echo "FAIL: usage text"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "options: all cases passed"
exit $((failures > 0))
