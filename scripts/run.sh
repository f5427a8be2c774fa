#!/usr/bin/env bash
# Install what is missing, build the Release program in build/ (the tree and
# the build type of the README's "From source"), and start it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${run_packages[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release "${compiler_launcher[@]}"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: start it from a desktop session, or under a virtual one: apt-get install xvfb, then xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec "$top/build/app/tamselproj"
