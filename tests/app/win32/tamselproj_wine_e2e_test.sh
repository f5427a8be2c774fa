#!/usr/bin/env bash
# tamselproj_wine_e2e_test.sh PROGRAM.exe CLIPBOARD_HOLDER.exe ABOUT_TEXT MSAA_CLIENT.exe CLIPBOARD_TOOL.exe
#   DELAYED_OWNER.exe WINDOW_PROBE.exe
# The Windows program under Wine, driven as its user drives it: keys through
# xdotool, the X side of the clipboard (which Wine bridges to its own) through
# xclip. Run by tests/support/with-wine.sh --wm --host, which gives it a display,
# a window manager and a Wine prefix. The program's views are read back by
# selecting all in them and copying, so the digits it shows are checked
# as they are.
set -uo pipefail

program=$1
holder=$2
about_text=$3
msaa_client=$4
clipboard_tool=$5
delayed_owner=$6
window_probe=$7
wine=${TAMSEL_WINE:-wine}
source "$(dirname "${BASH_SOURCE[0]}")/../../support/win32/driving.sh"
pid=

clipboard_hex() { clipboard "$@" | od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
put_clipboard() {
  printf '%s' "$1" | xclip -i -selection clipboard
  sleep 0.3
}

cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  [[ -n ${holder_pid:-} ]] && kill "$holder_pid" 2>/dev/null
  [[ -n ${owner_pid:-} ]] && kill "$owner_pid" 2>/dev/null
}
trap cleanup EXIT

main_window='^Tamsel =o\)$'
about_window='^About Tamsel =o\)$'

# Start-up: the views already show the clipboard.
put_clipboard "before"
"$wine" "$program" &
pid=$!
main=$(wait_window "$main_window" 60) || { fail "the main window did not open"; exit 1; }
# Focus order: BinEdit, BinMemo, Set!, Clear, Refresh, FormatsMemo, RichEdit, About.
keys Tab ctrl+a ctrl+c # BinMemo
read_clipboard
expect_eq "the byte view at start" "98 101 102 111 114 101 "$'\n' "$text"

# The byte view as a read-only edit control: a click puts the system caret
# in it; the keys select, and copy gives exactly the selection.
read -r frame_w frame_h < <(xwininfo -id "$main" | awk '/  Width:/ {w=$2} /  Height:/ {h=$2} END {print w, h}')
side=$(((frame_w - 444) / 2))
top=$((frame_h - 308 - side))
xdotool mousemove --window "$main" $((side + 8 + 30)) $((top + 88 + 30)) click 1
sleep 0.4
# What a screen reader finds (MSAA, from another process): every text
# control by its role (42, text) and its name, the label's caption; the
# byte view's value, its listing; the system caret in the byte view.
msaa=$("$wine" "$msaa_client" "Tamsel =o)" | tr -d '\r')
echo "$msaa" | sed 's/^/   (msaa) /'
accessible() { # NAME: "role<TAB>value" of the control so named
  awk -F'\t' -v name="$1" '$2 == name {print $1 "\t" $3; exit}' <<<"$msaa"
}
expect_eq "MSAA: the entry" $'42\t' "$(accessible '..::Bytes To Set::..')"
expect_eq "MSAA: the byte view and its value" $'42\t98 101 102 111 114 101 \\r\\n' "$(accessible '..::View In Bytes::..')"
expect_eq "MSAA: the formats view" "42" "$(accessible '..::Available Formats::..' | cut -f1)"
expect_eq "MSAA: the rich-text view and its value" $'42\tbefore' "$(accessible '..::View As Text::..' | sed 's/\\r\\n$//')"
byte_state=$(awk -F'\t' '$2 == "..::View In Bytes::.." {print $4}' <<<"$msaa")
(( (0x$byte_state & 0x40) != 0 )) && echo "ok: MSAA: the byte view is read-only" || fail "MSAA: the byte view's state $byte_state is not read-only"
expect_eq "the system caret is in the byte view after a click" "TamselTextView" "$(awk -F'\t' '$1 == "caret" {print $2}' <<<"$msaa")"
keys ctrl+Home shift+ctrl+End ctrl+c
read_clipboard
expect_eq "Ctrl+Home, Shift+Ctrl+End, Ctrl+C copy the listing" "98 101 102 111 114 101 "$'\n' "$text"
keys ctrl+Home shift+Right shift+Right shift+Right ctrl+c
read_clipboard
expect_eq "Shift+Right three times copies three characters" "98 " "$text"
keys Right shift+End ctrl+c
read_clipboard
expect_eq "Shift+End copies the rest of the row" "101 102 111 114 101 " "$text"
keys ctrl+a ctrl+c # the whole listing again, which the checks below compare with

# Set! of 72*200*33: exactly those bytes as CF_TEXT, read back by the view.
keys shift+Tab
xdotool type --delay 30 '72*200*33'
keys Return
read_clipboard
expect_eq "Enter in the entry sets nothing" "98 101 102 111 114 101 "$'\n' "$text"
keys Tab Tab space # Set!
# X readers get the text converted from the ANSI code page: 200 is И in
# Windows-1251, È in Windows-1252.
x_bytes=$(clipboard_hex -t UTF8_STRING)
case $x_bytes in
  "48 d0 98 21") echo "ok: X sees 72 200 33 as UTF-8 through Windows-1251: $x_bytes" ;;
  "48 c3 88 21") echo "ok: X sees 72 200 33 as UTF-8 through Windows-1252: $x_bytes" ;;
  *) fail "X sees $x_bytes after Set! of 72*200*33" ;;
esac
keys shift+Tab ctrl+a ctrl+c # BinMemo
read_clipboard
expect_eq "the byte view after Set!" "72 200 33 "$'\n' "$text"
keys Tab Tab Tab Tab ctrl+a ctrl+c # FormatsMemo
formats=$(clipboard | tr -d '\r' | tr '\n' ' ')
expect_eq "the formats after Set! begin with the text format" "1" "${formats%% *}"
echo "   (formats after Set!: $formats)"

# Refresh shows what another program put.
put_clipboard "Hi"
keys shift+Tab space # Refresh
keys shift+Tab shift+Tab shift+Tab ctrl+a ctrl+c # BinMemo
read_clipboard
expect_eq "the byte view after Refresh" "72 105 "$'\n' "$text"

# Clear empties the entry and nothing else: a Set! after typing 65 sets "A".
keys shift+Tab # BinEdit
keys Tab Tab Tab space # Clear
keys shift+Tab shift+Tab shift+Tab # BinEdit
xdotool type --delay 30 '65'
keys Tab Tab space # Set!
read_clipboard
expect_eq "Clear emptied the entry" "A" "$text"

# A million codes pasted into the entry, then Set!: the window takes them at
# once (the system's EDIT had not finished after 19 minutes) and sets exactly
# those bytes. The text is put by a Windows program: Wine's import of a big X
# clipboard is slow and lossy.
"$wine" "$clipboard_tool" codes 1000000
keys shift+Tab shift+Tab # BinEdit, all of its text selected
start=$(date +%s%N)
keys ctrl+v Tab Tab space # Set!
expected_hex=$(python3 -c 'print("".join("%02x" % (i % 255 + 1) for i in range(1000000)))')
got_hex=
for _ in $(seq 60); do
  got_hex=$("$wine" "$clipboard_tool" get | tr -d '\r')
  [[ ${#got_hex} -ge 2000000 ]] && break
  sleep 0.5
done
elapsed=$((($(date +%s%N) - start) / 1000000))
if [[ "$got_hex" == "$expected_hex" ]]; then
  echo "ok: a million codes pasted and set in $elapsed ms"
else
  fail "a million codes pasted: the clipboard holds ${#got_hex} hex digits after $elapsed ms"
fi
# Keys, Wine's process starts and the reads above take about 5 s of that.
((elapsed < 30000)) || fail "the paste and Set! of a million codes took $elapsed ms"

# The About dialog: its ten lines, Esc does not close it, OK does.
keys shift+Tab shift+Tab shift+Tab # About (wrapping backwards from Set!)
keys space
dialog=$(wait_window "$about_window") || fail "About did not open the dialog"
if [[ -n ${dialog:-} ]]; then
  keys Escape
  gone "$about_window" && fail "Esc closed the dialog" || echo "ok: Esc does not close the dialog"
  # Tab into Memo1 puts the caret at the start with nothing selected: a
  # typed key goes before the ten lines and replaces none of them.
  keys Tab # Memo1
  xdotool type --delay 30 'x'
  keys ctrl+a ctrl+c
  expected=$(iconv -f WINDOWS-1251 -t UTF-8 "$about_text" | tr -d '\r')$'\n'
  read_clipboard
  expect_eq "the About text, ten lines, after Tab and a key" "x$expected" "$text"
  keys shift+Tab Return # OK
  gone "$about_window" && echo "ok: OK closes the dialog" || fail "OK did not close the dialog"
fi

# Another program holding the clipboard open: the failure box, captioned
# with the program's title.
coproc HOLDER { "$wine" "$holder" 60; }
holder_pid=$HOLDER_PID
read -r -t 60 held <&"${HOLDER[0]}"
expect_eq "the holder has the clipboard open" "held" "${held%$'\r'}"
xdotool windowactivate --sync "$main" 2>/dev/null
keys shift+Tab shift+Tab shift+Tab space # Refresh (About had the focus)
if box=$(wait_window '^tamselproj$' 10); then
  echo "ok: the failure box is shown, captioned tamselproj"
  keys Return
  gone '^tamselproj$' || fail "Enter did not dismiss the failure box"
else
  fail "no failure box while another program holds the clipboard open"
fi
exec {HOLDER[1]}>&-
wait "$holder_pid" 2>/dev/null
holder_pid=

# Closing the main window ends the program, with exit code 0.
close_program() { # WHAT
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys alt+F4
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end when its window was closed ($1)"
  else
    wait "$pid"
    expect_eq "exit code ($1)" 0 $?
  fi
  pid=
}
close_program "after the failure box"

# Another program that offers its text by delayed rendering ($delayed_owner
# hang: never renders; MS TEXT: renders TEXT after MS milliseconds). It stays
# until its input is closed (stop_owner).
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
# The failure box within the seconds given, dismissed with Enter.
failure_box() { # WHAT SECONDS
  if wait_window '^tamselproj$' "$2" >/dev/null; then
    echo "ok: the failure box is shown ($1)"
    keys Return
    gone '^tamselproj$' || fail "Enter did not dismiss the failure box ($1)"
  else
    fail "no failure box ($1)"
  fi
}
# The longest the main window took to answer while the probe ran, into $longest.
start_probe() {
  "$wine" "$window_probe" "Tamsel =o)" "$1" >probe.out 2>/dev/null &
  probe_pid=$!
}
probe_result() {
  wait "$probe_pid"
  longest=$(tr -d '\r' <probe.out)
  case $longest in
    "longest "*" ms") longest=${longest#longest }; longest=${longest% ms} ;;
    *) fail "the window probe says: $longest"; longest=99999 ;;
  esac
}
# The text of the view reached by the keys given, copied as the user does, into $text.
view_text() {
  keys "$@" ctrl+a ctrl+c
  read_clipboard
}

# A frozen program that copied something: Tamsel comes up all the same, its
# start-up refresh given up on after the limit, with the failure box.
start_owner hang
started=$(date +%s%N)
"$wine" "$program" &
pid=$!
first=
for _ in $(seq 50); do
  if [[ -n $(windows '^tamselproj$') || -n $(windows "$main_window") ]]; then
    first=$((($(date +%s%N) - started) / 1000000))
    break
  fi
  sleep 0.1
done
if [[ -n $first ]]; then
  echo "ok: the failure box or the main window within 5 s of start ($first ms)"
else
  fail "neither the failure box nor the main window within 5 s of start"
fi
failure_box "start-up with a hung owner" 10
main=$(wait_window "$main_window" 15) || { fail "the main window did not open with a hung owner"; exit 1; }
up=$((($(date +%s%N) - started) / 1000000))
((up <= 15000)) && echo "ok: the main window is up within 15 s ($up ms)" || fail "the main window took $up ms"

# Refresh with the owner still hung: the box again, the window answering
# throughout; Set! replaces the hung owner's text and shows it.
start_probe 12000
keys Tab Tab Tab Tab space # Refresh (BinEdit had the focus)
failure_box "Refresh with a hung owner" 5
keys shift+Tab shift+Tab shift+Tab shift+Tab # BinEdit
xdotool type --delay 30 '72*105'
keys Tab Tab space # Set!
if wait_window '^tamselproj$' 3 >/dev/null; then
  fail "Set! over a hung owner failed: $("$wine" "$window_probe" tamselproj Static | tr -d '\r')"
  keys Return
fi
view_text shift+Tab # BinMemo
expect_eq "the byte view after Set! over a hung owner" "72 105 "$'\n' "$text"
probe_result
((longest < 1000)) && echo "ok: the window answered throughout (longest wait $longest ms)" ||
  fail "the window did not answer for $longest ms"
stop_owner

# An owner that renders after 1 s: waited for, and its text shown in the
# byte view and the rich-text view.
start_owner 1000 Late
keys Tab Tab Tab space # Refresh (from BinMemo)
[[ -n $(windows '^tamselproj$') ]] && { fail "a failure box for an owner that renders after 1 s"; keys Return; }
view_text shift+Tab shift+Tab shift+Tab # BinMemo
expect_eq "the byte view of an owner that renders after 1 s" "76 97 116 101 "$'\n' "$text"
rich=$("$wine" "$window_probe" "Tamsel =o)" RICHEDIT50W | tr -d '\r')
expect_eq "the rich-text view of an owner that renders after 1 s" "Late" "${rich%$'\n'}"
stop_owner

# Rich text, when offered, is what the rich-text view shows.
start_owner 0 plain '{\rtf1\ansi Rich {\b bold}}'
keys Tab Tab Tab space # Refresh (from BinMemo)
rich=$("$wine" "$window_probe" "Tamsel =o)" RICHEDIT50W | tr -d '\r')
expect_eq "the rich-text view of rich text" "Rich bold" "${rich%$'\n'}"
keys shift+Tab shift+Tab shift+Tab # BinMemo
stop_owner

# An owner that answers but renders only after 30 s: given up on, and the
# program still ends at once, leaving the clipboard to others.
start_owner 30000 Slow
keys Tab Tab Tab space # Refresh (from BinMemo)
failure_box "Refresh with an owner that renders after 30 s" 5
close_program "with a read still waiting on the owner"
stop_owner
coproc HOLDER { "$wine" "$holder" 1; }
holder_pid=$HOLDER_PID
held=
read -r -t 30 held <&"${HOLDER[0]}"
expect_eq "another program can open the clipboard after the program ended" "held" "${held%$'\r'}"
wait "$holder_pid" 2>/dev/null
holder_pid=

finish
