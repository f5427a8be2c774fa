#!/usr/bin/env bash
# sway_test.sh PROGRAM
# The program through XWayland on a headless sway (run by with-sway.sh):
# - a text set with Set! is still there for Wayland and X readers after the
#   program ends, though sway's X window manager answers the hand-over to a
#   clipboard manager and keeps nothing;
# - a Wayland program's text is shown at start-up, though the bridge offers
#   it to X only once a window of the program has the focus.
# The program is started without WAYLAND_DISPLAY, so that it takes the X11
# clipboard, as on a compositor without data control (sway has it, and the
# program then takes the Wayland clipboard itself: tests/clipboard/wayland).
set -uo pipefail
program=$1
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

window_of() { # the id of the first visible window named as $1, waiting up to 10 s
  for _ in $(seq 200); do
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [[ -n $id ]] && { sleep 0.5; echo "$id"; return; }
    sleep 0.05
  done
}

close() { # closes the program's window (sway has no Alt+F4) and waits for its end
  swaymsg "[pid=$1] kill" >/dev/null
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  wait "$1"
  local code=$?
  ((code == 0)) || fail "the program ended with $code"
}

bytes() { od -An -tu1 | tr -s ' \n' ' '; }

# Set! then close: the bytes are kept for both sides.
env -u WAYLAND_DISPLAY "$program" &
pid=$!
[[ -n $(window_of '^Tamsel =o\)$') ]] || fail "no main window"
xdotool type --delay 20 '72*105*1*255'
xdotool key --delay 30 Tab Tab space # Set!
sleep 1
close "$pid"
sleep 1
wayland=$(timeout 5 wl-paste -n | bytes)
x11=$(timeout 5 xclip -o -selection clipboard | bytes)
[[ $wayland == " 72 105 1 255 " ]] || fail "wl-paste read '$wayland' after the end"
[[ $x11 == " 72 105 1 255 " ]] || fail "xclip read '$x11' after the end"

# A Wayland program's text at start-up: shown, or the read reported as failed.
printf 'Hi' | wl-copy
sleep 0.5
env -u WAYLAND_DISPLAY "$program" &
pid=$!
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^(tamselproj|Tamsel =o\))$' >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 1
reported=0
if [[ -n $(xdotool search --onlyvisible --name '^tamselproj$' 2>/dev/null) ]]; then
  reported=1
  xdotool key Return
  sleep 1
fi
[[ -n $(window_of '^Tamsel =o\)$') ]] || fail "no main window"
sleep 1
xdotool key --delay 30 Tab ctrl+a ctrl+c # BinMemo's listing
sleep 0.5
listing=$(timeout 5 xclip -o -selection clipboard | bytes)
if [[ $listing != " 55 50 32 49 48 53 32 13 10 " ]] && ((!reported)); then
  fail "the views showed '$listing' for the text Hi, without a word"
fi
close "$pid"
exit "$status"
