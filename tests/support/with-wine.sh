#!/usr/bin/env bash
# with-wine.sh [--wm] [--host] COMMAND [ARGS...]
# Runs the Windows program COMMAND under Wine on a fresh Xvfb of its own
# (with a window manager with --wm), in the Wine prefix $TAMSEL_WINEPREFIX
# (default: ./wineprefix), which is made with `wineboot -i` the first time.
# With --host, COMMAND is a program of this machine that starts Windows
# programs itself, with the same display and prefix. Wine's own server of
# the prefix is stopped afterwards (and waited for), so that the next run
# starts on its own display and none outlives the run.
# Exits with COMMAND's status.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ -z ${TAMSEL_WITH_WINE_INSIDE:-} ]]; then
  wm=()
  if [[ ${1:-} == --wm ]]; then
    wm=(--wm)
    shift
  fi
  export TAMSEL_WITH_WINE_INSIDE=1
  exec "$here/with-xvfb.sh" "${wm[@]}" "$0" "$@"
fi
unset TAMSEL_WITH_WINE_INSIDE

host=0
if [[ ${1:-} == --host ]]; then
  host=1
  shift
fi

export WINEPREFIX=${TAMSEL_WINEPREFIX:-$PWD/wineprefix}
export WINEDEBUG=-all
export WINEARCH=win64
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
export TAMSEL_WINE=$wine
# Debian puts the server beside wine64 in /usr/lib/wine/, not on PATH.
wineserver=$(dirname "$(readlink -f "$wine")")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || echo wineserver)

# One prefix for every run; the first run makes it (without the optional .NET
# and browser add-ons, which would ask to be downloaded).
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [[ ! -f $WINEPREFIX/.tamsel-ready ]]; then
    rm -rf "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
    # Wine's own faces (MS Sans Serif, Tahoma, Marlett for the caption
    # buttons) are found only in the prefix's font folder.
    if [[ -d /usr/share/wine/fonts ]]; then
      ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    touch "$WINEPREFIX/.tamsel-ready"
  fi
) 9>"$WINEPREFIX.lock"

status=0
if ((host)); then
  "$@" || status=$?
else
  "$wine" "$@" || status=$?
fi
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
exit "$status"
