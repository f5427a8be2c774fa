#!/usr/bin/env bash
# deb_test.sh BUILD OUT: CPack makes the Debian package of BUILD in OUT; its
# dependencies are the ones dpkg-shlibdeps found in the program (plus the
# toolkit's X11 plugin), and lintian reports neither errors nor warnings.
set -uo pipefail
build=$1 out=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null) || fail "cpack"
debs=("$out"/*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in 'libc6 (>= ' 'libqt6core6 (>= ' 'libqt6widgets6 (>= ' 'libxcb-xfixes0' 'qt6-qpa-plugins'; do
  [[ $depends == *"$package"* ]] || fail "Depends lacks $package"
done
contents=$(dpkg-deb -c "$deb")
for program in tamselproj tamsel; do
  grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/'"$program"'$' <<<"$contents" ||
    fail "no /usr/bin/$program owned by root with mode 755"
  grep -Eq ' \./usr/share/man/man1/'"$program"'\.1\.gz$' <<<"$contents" || fail "no manual page of $program"
done

lintian --fail-on error,warning "$deb" || fail "lintian"
echo "deb: $(basename "$deb") is lintian-clean"
