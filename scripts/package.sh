#!/usr/bin/env bash
# Makes the packages: the Debian package from a Release build in build-pkg/,
# checked with lintian, and the Windows ZIP (and installer) from the cross
# build in build-win/. All of them land in build-pkg/packages/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${run_packages[@]}" "${package_packages[@]}"

out=$top/build-pkg/packages
rm -rf "$out"
mkdir -p "$out"

# Debian's own compiler and linker flags, hardening included, for this build
# only (the Windows toolchain takes none of them).
flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
flags+=" $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
configure_and_build build-pkg -DCMAKE_BUILD_TYPE=Release "${compiler_launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
(cd "$top/build-pkg" && cpack -G DEB -B "$out")
deb=$(ls "$out"/*.deb)
echo "lintian $deb:"
lintian --fail-on error "$deb"

bash "$top/scripts/build-windows.sh"
if [[ -f $top/build-win/CPackConfig.cmake ]]; then
  (cd "$top/build-win" && cpack -B "$out")
  zip=$(ls "$out"/*.zip)
  listing=$(cmake -E tar tf "$zip")
  for exe in tamselproj.exe tamsel.exe; do
    grep -q "/$exe\$" <<<"$listing" || { echo "$zip holds no $exe" >&2; exit 1; }
  done
else
  echo "build-win/ has no CPack configuration: no Windows ZIP." >&2
  exit 1
fi

echo "Packages in $out:"
ls -1 "$out" | grep -v '^_CPack_Packages$'
