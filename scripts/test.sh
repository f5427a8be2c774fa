#!/usr/bin/env bash
# Install what is missing, build with the sanitizers, and run every test.
# Tests that need X start their own Xvfb, so no display is needed here.
# Then the same for the Windows build: cross-built with MinGW-w64 and run
# under Wine, each test on an Xvfb of its own (TAMSEL_WINDOWS_TESTS=0 skips it).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows=${TAMSEL_WINDOWS_TESTS:-1}
packages=("${run_packages[@]}" "${test_packages[@]}")
((windows)) && packages+=("${windows_packages[@]}")
ensure_packages "${packages[@]}"
configure_and_build build-test -DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON -DTAMSEL_TESTS=ON \
  "${compiler_launcher[@]}"
status=0
(cd "$top/build-test" && ctest --output-on-failure --timeout 600 "$@") || status=$?
if ((windows)); then
  configure_and_build build-win-test -DCMAKE_BUILD_TYPE=Release -DTAMSEL_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" "${compiler_launcher[@]}"
  (cd "$top/build-win-test" && ctest --output-on-failure --timeout 600 "$@") || status=$?
fi
exit "$status"
