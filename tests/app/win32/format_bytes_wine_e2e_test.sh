#!/usr/bin/env bash
# format_bytes_wine_e2e_test.sh PROGRAM.exe CLIPBOARD_TOOL.exe
# The window of a format's bytes in the Windows program under Wine, opened
# from the keyboard: a Windows program puts a registered format, the Menu
# key on its line in the Available Formats view and B open the window, whose
# listing copies as the byte view's does; Esc closes it. Run by
# tests/support/with-wine.sh --wm --host.
set -uo pipefail

program=$1
clipboard_tool=$2
wine=${TAMSEL_WINE:-wine}
source "$(dirname "${BASH_SOURCE[0]}")/../../support/win32/driving.sh"
pid=

cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null; }
trap cleanup EXIT

# "<b>x</b>" and a line feed, as a format of its own.
read -r format index < <("$wine" "$clipboard_tool" put "Tamsel Test Format" 3c623e783c2f623e0a | tr -d '\r')
[[ -n ${format:-} ]] || { fail "the tool did not put the format"; exit 1; }
"$wine" "$program" &
pid=$!
wait_window '^Tamsel =o\)$' 60 >/dev/null || { fail "the main window did not open"; exit 1; }
# Focus order: BinEdit, BinMemo, Set!, Clear, Refresh, FormatsMemo.
keys Tab Tab Tab Tab Tab ctrl+Home
for ((i = 0; i < index; ++i)); do keys Down; done
keys Menu b
wait_window "^Format $format \\(Tamsel Test Format\\): 9 bytes\$" 10 >/dev/null ||
  fail "no window titled Format $format (Tamsel Test Format): 9 bytes"
keys ctrl+Home shift+End ctrl+c
read_clipboard
expect_eq "the listing copied from the window" "60 98 62 120 60 47 98 62 10 " "$text"
keys Escape
sleep 0.5
[[ -z $(xdotool search --onlyvisible --name '^Format ' 2>/dev/null) ]] && echo "ok: Esc closed it" || fail "Esc did not close it"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
finish
