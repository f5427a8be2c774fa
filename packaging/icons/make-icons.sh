#!/usr/bin/env bash
# Makes the icon's PNGs and the Windows .ico beside this script from its
# sources: tamsel.svg (the vector drawing of app/resources/MAINICON.xpm) gives
# 48 to 256 pixels, rendered afresh at each size; the 32 is MAINICON itself and
# the 16 is the hand-drawn tamsel-16.xpm, both pixel for pixel.
#
# Run by hand after changing a source, and commit what it writes:
#   bash packaging/icons/make-icons.sh
# The outputs are committed so that building needs none of these tools. It
# wrote the committed files with Debian 12's librsvg2-bin and imagemagick; the
# packaging tests check that the PNGs still match their sources.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
ensure_packages "${icon_packages[@]}"

# No time stamps or other text chunks, so that a rerun writes the same bytes.
png() { convert "$1" -strip -define png:exclude-chunks=date,time "PNG32:$2"; }

png "$here/tamsel-16.xpm" "$here/tamsel-16.png"
png "$top/app/resources/MAINICON.xpm" "$here/tamsel-32.png"
for size in 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$here/tamsel.svg" > "$here/tamsel-$size.png.tmp"
  png "$here/tamsel-$size.png.tmp" "$here/tamsel-$size.png"
  rm "$here/tamsel-$size.png.tmp"
done
convert "$here"/tamsel-{16,32,48,256}.png "$here/tamsel.ico"
echo "Wrote $(cd "$here" && echo tamsel-*.png tamsel.ico)"
