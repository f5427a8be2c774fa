#!/usr/bin/env bash
# Install what is missing, then cross-build the Windows program with
# MinGW-w64: build-win/app/tamselproj.exe, one file with the runtime linked in.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${windows_packages[@]}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
configure_and_build build-win -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" "$@"
echo "Built $top/build-win/app/tamselproj.exe"
