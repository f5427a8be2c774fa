#!/usr/bin/env bash
# program_test.sh PROGRAM: the program on a Wayland desktop (run under
# tests/support/with-sway.sh), driven as its user drives it: keys through
# xdotool (the window is on XWayland), the clipboard through wl-copy,
# wl-paste and xclip.
#   - the start-up refresh shows a wl-copy text byte for byte, and its
#     formats are the MIME types wl-paste -l lists (no focus needed: the
#     refresh runs before the window has any);
#   - Set! of every byte value 1..255 is read exactly by wl-paste;
#   - after the window closes, wl-paste and xclip still read it exactly;
#   - with no display it can use, it says so on one line.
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
keys() { xdotool key --delay 30 "$@"; sleep 0.4; }
numbers() { tr -s ' \r\n' '\n\n\n' | sed '/^$/d'; }
# paste_until EXPECTED OUT [FILTER]: wl-paste into OUT (through FILTER) until
# it is EXPECTED, for at most 10 s (a loaded machine is slow to take keys);
# fails when it never is.
paste_until() {
  local expected=$1 out=$2 filter=${3:-cat}
  for _ in $(seq 50); do
    timeout 10 wl-paste -n 2>/dev/null | $filter >"$out"
    cmp -s "$out" "$expected" && return 0
    sleep 0.2
  done
  return 1
}

# With neither an X display nor a Wayland compositor: one line saying so.
env -u DISPLAY -u WAYLAND_DISPLAY "$program" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 1 && $(wc -l <"$work/err") -eq 1 && ! -s $work/out ]] &&
  grep -q '^Tamsel cannot show the clipboard: no X display (DISPLAY is not set), and no Wayland display' "$work/err" ||
  { fail "without displays: status $status, stderr:"; cat "$work/err" >&2; }
# An X display that cannot be reached, and no compositor where WAYLAND_DISPLAY says.
env DISPLAY=:99 WAYLAND_DISPLAY=nowhere "$program" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 1 && $(wc -l <"$work/err") -eq 1 ]] &&
  grep -q 'no X display at DISPLAY=:99, and no Wayland compositor at WAYLAND_DISPLAY=nowhere' "$work/err" ||
  { fail "with displays out of reach: status $status, stderr:"; cat "$work/err" >&2; }

# 1 MiB of random bytes 1..255.
head -c 1200000 /dev/urandom | tr -d '\000' | head -c 1048576 >"$work/random"
wl-copy <"$work/random"
wl-paste -l >"$work/types"

"$program" 2>"$work/stderr" &
pid=$!
for _ in $(seq 300); do
  xdotool search --onlyvisible --name '^Tamsel =o\)$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5

# Focus: BinEdit, BinMemo, Set!, Clear, Refresh, FormatsMemo, RichEdit, About.
keys Tab ctrl+Home shift+ctrl+End ctrl+c # BinMemo
od -An -tu1 -v "$work/random" | numbers >"$work/expected"
paste_until "$work/expected" "$work/shown" numbers ||
  fail "the start-up refresh did not show the wl-copy text ($(wc -l <"$work/shown") of $(wc -l <"$work/expected") bytes)"

keys shift+Tab Tab Tab Tab Tab Tab ctrl+a ctrl+c # FormatsMemo
for _ in $(seq 50); do
  timeout 10 wl-paste -n | numbers >"$work/formats"
  [[ $(wc -l <"$work/formats") -eq $(wc -l <"$work/types") ]] && break
  sleep 0.2
done
[[ $(wc -l <"$work/formats") -eq $(wc -l <"$work/types") && -s $work/types ]] ||
  fail "the formats view has $(wc -l <"$work/formats") lines for the $(wc -l <"$work/types") types wl-paste lists"

# Set! of every byte value, its codes pasted into the entry.
seq 1 255 | paste -sd'*' | tr -d '\n' | wl-copy
for i in 1 2 3 4 5; do keys shift+Tab; done # BinEdit
keys ctrl+a ctrl+v Tab Tab space
printf "$(printf '\\%03o' $(seq 1 255))" >"$work/bytes"
paste_until "$work/bytes" "$work/set" || fail "wl-paste did not read Set!'s bytes ($(wc -c <"$work/set") bytes)"

swaymsg "[pid=$pid] kill" >/dev/null
status=
for _ in $(seq 100); do
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; break; fi
  sleep 0.1
done
pid=
[[ $status == 0 ]] || { fail "the program did not end with status 0 (${status:-still running})"; cat "$work/stderr" >&2; }

paste_until "$work/bytes" "$work/kept" || fail "after the end wl-paste read $(wc -c <"$work/kept") bytes"
# An X11 reader where an X11 window has the focus (a terminal running xclip).
xmessage -timeout 20 focus &
window=$!
for _ in $(seq 50); do
  timeout 5 xclip -o -selection clipboard >"$work/x11" 2>/dev/null && cmp -s "$work/x11" "$work/bytes" && break
  sleep 0.1
done
kill "$window" 2>/dev/null
cmp -s "$work/x11" "$work/bytes" || fail "after the end xclip read $(wc -c <"$work/x11") bytes"

((failures == 0)) && echo "all passed"
exit $((failures > 0))
