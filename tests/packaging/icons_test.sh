#!/usr/bin/env bash
# icons_test.sh SOURCE_DIR: the committed icon PNGs and the Windows program's
# MAINICON.ico are what packaging/icons/make-icons.sh makes of their sources
# now, the PNGs pixel for pixel and the .ico byte for byte (a drawing changed
# without its icons made again fails here).
set -uo pipefail
src=$1
icons=$src/packaging/icons
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
bash "$icons/make-icons.sh" "$fresh" >/dev/null || { echo "FAIL: make-icons.sh" >&2; exit 1; }
failures=0
for size in 16 32 48 64 128 256; do
  # Pixels that differ at all; the count is what compare prints.
  differ=$(compare -metric AE "$icons/tamsel-$size.png" "$fresh/tamsel-$size.png" null: 2>&1)
  if [[ $differ != 0 ]]; then
    echo "FAIL: tamsel-$size.png: $differ pixels differ from what its source makes" >&2
    failures=$((failures + 1))
  fi
done
if ! cmp -s "$src/packaging/icons/MAINICON.ico" "$fresh/MAINICON.ico"; then
  echo "FAIL: packaging/icons/MAINICON.ico differs from what packaging/icons/MAINICON.xpm makes" >&2
  failures=$((failures + 1))
fi
((failures == 0)) && echo "icons: all six sizes and MAINICON.ico match their sources"
exit $((failures > 0))
