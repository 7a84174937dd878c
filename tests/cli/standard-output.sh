#!/usr/bin/env bash
# Standard output on a pipe: display leaves its bytes in the buffer, but they
# come out before anything written to standard error, before the program
# waits for standard input, and all of them at exit.
set -u
kelp=${1:?usage: standard-output.sh path-to-kelp}
kelp=$(cd "$(dirname "$kelp")" && pwd)/$(basename "$kelp")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Standard output and standard error on one pipe keep the program's order,
# the uncaught error's report included.
printf '%s\n' '(display "one") (newline) (display "to-err\n" (current-error-port)) (display "two\n") (car 5)' >order.scm
"$kelp" -5 order.scm 2>&1 | cat >out
[ "$(grep -n -E '^(one|to-err|two| Exception:)$' out | tr '\n' ' ')" = "1:one 2:to-err 3:two 5: Exception: " ] ||
  fail "order on one pipe: $(head -c 200 out)"

# The prompt arrives before the program waits for its answer: the input is
# written only after the prompt was read.
printf '%s\n' '(display "prompt> ") (write (read)) (newline) (display "done\n")' >prompt.scm
mkfifo in.fifo out.fifo
"$kelp" -5 prompt.scm <in.fifo >out.fifo 2>err &
exec 3>in.fifo 4<out.fifo
prompt=$(timeout 10 head -c 8 <&4)
[ "$prompt" = "prompt> " ] || fail "prompt before the read: got '$prompt'"
echo 42 >&3
exec 3>&-
rest=$(timeout 10 cat <&4)
exec 4<&-
wait
[ "$rest" = "$(printf '42\ndone')" ] || fail "after the read: got '$rest'"

# Many small pieces, all there at exit.
printf '%s\n' '(do ((i 0 (+ i 1))) ((= i 30000)) (display i) (write-char #\space) (newline))' >many.scm
"$kelp" -5 many.scm | cat >out
[ "$(wc -l <out)" -eq 30000 ] && [ "$(tail -1 out)" = "29999 " ] || fail "30000 lines through a pipe: $(wc -l <out)"

[ $failures -eq 0 ] && echo "standard output: ok"
exit $((failures > 0))
