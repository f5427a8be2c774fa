#!/usr/bin/env bash
# Install what is missing, then cross-build the Windows program with
# MinGW-w64: build-win/app/tamselproj.exe, one file with the runtime linked in.
# Release unless told otherwise: CMake options given here come after the
# script's own and win (build-windows.sh -DCMAKE_BUILD_TYPE=Debug), also on
# an existing tree.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${windows_packages[@]}"
configure_and_build build-win -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" "${compiler_launcher[@]}" "$@"
echo "Built $top/build-win/app/tamselproj.exe"
