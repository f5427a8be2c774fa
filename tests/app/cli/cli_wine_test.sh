#!/usr/bin/env bash
# cli_wine_test.sh TAMSEL.exe TAMSELPROJ.exe CLIPBOARD_TOOL.exe
# The command line under Wine, with the Windows clipboard's own formats by
# name: what it sets is read back by it, by a Windows program and by xclip
# (Wine bridges the clipboard to X), several formats at once; the option
# errors; watch and owner. Run by tests/support/with-wine.sh --wm --host.
set -uo pipefail

tamsel=$1 tamselproj=$2 tool=$3
wine=${TAMSEL_WINE:-wine}
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
# The console program's output as it prints it; Wine's console gives CR LF.
t() { timeout 60 "$wine" "$tamsel" "$@"; }
tl() { t "$@" | tr -d '\r'; }

# The done-when case: three codes in, the same three out in a console.
t set -t CF_TEXT 72*105*33 2>"$work/err"; status=$?
expect_eq "set CF_TEXT: status 0, quiet" "0 " "$status $(<"$work/err")"
expect_eq "get CF_TEXT" "72 105 33" "$(tl get CF_TEXT)"
expect_eq "get 1" "72 105 33" "$(tl get 1)"
expect_eq "a Windows program reads it" "486921" "$("$wine" "$tool" get | tr -d '\r\n')"
expect_eq "xclip reads it" "Hi!" "$(timeout 10 xclip -o -selection clipboard)"

# Several formats at once, a registered one from a file, zeros included.
printf '<b>\x00bold</b>\r\n' >"$work/page.html"
t set -t CF_TEXT 72*105 -t "HTML Format" "@$work/page.html" -t "Tamsel Test Bytes" 0*1*2*0*255 2>"$work/err"
expect_eq "set of three formats: status 0" "0 " "$? $(<"$work/err")"
t get --raw "HTML Format" >"$work/html"
cmp -s "$work/page.html" "$work/html" && ok "HTML Format byte for byte" ||
  fail "HTML Format: $(od -An -tu1 "$work/html")"
expect_eq "a registered format keeps its zeros" "0 1 2 0 255" "$(tl get "Tamsel Test Bytes")"
expect_eq "CF_TEXT beside them" "72 105" "$(tl get CF_TEXT)"
tl list >"$work/list"
grep -qP '^1\tCF_TEXT\t3$' "$work/list" && grep -qP '^\d+\tHTML Format\t'"$(stat -c %s "$work/page.html")"'$' "$work/list" &&
  grep -qP '^\d+\tTamsel Test Bytes\t5$' "$work/list" && ok "list: the three and their sizes" ||
  fail "list: $(cat "$work/list")"
# By number, as list gives it.
number=$(awk -F '\t' '$2 == "Tamsel Test Bytes" {print $1}' "$work/list")
expect_eq "get by number" "0 1 2 0 255" "$(tl get "$number")"

# The plain text ends at its first zero; said on stderr.
t set -t CF_TEXT 65*0*66 -t CF_UNICODETEXT 67*0*0*0*68*0 2>"$work/err"
expect_eq "CF_TEXT up to its zero" "65" "$(tl get CF_TEXT)"
expect_eq "CF_UNICODETEXT up to its zero character" "67 0" "$(tl get CF_UNICODETEXT)"
grep -q "CF_TEXT: .*zero byte.* 2 bytes" "$work/err" && grep -q "CF_UNICODETEXT: .*zero character.* 4 bytes" "$work/err" &&
  ok "the dropped bytes are said" || fail "stderr: $(<"$work/err")"

# Raw bytes as they are: no CR put before a LF.
t set -t CF_TEXT 10*13*10
expect_eq "get --raw gives the bytes" "0a0d0a" "$(t get --raw CF_TEXT | od -An -tx1 | tr -d ' \n')"

# What xclip puts, read as Windows has it.
printf 'from x' | timeout 10 xclip -i -selection clipboard
for _ in $(seq 50); do [[ $(tl get CF_TEXT) == "102 114 111 109 32 120" ]] && break; sleep 0.1; done
expect_eq "xclip's text as CF_TEXT" "102 114 111 109 32 120" "$(tl get CF_TEXT)"
tl owner >"$work/owner"
grep -q '^window: 0x' "$work/owner" && grep -q '^pid: [0-9]' "$work/owner" && grep -q '^process: .*\.exe$' "$work/owner" &&
  ok "owner: $(tr '\n' ' ' <"$work/owner")" || fail "owner: $(cat "$work/owner")"

# --foreground: runs while it owns the clipboard, ends with 0 once another
# program takes it.
t set --foreground -t CF_TEXT 70*71 &
fg=$!
pids+=($fg)
for _ in $(seq 100); do [[ $(tl get CF_TEXT 2>/dev/null) == "70 71" ]] && break; sleep 0.1; done
tl owner >"$work/owner"
grep -q '^process: tamsel.exe$' "$work/owner" && ok "owner: tamsel.exe while it serves" || fail "owner: $(cat "$work/owner")"
kill -0 $fg 2>/dev/null && ok "--foreground runs while it owns the clipboard" || fail "--foreground ended early"
"$wine" "$tool" set 5441 >/dev/null
for _ in $(seq 100); do kill -0 $fg 2>/dev/null || break; sleep 0.1; done
if kill -0 $fg 2>/dev/null; then
  fail "--foreground still runs 10 s after the clipboard was taken"
else
  wait $fg; expect_eq "--foreground's status once taken" 0 $?
fi

# watch: a line for each of 10 changes made by a Windows program.
t watch --formats >"$work/watch" &
watcher=$!
pids+=($watcher)
lines() { tr -d '\r' <"$work/watch" | wc -l; }
wait_lines() { for _ in $(seq 100); do (($(lines) >= $1)) && return 0; sleep 0.1; done; return 1; }
for _ in $(seq 20); do
  "$wine" "$tool" set 52 >/dev/null
  wait_lines 1 && break
done
base=$(lines)
seen=0
for i in $(seq 1 10); do
  "$wine" "$tool" put "Tamsel Change $i" 41 >/dev/null
  wait_lines $((base + i)) && seen=$((seen + 1))
done
expect_eq "watch: a line for each of 10 changes" 10 "$seen"
tr -d '\r' <"$work/watch" | sed -n "$((base + 10))p" | grep -qP '\t\d+\tTamsel Change 10$' &&
  ok "watch: the last change's format" || fail "watch: $(tr -d '\r' <"$work/watch" | tail -3)"
kill $watcher 2>/dev/null
wait $watcher 2>/dev/null

# The command line's errors: status 2, one line naming what is wrong.
for case in "--bogus|'--bogus'" "get|format" "set -t CF_TEXT|'CF_TEXT'" "list --selection primary|primary"; do
  args=${case%%|*} names=${case#*|}
  # shellcheck disable=SC2086
  t $args >"$work/out" 2>"$work/err"; status=$?
  want=2
  [[ $args == *primary* ]] && want=1 # Windows has no such selection
  [[ $status == "$want" && $(tr -d '\r' <"$work/err" | wc -l) == 1 ]] && grep -qF -- "$names" "$work/err" &&
    ok "tamsel $args: status $status, $(tr -d '\r' <"$work/err")" || fail "tamsel $args: status $status: $(<"$work/err")"
done
start=$(date +%s%N)
t get "No Such Format Anywhere" >/dev/null 2>"$work/err"; status=$?
ms=$((($(date +%s%N) - start) / 1000000))
[[ $status == 1 ]] && grep -q "No Such Format Anywhere" "$work/err" && ok "a format not held: status 1 in $ms ms" ||
  fail "a format not held: status $status: $(<"$work/err")"
printf 'x' >"$work/file"
t set -t CF_TEXT "@$work/missing" 2>"$work/err"
expect_eq "a missing file: status 1" 1 $?
t set -t CF_TEXT "@NUL" 2>"$work/err"
[[ $? == 1 ]] && grep -q "regular" "$work/err" && ok "@NUL refused: $(tr -d '\r' <"$work/err")" || fail "@NUL: $(<"$work/err")"

# The window program: help and version in a console, other arguments refused.
expect_eq "tamselproj --version" "tamselproj $(tl --version | sed 's/^tamsel //')" \
  "$(timeout 60 "$wine" "$tamselproj" --version | tr -d '\r')"
timeout 60 "$wine" "$tamselproj" --help | grep -q '^Usage: tamselproj' && ok "tamselproj --help" || fail "tamselproj --help"
timeout 60 "$wine" "$tamselproj" --bogus >/dev/null 2>"$work/err"
expect_eq "tamselproj --bogus: status 2" 2 $?

echo "$failures failure(s)"
((failures == 0))
