#!/usr/bin/env bash
# installed_files_test.sh PREFIX APP_ID VERSION: what `cmake --install` laid
# into PREFIX is complete, valid for the desktop's and AppStream's checkers,
# and consistent: the entry's icon exists at every size, the metadata names
# the entry and the project's version.
set -uo pipefail
prefix=$1 id=$2 version=$3
share=$prefix/share
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expected=(
  bin/tamsel
  bin/tamselproj
  share/applications/$id.desktop
  share/doc/tamsel/changelog.gz
  share/doc/tamsel/copyright
  share/icons/hicolor/128x128/apps/$id.png
  share/icons/hicolor/16x16/apps/$id.png
  share/icons/hicolor/256x256/apps/$id.png
  share/icons/hicolor/32x32/apps/$id.png
  share/icons/hicolor/48x48/apps/$id.png
  share/icons/hicolor/64x64/apps/$id.png
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/tamsel.1.gz
  share/man/man1/tamselproj.1.gz
  share/metainfo/$id.metainfo.xml
)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
if [[ $actual != "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ]]; then
  fail "installed files differ from the list:"
  diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(echo "$actual") >&2
fi

for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/$id.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
file -b "$share/icons/hicolor/scalable/apps/$id.svg" | grep -q SVG || fail "the scalable icon is no SVG"

desktop=$share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key Name) == Tamsel ]] || fail "Name=$(key Name)"
[[ $(key Categories) == "Utility;" ]] || fail "Categories=$(key Categories)"
[[ $(key Icon) == "$id" ]] || fail "Icon=$(key Icon)"
# The program takes no arguments: no field codes for files or addresses.
[[ $(key Exec) == tamselproj ]] || fail "Exec=$(key Exec)"
[[ -x $prefix/bin/$(key Exec) ]] || fail "Exec names no installed program"

metainfo=$share/metainfo/$id.metainfo.xml
appstreamcli validate-tree --no-net "${prefix%/usr}" || fail "appstreamcli validate-tree"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"
grep -Eq '<image type="source">https://[^<]+/main-window\.png</image>' "$metainfo" || fail "metainfo screenshot"

zcat "$share/man/man1/tamselproj.1.gz" | grep -q "^\.TH TAMSELPROJ 1 .*\"Tamsel $version\"" ||
  fail "manual page header does not name version $version"
zcat "$share/man/man1/tamsel.1.gz" | grep -q "^\.TH TAMSEL 1 .*\"Tamsel $version\"" ||
  fail "tamsel's manual page header does not name version $version"
# The command line runs from where it was installed, without a display.
[[ $(env -u DISPLAY "$prefix/bin/tamsel" --version) == "tamsel $version" ]] ||
  fail "the installed tamsel does not print its version"
changelog=$(mktemp)
zcat "$share/doc/tamsel/changelog.gz" > "$changelog"
changelog_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
rm -f "$changelog"
[[ $changelog_version == "$version" ]] || fail "changelog's latest version is $changelog_version, not $version"

((failures == 0)) && echo "installed files: all checks passed"
exit $((failures > 0))
