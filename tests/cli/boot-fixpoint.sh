#!/usr/bin/env bash
# The committed boot images are a fixpoint: Kelp, running on them, compiles
# their committed sources back to the same bytes.
set -eu
kelp=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
. tools/boot-image-sources
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
for image in $boot_images; do
  # shellcheck disable=SC2046
  "$kelp" -5 tools/compile-image.scm "$out/$image.fasl" $(image_sources "$image") >/dev/null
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
  for image in $boot_images; do
    # shellcheck disable=SC2046
    tools/bootstrap/bootstrap "$out/host-$image.fasl" $(image_sources "$image") >/dev/null
    if "$kelp" -5 tools/compare-images.scm "$out/host-$image.fasl" "$boot/$image.fasl"; then
      echo "$image.fasl: the host compiles the same code"
    else
      echo "FAIL: $image.fasl: the host and Kelp compile different code"
      status=1
    fi
  done
fi
exit $status
