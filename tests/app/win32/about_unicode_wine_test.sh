#!/usr/bin/env bash
# about_unicode_wine_test.sh PROGRAM.exe ABOUT_TEXT WINDOW_PROBE.exe
# The About dialog in a code page without Cyrillic (Wine in the C locale): its
# ten Russian lines are shown and copied as written, byte for byte the text
# the Linux build shows, while Set! still writes 8-bit text in that code page.
# Run by tests/support/with-wine.sh --wm --host.
set -uo pipefail

program=$1
about_text=$2
probe=$3
wine=${TAMSEL_WINE:-wine}
source "$(dirname "${BASH_SOURCE[0]}")/../../support/win32/driving.sh"
pid=

cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null; }
trap cleanup EXIT

[[ $(locale charmap 2>/dev/null) == ANSI_X3.4-1968 ]] || echo "note: not run in the C locale ($LANG)"
# The About text as the Linux build shows it: UTF-8, lines ending in CR LF
# in the control, and in LF once on the X clipboard.
shown=$(iconv -f WINDOWS-1251 -t UTF-8 "$about_text"; printf '\r\nx')
shown=${shown%x}
copied=${shown//$'\r'/}

"$wine" "$program" &
pid=$!
main=$(wait_window '^Tamsel =o\)$' 60) || { fail "the main window did not open"; exit 1; }

# Set! in this code page: the clipboard's 8-bit text is the bytes typed, as
# before; X gets 233 through the code page (Windows-1252 here), as é.
xdotool type --delay 30 '72*105*233'
keys Tab Tab # Set!
keys space
read_clipboard
expect_eq "Set! writes the bytes of its codes as 8-bit text" "Hi"$'\xc3\xa9' "$text"

keys shift+Tab shift+Tab shift+Tab # About
keys space
dialog=$(wait_window '^About Tamsel =o\)$' 60) || { fail "About did not open the dialog"; exit 1; }
expect_eq "the dialog's title" "About Tamsel =o)" "$("$wine" "$probe" 'About Tamsel =o)' - 2>/dev/null)"
got=$("$wine" "$probe" 'About Tamsel =o)' Edit 2>/dev/null; printf x)
expect_eq "the About text shown, read back through WM_GETTEXT" "$shown" "${got%x}"
keys Tab ctrl+a ctrl+c # Memo1
read_clipboard
expect_eq "the About text copied, as X reads it" "$copied" "$text"
if [[ -n ${TAMSEL_SCREENSHOT:-} ]]; then
  import -window root "$TAMSEL_SCREENSHOT"
fi
keys shift+Tab Return # OK

xdotool windowactivate --sync "$main" 2>/dev/null
keys alt+F4
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
pid=

finish
