#!/usr/bin/env bash
# Makes the icon's PNGs and the installer's .ico beside this script from its
# sources: tamsel.svg (the vector drawing of packaging/icons/MAINICON.xpm) gives
# 48 to 256 pixels, rendered afresh at each size; the 32 is MAINICON itself and
# the 16 is the hand-drawn tamsel-16.xpm, both pixel for pixel. And the Windows
# program's MAINICON.ico in toolkits/win32/resources/, made from MAINICON.xpm by
# packaging/icons/xpm_to_ico.cpp.
#
# Run by hand after changing a source, and commit what it writes:
#   bash packaging/icons/make-icons.sh
# (make-icons.sh DIR writes everything into DIR instead: the tests compare.)
# The outputs are committed so that building needs none of these tools (a
# cross build, no compiler for the build machine). It wrote the committed files
# with Debian 12's librsvg2-bin, imagemagick and g++; the packaging tests check
# that the PNGs and MAINICON.ico still match their sources.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
ensure_packages "${icon_packages[@]}"
out=${1:-$here}
ico_out=${1:-$top/toolkits/win32/resources}

# No time stamps or other text chunks, so that a rerun writes the same bytes.
png() { convert "$1" -strip -define png:exclude-chunks=date,time "PNG32:$2"; }

png "$here/tamsel-16.xpm" "$out/tamsel-16.png"
png "$top/packaging/icons/MAINICON.xpm" "$out/tamsel-32.png"
for size in 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$here/tamsel.svg" > "$out/tamsel-$size.png.tmp"
  png "$out/tamsel-$size.png.tmp" "$out/tamsel-$size.png"
  rm "$out/tamsel-$size.png.tmp"
done
convert "$out"/tamsel-{16,32,48,256}.png "$out/tamsel.ico"
echo "Wrote $(cd "$out" && echo tamsel-*.png tamsel.ico) in $out"

tool=$(mktemp -d)
trap 'rm -rf "$tool"' EXIT
"${CXX:-c++}" -std=c++20 -O1 -o "$tool/xpm_to_ico" "$top/packaging/icons/xpm_to_ico.cpp"
"$tool/xpm_to_ico" "$top/packaging/icons/MAINICON.xpm" "$ico_out/MAINICON.ico"
echo "Wrote MAINICON.ico in $ico_out"
