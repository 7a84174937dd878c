#!/usr/bin/env bash
# Libraries on disk, imported by programs, over fixtures in a scratch
# directory: the names tried for a missing library, libraries importing
# each other, a file holding a library of another name, names with . and ..
# parts, a library whose body invokes itself, and the compiled-library cache
# (used when newer than its source, ignored when older, recompiled when a
# library it depends on changed, expanded from source when damaged).
#
# Each case: a command run in the scratch directory, its expected status,
# and texts that must occur in its standard output and error.
set -u
kelp=${1:?usage: library-import.sh path-to-kelp}
kelp=$(cd "$(dirname "$kelp")" && pwd)/$(basename "$kelp")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
failures=0

put() {  # put FILE TEXT: writes a fixture, making its directory
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >"$1"
}

# check NAME STATUS 'OUT-TEXT|...' 'ERR-TEXT|...' CMD...: runs CMD; every
# |-separated text must occur in standard output (resp. error), a text
# starting with ! must not.
check() {
  local name=$1 want=$2 outs=$3 errs=$4
  shift 4
  "$@" </dev/null >out 2>err
  local rc=$? why=""
  [ "$rc" -eq "$want" ] || why="status $rc, wanted $want"
  local text file list
  for file in out err; do
    if [ $file = out ]; then list=$outs; else list=$errs; fi
    IFS='|' read -ra texts <<<"$list"
    for text in "${texts[@]}"; do
      [ -z "$text" ] && continue
      if [ "${text:0:1}" = "!" ]; then
        ! grep -qF -- "${text:1}" $file || why="${why:+$why; }$file has \"${text:1}\""
      else
        grep -qF -- "$text" $file || why="${why:+$why; }$file lacks \"$text\""
      fi
    done
  done
  grep -q 'Sanitizer\|runtime error:' err && why="${why:+$why; }sanitizer report"
  if [ -n "$why" ]; then
    echo "FAIL: $name ($why)"
    echo "  stdout: $(head -c 400 out)"
    echo "  stderr: $(head -c 800 err)"
    failures=$((failures + 1))
  fi
}

# --- Finding library files ---------------------------------------------------------

put missing.sps '(import (rnrs) (foo bar))'
check "missing library: the names tried" 255 "" \
  "cannot locate library in library-path|&library-resolution|/foo/bar.kelp.sls|/foo/bar.kelp.ss|/foo/bar.kelp.scm|/foo/bar.sls|/foo/bar.ss|/foo/bar.scm" \
  "$kelp" missing.sps

put m/a.sls '(library (m a) (export a) (import (rnrs) (m b)) (define a 1))'
put m/b.sls '(library (m b) (export b) (import (rnrs) (m a)) (define b 2))'
put mutual.sps '(import (rnrs) (m a))'
check "libraries importing each other" 255 "" "circular attempt to import library was detected" "$kelp" mutual.sps

put m/other.sls '(library (m something-else) (export) (import (rnrs)))'
put other.sps '(import (rnrs) (m other))'
check "a file holding another library" 255 "" \
  "expected to find library (m other) in file|found (m something-else) instead" "$kelp" other.sps

# Names with . and .. parts stay inside the library directories: (.. secret)
# is %2e%2e/secret, never ../secret. (R6RS spells the symbol .. as \x2e;\x2e;.)
put secret.sls '(library (\x2e;\x2e; secret) (export s) (import (rnrs)) (define s "outside"))'
put inner/%2e%2e/secret.sls '(library (\x2e;\x2e; secret) (export s) (import (rnrs)) (define s "escaped"))'
put inner/x/%2e%2e.sls '(library (x \x2e;\x2e;) (export t) (import (rnrs)) (define t "x-dots"))'
put inner/dots.sps '(import (rnrs) (\x2e;\x2e; secret) (x \x2e;\x2e;)) (display s) (newline) (display t) (newline)'
check "(.. secret) and (x ..)" 0 "escaped|x-dots|!outside" "" sh -c "cd inner && '$kelp' dots.sps"
rm inner/%2e%2e/secret.sls
check "(.. secret) without its escaped file" 255 "" "cannot locate library in library-path|%2e%2e/secret|!../secret.sls" \
  sh -c "cd inner && '$kelp' dots.sps"

put self/lib.sls '(library (self lib) (export v) (import (rnrs) (rnrs eval))
  (define v (eval (quote v) (environment (quote (self lib))))))'
put self.sps '(import (rnrs) (self lib)) (display v)'
check "a library whose body invokes itself" 255 "" "circularity detected" "$kelp" self.sps

# --- The compiled-library cache ----------------------------------------------------

# compile.sps expands a program and writes the caches of the libraries it
# loaded from source.
put compile.sps '(import (rnrs) (kelp)) ((symbol-value (quote pre-compile-r6rs-file)) (cadr (command-line)))'
put c/dep.sls '(library (c dep) (export dep) (import (rnrs)) (define dep "dep-1"))'
put c/top.sls '(library (c top) (export top) (import (rnrs) (c dep)) (define top (string-append "top-1 " dep)))'
put cache.sps '(import (rnrs) (c top)) (display top) (newline)'
touch -d '2001-01-01' c/dep.sls c/top.sls
check "writing the caches" 0 "!serialize-library" "serialize-library|OK" "$kelp" compile.sps cache.sps
[ -f c/dep.sls.fasl ] && [ -f c/top.sls.fasl ] || { echo "FAIL: no cache files written"; failures=$((failures + 1)); }
ls c | grep -q '\.tmp$' && { echo "FAIL: a temporary cache file is left"; failures=$((failures + 1)); }

# Sources changed but kept older than their caches: the caches are used.
put c/dep.sls '(library (c dep) (export dep) (import (rnrs)) (define dep "dep-2"))'
put c/top.sls '(library (c top) (export top) (import (rnrs) (c dep)) (define top (string-append "top-2 " dep)))'
touch -d '2001-01-01' c/dep.sls c/top.sls
check "caches newer than their sources" 0 "top-1 dep-1" "!Warning|!WARNING" "$kelp" cache.sps

# A source newer than its cache is expanded again; a library whose
# dependency now has another id is recompiled from source after a warning.
touch c/dep.sls
check "a dependency changed" 0 "top-2 dep-2" "WARNING: library (c top) has an inconsistent dependency on library (c dep)" \
  "$kelp" cache.sps

# Damaged caches are treated as absent, with a warning; the source is used.
"$kelp" compile.sps cache.sps >/dev/null 2>&1
touch -d '2001-01-01' c/dep.sls c/top.sls
put c/top.sls '(library (c top) (export top) (import (rnrs) (c dep)) (define top (string-append "top-3 " dep)))'
touch -d '2001-01-01' c/top.sls
head -c 100 c/top.sls.fasl >c/cut && mv c/cut c/top.sls.fasl
check "a truncated cache" 0 "top-3 dep-2" "Warning: library cache|top.sls.fasl is unusable" "$kelp" cache.sps
head -c 3000 /dev/urandom >c/top.sls.fasl
check "a cache of junk bytes" 0 "top-3 dep-2" "Warning: library cache|top.sls.fasl is unusable" "$kelp" cache.sps
touch -d '2000-01-01' c/top.sls.fasl
check "a cache older than its source" 0 "top-3 dep-2" "!Warning" "$kelp" cache.sps

# Libraries compiled by separate runs meet in one: their ids, labels and
# locations never collide.
put p/one.sls '(library (p one) (export one) (import (rnrs)) (define one "one"))'
put p/two.sls '(library (p two) (export two) (import (rnrs)) (define two "two"))'
put one.sps '(import (rnrs) (p one)) (display one)'
put two.sps '(import (rnrs) (p two)) (display two)'
put both.sps '(import (rnrs) (p one) (p two)) (display (list one two))'
touch -d '2001-01-01' p/one.sls p/two.sls
"$kelp" compile.sps one.sps >/dev/null 2>&1
"$kelp" compile.sps two.sps >/dev/null 2>&1
check "caches written by separate runs" 0 "(one two)" "!FATAL|!Warning|!WARNING" "$kelp" both.sps

[ $failures -eq 0 ] && echo "library-import: all cases passed"
exit $((failures > 0))
