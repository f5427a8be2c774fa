#!/usr/bin/env bash
# Install what is missing, build with the sanitizers, and run every test.
# Tests that need X start their own Xvfb, so no display is needed here.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${run_packages[@]}" "${test_packages[@]}"
configure_and_build build-test -DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON -DTAMSEL_TESTS=ON
cd "$top/build-test"
exec ctest --output-on-failure --timeout 600 "$@"
