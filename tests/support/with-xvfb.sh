#!/usr/bin/env bash
# with-xvfb.sh [--wm] COMMAND [ARGS...]
# Runs COMMAND on a fresh Xvfb of its own (a free display number, chosen by the
# server), optionally with a window manager so that windows get real frames,
# and stops both afterwards. Exits with COMMAND's status.
# All of it runs on a session bus of its own (dbus-run-session), so that what
# the toolkit finds there (an accessibility bus, a desktop's services) is the
# same on every machine, with or without a desktop session.
set -uo pipefail

if [[ -z ${TAMSEL_XVFB_OWN_BUS:-} ]]; then
  export TAMSEL_XVFB_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

wm=0
if [[ ${1:-} == --wm ]]; then
  wm=1
  shift
fi

numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numfile" 2>/dev/null &
xvfb=$!
wmpid=
cleanup() {
  [[ -n $wmpid ]] && kill "$wmpid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$numfile"
}
trap cleanup EXIT

for _ in $(seq 200); do
  [[ -s $numfile ]] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -s $numfile ]] || { echo "with-xvfb: Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$numfile")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

if ((wm)); then
  openbox --sm-disable >/dev/null 2>&1 &
  wmpid=$!
  # Ready once it has claimed the screen's window-manager selection.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

"$@"
