#!/usr/bin/env bash
# show_state_test.sh PROGRAM.exe
# The show request the program is started with, as `start /max` and
# `start /min` give it: the main window opens maximised, or minimised. Run by
# tests/support/with-wine.sh --wm --host.
set -uo pipefail

program=$1
wine=${TAMSEL_WINE:-wine}
source "$(dirname "${BASH_SOURCE[0]}")/../../support/win32/driving.sh"
main_window='^Tamsel =o\)$'

# The main window's X window (mapped or not), waiting up to 60 s.
find_main() {
  local id
  for _ in $(seq 600); do
    for id in $(xdotool search --name "$main_window" 2>/dev/null); do
      if [[ $(xwininfo -id "$id" 2>/dev/null | awk '/  Width:/ {print $2}') -gt 1 ]]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

screen_width=$(xwininfo -root | awk '/  Width:/ {print $2}')

# state, the window's width and its map state, once settled
run() { # SWITCH EXPECTATION
  "$wine" start "$1" /unix "$program"
  local id
  id=$(find_main) || { fail "start $1: no main window"; return; }
  sleep 2
  local width map net
  width=$(xwininfo -id "$id" | awk '/  Width:/ {print $2}')
  map=$(xwininfo -id "$id" | awk '/Map State:/ {print $3}')
  net=$(xprop -id "$id" _NET_WM_STATE 2>/dev/null)
  echo "   (start $1: width $width of $screen_width, map state $map, $net)"
  case $2 in
    maximised)
      if [[ $net == *_NET_WM_STATE_MAXIMIZED_HORZ* || $width -ge $((screen_width - 16)) ]]; then
        echo "ok: start $1 opens the window maximised"
      else
        fail "start $1: the window is not maximised"
      fi ;;
    minimised)
      if [[ $net == *_NET_WM_STATE_HIDDEN* || $map != IsViewable ]]; then
        echo "ok: start $1 opens the window minimised"
      else
        fail "start $1: the window is not minimised"
      fi ;;
    normal)
      if [[ $map == IsViewable && $width -lt $((screen_width / 2)) ]]; then
        echo "ok: a plain start opens the window as laid out"
      else
        fail "a plain start: width $width, map state $map"
      fi ;;
  esac
  "$wine" taskkill /f /im "$(basename "$program")" >/dev/null 2>&1
  for _ in $(seq 50); do
    [[ -z $(xdotool search --name "$main_window" 2>/dev/null) ]] && break
    sleep 0.1
  done
}

run /max maximised
run /min minimised
run /normal normal  # no show request of its own: as laid out

finish
