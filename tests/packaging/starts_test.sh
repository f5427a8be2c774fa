#!/usr/bin/env bash
# starts_test.sh PREFIX APP_ID, on a display with a window manager: the
# program installed in PREFIX, started as its desktop entry says, opens its
# window, which names the entry's window class and carries the icon, and ends
# with status 0 when the window is closed through the window manager.
set -uo pipefail
prefix=$1 id=$2
desktop=$prefix/share/applications/$id.desktop
key() { sed -n "s/^$1=//p" "$desktop"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# From the installed tree only, as a desktop runs the entry's command.
PATH=$prefix/bin:$PATH $(key Exec) &
program=$!
trap 'kill $program 2>/dev/null' EXIT

window=
for _ in $(seq 200); do
  window=$(xdotool search --name '^Tamsel =o\)$' 2>/dev/null | head -n 1)
  [[ -n $window ]] && break
  kill -0 $program 2>/dev/null || fail "the program ended before its window opened"
  sleep 0.1
done
[[ -n $window ]] || fail "no window in 20 s"

# WM_CLASS(STRING) = "instance", "class": desktops match the class with the
# entry's StartupWMClass.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[[ -n $class && $class == "$(key StartupWMClass)" ]] ||
  fail "WM_CLASS class '$class' is not the entry's StartupWMClass '$(key StartupWMClass)'"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no 32 x 32 icon"

xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do
  kill -0 $program 2>/dev/null || break
  sleep 0.1
done
kill -0 $program 2>/dev/null && fail "the program still runs 10 s after its window was closed"
wait $program
status=$?
trap - EXIT
[[ $status == 0 ]] || fail "exit status $status"
echo "installed program: started, window class $class, icon set, closed with status 0"
