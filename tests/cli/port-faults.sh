#!/usr/bin/env bash
# Port faults that need the process's surroundings: file-size and
# descriptor limits, a full device, standard streams on pipes and FIFOs,
# file names that are not UTF-8. Each case runs a small program with
# `kelp -5` and checks its status, output and error text.
set -u
kelp=${1:?usage: port-faults.sh path-to-kelp}
kelp=$(cd "$(dirname "$kelp")" && pwd)/$(basename "$kelp")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
failures=0

# check NAME STATUS OUT-PATTERN [ERR-PATTERN]: the last run ($rc, out, err)
# had that status, and its output and error text match the extended regular
# expressions ("" = anything).
check() {
  local name=$1 status=$2 out_re=$3 err_re=${4:-}
  local ok=1
  [ "$rc" -eq "$status" ] || ok=0
  [ -z "$out_re" ] || grep -Eq -- "$out_re" out || ok=0
  [ -z "$err_re" ] || grep -Eq -- "$err_re" err || ok=0
  ! grep -q 'Sanitizer\|runtime error:' err || ok=0
  if [ $ok = 0 ]; then
    echo "FAIL: $name (status $rc, wanted $status)"
    echo "  stdout: $(head -c 300 out)"
    echo "  stderr: $(head -c 300 err)"
    failures=$((failures + 1))
  fi
}
# program NAME TEXT: writes NAME.scm
program() { printf '%s\n' "$2" >"$1.scm"; }
# Prints the condition text a thunk raised, or "returned".
report='(define (report thunk) (guard (e (#t (display (if (string? e) e "condition")) (newline))) (thunk) (display "returned\n")))'

# A position change writes out what is buffered; when that fails the
# program's handler gets &i/o-write, and the byte still waiting at exit
# makes the exit status 1.
program setpos "$report
(define t-out (open-file-output-port \"/dev/full\" (make-file-options '(no-fail)) 'block))
(put-u8 t-out 65)
(report (lambda () (set-port-position! t-out 0)))
(display \"alive\n\")"
"$kelp" -5 setpos.scm >out 2>err; rc=$?
check "set-port-position! on /dev/full" 1 '&i/o-write' 'output lost at exit'
check "set-port-position! on /dev/full returns to the program" 1 '^alive$'

# Unbuffered output cut short by the file-size limit raises &i/o-write.
program short "$report
(define t-out (open-file-output-port \"short.bin\" (make-file-options '(no-fail)) 'none))
(report (lambda () (put-bytevector t-out (make-bytevector 3000 65))))"
(ulimit -f 2; "$kelp" -5 short.scm >out 2>err); rc=$?
check "short unbuffered write" 0 '&i/o-write.*|File too large'
[ "$(stat -c %s short.bin)" -eq 2048 ] || { echo "FAIL: short write left $(stat -c %s short.bin) bytes"; failures=$((failures + 1)); }

# get-bytevector-n and -n! read to the count or the end of file from a pipe
# that delivers in pieces.
program pieces '(define in (standard-input-port))
(write (get-bytevector-n in 6)) (newline)
(let ((bv (make-bytevector 4 0))) (write (list (get-bytevector-n! in bv 0 4) bv))) (newline)
(write (get-bytevector-n in 5)) (newline)'
(printf abc; sleep 0.2; printf def; sleep 0.2; printf gh; sleep 0.2; printf ij; sleep 0.2; printf k) |
  "$kelp" -5 pieces.scm >out 2>err; rc=$?
check "get-bytevector-n from a pipe" 0 '^#vu8\(97 98 99 100 101 102\)$'
check "get-bytevector-n! from a pipe" 0 '^\(4 #vu8\(103 104 105 106\)\)$'
check "get-bytevector-n at the end" 0 '^#vu8\(107\)$'

# The final flush of standard output fails: status 1 and a message, not a
# silent 0.
program final "(write 'x)"
"$kelp" -5 final.scm >/dev/full 2>err; rc=$?
: >out
check "final flush to /dev/full" 1 '' 'output lost at exit: .*No space left on device'

# Standard input decodes bad bytes as U+FFFD.
program stdin-text '(write (map char->integer (string->list (get-string-all (current-input-port)))))'
printf 'x\377y' | "$kelp" -5 stdin-text.scm >out 2>err; rc=$?
check "bad bytes on standard input" 0 '^\(120 65533 121\)$'

# Standard input is buffered, yet a read returns as soon as its datum is
# there: the writer keeps the FIFO open while the first result is awaited.
program datum '(write (read)) (newline) (flush-output-port (current-output-port)) (write (read)) (newline)'
mkfifo fifo
"$kelp" -5 datum.scm <fifo >out 2>err &
pid=$!
exec 3>fifo
printf '(a "b")\n' >&3
for _ in $(seq 50); do grep -q . out && break; sleep 0.1; done
first=$(cat out)
printf 'c\n' >&3
exec 3>&-
wait $pid; rc=$?
[ "$first" = '(a "b")' ] || { echo "FAIL: read waited for more than its datum (got '$first')"; failures=$((failures + 1)); }
check "reads from a FIFO" 0 '^c$'

# A file name that is not UTF-8, from readdir, written to a file names the
# same file: its bytes are written back as they were.
mkdir names
name=$(printf 'caf\351')
: >"names/$name"
program names '(for-each (lambda (n) (unless (member n (list "." ".."))
                        (call-with-output-file "name.txt" (lambda (o) (display n o)))
                        (call-with-input-file (string-append "names/" n) (lambda (i) (display "opened\n")))))
          (readdir "names"))'
"$kelp" -5 names.scm >out 2>err; rc=$?
check "readdir name opens" 0 '^opened$'
[ "$(cat name.txt)" = "$name" ] || { echo "FAIL: name written as $(od -c name.txt | head -1)"; failures=$((failures + 1)); }

# Dropped output ports are reclaimed: 3,000 opens without a close fit under
# a limit of 256 descriptors. Not under the sanitizers: their runtime needs
# descriptors of its own when the process has run out of them, and without
# one it takes valid objects for invalid ones.
program opens '(define (opens n open) (let loop ((i 0)) (when (< i n) (open (string-append "opened/f" (number->string (mod i 100)))) (loop (+ i 1)))))
(opens 3000 open-output-file)
(opens 3000 (lambda (name) (open-file-output-port name (make-file-options (quote (no-fail))))))
(display "opened\n")'
mkdir opened
if ! ldd "$kelp" 2>/dev/null | grep -q 'libasan\|libubsan'; then
  (ulimit -n 256; "$kelp" -5 opens.scm >out 2>err); rc=$?
  check "3000 dropped output ports" 0 '^opened$'
fi

[ $failures -eq 0 ] && echo "port faults: ok"
exit $((failures > 0))
