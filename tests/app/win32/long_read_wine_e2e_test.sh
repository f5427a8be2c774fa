#!/usr/bin/env bash
# long_read_wine_e2e_test.sh PROGRAM.exe DELAYED_OWNER.exe WINDOW_PROBE.exe
# Long clipboard reads in the Windows program under Wine, driven with xdotool:
# a 128 MiB text block whose zero comes early is shown, at start-up and on
# Refresh, with the program's memory bounded; while an owner that is slow
# (and answers) renders, the window paints, keeps the keys typed meanwhile
# and Esc cancels the read with the failure box; an owner that is silent
# still gives the box within its bound; the close box during a read ends the
# program.
set -uo pipefail

program=$1
delayed_owner=$2
window_probe=$3
wine=${TAMSEL_WINE:-wine}
source "$(dirname "${BASH_SOURCE[0]}")/../../support/win32/driving.sh"
pid=

cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  [[ -n ${owner_pid:-} ]] && kill "$owner_pid" 2>/dev/null
}
trap cleanup EXIT

main_window='^Tamsel =o\)$'

start_owner() {
  coproc OWNER { "$wine" "$delayed_owner" "$@"; }
  owner_pid=$OWNER_PID
  local offered
  read -r -t 60 offered <&"${OWNER[0]}"
  expect_eq "the owner offers its text ($*)" "offered" "${offered%$'\r'}"
}
stop_owner() {
  exec {OWNER[1]}>&-
  wait "$owner_pid" 2>/dev/null
  owner_pid=
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The byte view's text as another program reads it (a copy would replace
# the clipboard's content), its line breaks as LF.
byte_view() { "$wine" "$window_probe" "Tamsel =o)" TamselTextView | tr -d '\r'; }
# The most memory the program's process has held, in MiB.
program_peak_mib() {
  local p most=0 mib
  for p in $(pgrep -x 'tamselproj.exe'); do
    mib=$(awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$p/status" 2>/dev/null)
    ((${mib:-0} > most)) && most=$mib
  done
  echo "$most"
}

# A 128 MiB block, "Hi" and its zero, then 66s, its owner answering.
start_owner block $((128 << 20)) 2
started=$(now_ms)
"$wine" "$program" &
pid=$!
main=$(wait_window "$main_window" 60) || { fail "the main window did not open"; exit 1; }
echo "   (the main window up in $(($(now_ms) - started)) ms)"
[[ -n $(windows '^tamselproj$') ]] && { fail "a failure box for the big block at start-up"; keys Return; }
expect_eq "the byte view of the big block at start-up" "72 105 " "$(byte_view)"
peak=$(program_peak_mib)
echo "   (the program's peak memory: $peak MiB)"
((peak < 400)) && echo "ok: the program's memory stays bounded ($peak MiB)" || fail "the program took $peak MiB"
keys Tab Tab Tab Tab space # Refresh (from BinEdit)
if wait_window '^tamselproj$' 5 >/dev/null; then
  fail "a failure box for the big block on Refresh"
  keys Return
fi
expect_eq "the byte view of the big block after Refresh" "72 105 " "$(byte_view)"
stop_owner

read -r frame_x frame_y frame_w frame_h < <(xwininfo -id "$main" |
  awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /  Width:/ {w=$2} /  Height:/ {h=$2}
       END {print x, y, w, h}')
side=$(((frame_w - 444) / 2))
client_x=$((frame_x + side))
client_y=$((frame_y + frame_h - 308 - side))
# The darkest grey inside the byte view (client 8,88, 313 wide), on the screen.
byte_view_darkest() {
  import -window root shot.png
  convert shot.png -crop "260x40+$((client_x + 14))+$((client_y + 94))" -colorspace Gray -format '%[fx:minima]' info:
}
darkest=$(byte_view_darkest)
awk -v d="$darkest" 'BEGIN {exit !(d < 0.5)}' || fail "the byte view shows no listing before the slow read ($darkest)"

# An owner that takes 8 s to render and answers meanwhile: no box at the
# silence limit; the window paints meanwhile (the byte view, emptied as the
# refresh begins, is drawn empty); Esc ends the read.
start_owner answering 8000 Slow
keys space # Refresh (it has the focus)
asked=$(now_ms)
sleep 1
darkest=$(byte_view_darkest)
awk -v d="$darkest" 'BEGIN {exit !(d > 0.9)}' && echo "ok: the window paints while the read waits" ||
  fail "the window did not paint while the read waited (the byte view's darkest grey $darkest)"
sleep_until=$((asked + 2600))
while (($(now_ms) < sleep_until)); do sleep 0.1; done
[[ -z $(windows '^tamselproj$') ]] && echo "ok: no failure box at the limit while the owner answers" ||
  fail "a failure box within 2.6 s though the owner answers"
keys Escape
cancelled=$(now_ms)
if wait_window '^tamselproj$' 3 >/dev/null; then
  took=$(($(now_ms) - cancelled))
  echo "ok: Esc cancels the read: the failure box ($took ms after Esc)"
  keys Return
  gone '^tamselproj$' || fail "Enter did not dismiss the failure box"
else
  fail "Esc did not cancel the read"
fi
stop_owner

# The same owner, 4 s: the keys typed while it renders are not lost.
start_owner answering 4000 Late
keys space # Refresh has the focus still
keys shift+Tab shift+Tab shift+Tab shift+Tab # BinEdit, while the read waits
xdotool type --delay 30 '65*66'
sleep 5
[[ -n $(windows '^tamselproj$') ]] && { fail "a failure box for an owner that renders after 4 s"; keys Return; }
expect_eq "the keys typed during the read reach the entry" "65*66" \
  "$("$wine" "$window_probe" "Tamsel =o)" TamselLineEdit | tr -d '\r')"
expect_eq "the byte view after the slow owner" "76 97 116 101 " "$(byte_view)"
keys Tab Tab Tab Tab # Refresh (from BinEdit)
stop_owner

# A silent owner (it sleeps in its rendering): the box at the limit.
start_owner 8000 Silent
keys space # Refresh
asked=$(now_ms)
if wait_window '^tamselproj$' 6 >/dev/null; then
  took=$(($(now_ms) - asked))
  ((took >= 1500 && took < 5000)) && echo "ok: a silent owner gives the box at the limit ($took ms)" ||
    fail "the box for a silent owner after $took ms"
  keys Return
else
  fail "no failure box for a silent owner"
fi
stop_owner

# The slow owner once more, and a click on the close box while it renders:
# the read is given up and the program ends, with no failure box first.
start_owner answering 8000 Closed
keys space # Refresh
sleep 1
xdotool mousemove $((frame_x + frame_w - side - 10)) $(((frame_y + side + client_y) / 2)) click 1
ended=
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || { ended=1; break; }
  sleep 0.1
done
if [[ -n $ended ]]; then
  echo "ok: the close box during a read ends the program"
  pid=
else
  fail "the close box during a read did not end the program$([[ -n $(windows '^tamselproj$') ]] && echo ' (a failure box)')"
fi
stop_owner

if [[ -n $pid ]]; then
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
fi
finish
