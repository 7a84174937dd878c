#!/usr/bin/env bash
# The committed boot images are a fixpoint: Kelp, running on them, compiles
# their committed sources back to the same bytes.
set -eu
kelp=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
boot=src/compiler/boot
compiler_sources=$(printf "$boot/%s.scm " base-library unicode-data unicode instructions free-vars iform macros pass1 pass2 pass3 analysis compiler)
"$kelp" -5 tools/compile-image.scm "$out/compiler.fasl" $compiler_sources >/dev/null
"$kelp" -5 tools/compile-image.scm "$out/match.fasl" "$boot/match.scm" >/dev/null
status=0
for image in compiler match; do
  if cmp -s "$out/$image.fasl" "$boot/$image.fasl"; then
    echo "$image.fasl: fixpoint"
  else
    echo "FAIL: $image.fasl differs from what Kelp compiles from its sources (tools/make-boot-images)"
    status=1
  fi
done
# The bootstrap host compiles the same sources to the same code: a
# difference points at a native builtin that disagrees with its Scheme
# reference in the kit.
if command -v scheme >/dev/null; then
  for image in compiler match; do
    if [ $image = compiler ]; then sources=$compiler_sources; else sources="$boot/match.scm"; fi
    tools/bootstrap/bootstrap "$out/host-$image.fasl" $sources >/dev/null
    if "$kelp" -5 tools/compare-images.scm "$out/host-$image.fasl" "$boot/$image.fasl"; then
      echo "$image.fasl: the host compiles the same code"
    else
      echo "FAIL: $image.fasl: the host and Kelp compile different code"
      status=1
    fi
  done
fi
exit $status
