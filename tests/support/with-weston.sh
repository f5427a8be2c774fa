#!/usr/bin/env bash
# with-weston.sh COMMAND [ARGS...]
# Runs COMMAND on a weston of its own with XWayland: weston's X11 backend
# draws into an Xvfb (its headless backend has no seat, so no clipboard), and
# COMMAND gets weston's WAYLAND_DISPLAY and XWayland's DISPLAY (not the
# Xvfb's), XDG_RUNTIME_DIR, and QT_QPA_PLATFORM=xcb; TAMSEL_WESTON_INPUT is
# the Xvfb's display, where keys and clicks for weston's windows go (weston
# takes its input from its window there). Stops weston and the Xvfb
# afterwards and exits with COMMAND's status.
#
# As root it runs in a mount and network namespace of its own with a private
# /tmp (the tree it runs in kept there when it is under /tmp), so that the X servers meet no other display (XWayland takes the first
# free number itself), on a session bus of its own.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ -z ${TAMSEL_WESTON_STAGE:-} && $(id -u) -eq 0 ]]; then
  export TAMSEL_WESTON_STAGE=namespace
  exec "$here/in-private-tmp.sh" "$0" "$@"
fi
if [[ -z ${TAMSEL_WESTON_OWN_BUS:-} ]]; then
  export TAMSEL_WESTON_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

run=$(mktemp -d)
chmod 700 "$run"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run/xvfb.display" >"$run/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $run/xvfb.display ]] && break; sleep 0.05; done
[[ -s $run/xvfb.display ]] || { echo "with-weston: Xvfb did not start" >&2; cat "$run/xvfb.log" >&2; exit 1; }
input=":$(head -n 1 "$run/xvfb.display")"

env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" DISPLAY="$input" \
  weston --backend=x11-backend.so --xwayland --socket=wayland-1 --width=1280 --height=800 \
  --idle-time=0 --log="$run/weston.log" >/dev/null 2>&1 &
weston=$!
cleanup() {
  kill "$weston" 2>/dev/null
  wait "$weston" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT

display=
for _ in $(seq 200); do
  display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$run/weston.log" 2>/dev/null | head -n 1)
  [[ -n $display && -S $run/wayland-1 ]] && break
  kill -0 "$weston" 2>/dev/null || { echo "with-weston: weston did not start:" >&2; cat "$run/weston.log" >&2; exit 1; }
  sleep 0.05
done
[[ -n $display ]] || { echo "with-weston: weston started no XWayland" >&2; cat "$run/weston.log" >&2; exit 1; }

export XDG_RUNTIME_DIR=$run
export WAYLAND_DISPLAY=wayland-1
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
export TAMSEL_WESTON_LOG=$run/weston.log
export TAMSEL_WESTON_INPUT=$input

"$@"
