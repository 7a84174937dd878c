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
exit $status
