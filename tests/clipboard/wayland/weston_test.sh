#!/usr/bin/env bash
# weston_test.sh PROGRAM: the program under weston (run under
# tests/support/with-weston.sh), whose compositor offers no data control:
#   - with XWayland there, the clipboard is X11's through it, and the
#     start-up refresh shows a wl-copy text;
#   - with no X display, one line on stderr, and a message box on weston
#     through the toolkit's Wayland platform, which waits for the user; the
#     program ends with status 1 once it is closed.
set -uo pipefail
program=$1
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
input() { DISPLAY=$TAMSEL_WESTON_INPUT xdotool "$@"; }
numbers() { tr -s ' \r\n' '\n\n\n' | sed '/^$/d'; }

# The text put from Wayland, read through XWayland at start.
printf 'From weston \001\377' | wl-copy
"$program" 2>"$work/stderr" &
pid=$!
for _ in $(seq 300); do
  xdotool search --onlyvisible --name '^Tamsel =o\)$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
# Weston gives the new window the keyboard; Tab goes to the byte view.
input key --delay 30 Tab ctrl+Home shift+ctrl+End ctrl+c
echo '70 114 111 109 32 119 101 115 116 111 110 32 1 255' | numbers >"$work/expected"
for _ in $(seq 50); do
  timeout 5 xclip -o -selection clipboard 2>/dev/null | numbers >"$work/shown"
  cmp -s "$work/shown" "$work/expected" && break
  sleep 0.2
done
cmp -s "$work/shown" "$work/expected" ||
  fail "the start-up refresh showed '$(tr '\n' ' ' <"$work/shown")' of the wl-copy text"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=

# No X display: the line, and a box that waits. (The toolkit's Wayland
# platform leaks what it binds; the full unwinder names it for the
# suppressions, where the fast one stops inside libwayland-client.)
env -u DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0" \
  "$program" >"$work/out" 2>"$work/err" &
pid=$!
sleep 3
if kill -0 "$pid" 2>/dev/null; then
  # Until the box has the keyboard and takes the key.
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    input key Return
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end once its box was closed"
  else
    wait "$pid"
    status=$?
    [[ $status -eq 1 ]] || fail "status $status after the box"
  fi
else
  wait "$pid"
  fail "the program ended (status $?) without waiting on a box"
fi
pid=
[[ $(wc -l <"$work/err") -eq 1 ]] &&
  grep -q "no X display (DISPLAY is not set), and the Wayland compositor at WAYLAND_DISPLAY=$WAYLAND_DISPLAY offers no clipboard control" "$work/err" ||
  { fail "stderr:"; cat "$work/err" >&2; }

((failures == 0)) && echo "all passed"
exit $((failures > 0))
