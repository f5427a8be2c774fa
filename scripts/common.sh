# Shared by run.sh and test.sh: install what is missing, then configure and build.
# Sourced, not run.

set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages the program needs to build and run.
run_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libxcb-xfixes0-dev libxcb-res0-dev libwayland-dev libgl-dev
  fonts-liberation
)

# What the tests add: their frameworks, a display server, the clipboard peers
# they check against, a window manager for real frames, a session bus of the
# tests' own with the accessibility bus and a screen reader's client, the
# fuzzer runtime, and the checkers of the installed files, the icons and the
# Debian package; a headless sway with XWayland and the Wayland clipboard's
# peers, for the tests on a Wayland desktop; weston (a compositor without data
# control) with the toolkit's Wayland platform for the box it shows there.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xclip xsel xdotool x11-utils x11-xserver-utils openbox imagemagick strace libqt6svg6
  sway xwayland wl-clipboard wayland-utils grim weston qt6-wayland
  dbus at-spi2-core python3-pyatspi
  clang libclang-rt-14-dev
  desktop-file-utils appstream lintian dpkg-dev file librsvg2-bin
)

# What scripts/package.sh adds: the Debian package's tools (dpkg-shlibdeps
# computes its dependencies, file finds what to give it, lintian checks the
# result) and the Windows installer's.
package_packages=(
  dpkg-dev file lintian nsis
)

# What packaging/icons/make-icons.sh needs to draw the icons.
icon_packages=(
  librsvg2-bin imagemagick
)

# What the Windows build adds: the MinGW-w64 cross compiler (posix threads),
# and Wine with its own display server and peers for the tests under it.
windows_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 fonts-wine xvfb xauth xclip xdotool x11-utils openbox imagemagick googletest
)

missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      printf '%s\n' "$p"
    fi
  done
}

ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine has no package lists yet; refresh them only when an install needs them.
  if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# The compiler cache where one is installed; none is needed.
compiler_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
command -v ccache >/dev/null && compiler_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# configure_and_build DIR [cmake options...]
# Configures DIR whenever it is new or was last configured with other options
# (later options win over earlier ones, as with cmake itself), then builds it.
# A new tree is made with Ninja; an existing one keeps the generator it was
# made with, whichever that is (a tree made by hand with `cmake -S . -B DIR`
# is taken as it is).
configure_and_build() {
  local dir=$top/$1
  shift
  local options stamp=$dir/.tamsel-options
  options=$(printf '%s\n' "$@")
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    rm -f "$stamp"
    cmake -S "$top" -B "$dir" -G Ninja "$@"
    printf '%s' "$options" >"$stamp"
  elif [[ ! -f $stamp || $(<"$stamp") != "$options" ]]; then
    rm -f "$stamp"
    cmake -S "$top" -B "$dir" "$@"
    printf '%s' "$options" >"$stamp"
  fi
  # The build type asked for, for generators that hold several.
  local config=() option
  for option in "$@"; do
    [[ $option =~ ^-DCMAKE_BUILD_TYPE(:[A-Z]+)?=(.*)$ ]] && config=(--config "${BASH_REMATCH[2]}")
  done
  cmake --build "$dir" --parallel "$(nproc)" "${config[@]}"
}
