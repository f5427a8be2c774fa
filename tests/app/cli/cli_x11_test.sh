#!/usr/bin/env bash
# cli_x11_test.sh TAMSEL TAMSELPROJ SCRIPTED_OWNER
# The command line against the real X clipboard and its peers (xclip reads
# what tamsel sets and sets what it reads), and its option errors. Run by
# tests/support/with-xvfb.sh.
set -uo pipefail

tamsel=$1 tamselproj=$2 scripted_owner=$3
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
xc() { timeout 10 xclip "$@"; }
owner_window() { "$tamsel" owner --selection "${1:-clipboard}" 2>/dev/null | sed -n 's/^window: //p'; }
# xclip -i returns before the server it leaves behind owns the selection:
# waited for until the owner is a new one.
xin() { # SELECTION [XCLIP OPTIONS...] < DATA
  local selection=$1 before
  shift
  before=$(owner_window "$selection")
  xc -i -selection "$selection" "$@"
  for _ in $(seq 100); do
    [[ $(owner_window "$selection") != "$before" ]] && return 0
    sleep 0.03
  done
  fail "xclip did not take the $selection selection"
}
# Whether two files hold the same bytes.
same() { cmp -s "$1" "$2"; }

# --- The command line: help and version print, errors are one line naming
# what is wrong, with status 2; nothing needs a display for them.
for args in "--help" "-h" "list --help" "--version" "-V"; do
  # shellcheck disable=SC2086
  out=$(env -u DISPLAY "$tamsel" $args 2>"$work/err"); status=$?
  [[ $status == 0 && -n $out && ! -s $work/err ]] && ok "tamsel $args" || fail "tamsel $args: status $status"
done
[[ $(env -u DISPLAY "$tamsel" --version) =~ ^tamsel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] && ok "the version line" ||
  fail "the version line: $("$tamsel" --version)"
# ARGS | what the one line of the error names
usage_cases=(
  "|command"
  "--bogus|'--bogus'"
  "frobnicate|'frobnicate'"
  "list --bogus|'--bogus'"
  "list extra|'extra'"
  "list --raw|'--raw'"
  "get|format"
  "get a b|'b'"
  "get 4294967296|'4294967296'"
  "set|-t"
  "set -t text/plain|'text/plain'"
  "set -t a 1 -t a 2|'a'"
  "set --foreground|-t"
  "list --selection nowhere|'nowhere'"
  "list --selection|'--selection'"
  "watch --raw|'--raw'"
)
for case in "${usage_cases[@]}"; do
  args=${case%%|*} names=${case#*|}
  # shellcheck disable=SC2086
  env -u DISPLAY "$tamsel" $args >"$work/out" 2>"$work/err"; status=$?
  lines=$(wc -l <"$work/err")
  if [[ $status == 2 && $lines == 1 && ! -s $work/out ]] && grep -qF -- "$names" "$work/err"; then
    ok "tamsel $args: status 2, $(<"$work/err")"
  else
    fail "tamsel $args: status $status, $lines lines: $(<"$work/err")"
  fi
done
# A failure of the clipboard: status 1, one line.
env -u DISPLAY "$tamsel" list >/dev/null 2>"$work/err"; status=$?
expect_eq "no display: status 1" "1 tamsel: Cannot open clipboard." "$status $(<"$work/err")"

# The window program: help and version without a display, nothing else.
for args in --help -h --version -V; do
  out=$(env -u DISPLAY "$tamselproj" $args 2>&1); status=$?
  [[ $status == 0 && $out == *tamselproj* ]] && ok "tamselproj $args" || fail "tamselproj $args: $status $out"
done
for args in --bogus -platform file.txt "--help --version"; do
  # shellcheck disable=SC2086
  env -u DISPLAY timeout 10 "$tamselproj" $args >/dev/null 2>"$work/err"; status=$?
  first=${args%% *}
  [[ $status == 2 && $(wc -l <"$work/err") == 1 ]] && grep -qF -- "tamselproj:" "$work/err" &&
    ok "tamselproj $args refused: $(<"$work/err")" || fail "tamselproj $args: status $status: $(<"$work/err") ($first)"
done

# --- set: several formats at once, each read back by xclip byte for byte,
# after the command has returned.
printf '<p>caf\xc3\xa9 &amp; <b>bold</b></p>\n' >"$work/page.html"
"$tamsel" set -t text/html "@$work/page.html" -t text/plain 72*105 -t application/x-test 0*1*2*0 2>"$work/err"
status=$?
expect_eq "set of three formats: status 0, quiet" "0 " "$status $(<"$work/err")"
targets=$(xc -o -selection clipboard -t TARGETS | LC_ALL=C sort | tr '\n' ' ')
expect_eq "the targets offered" "MULTIPLE TARGETS TIMESTAMP application/x-test text/html text/plain " "$targets"
xc -o -selection clipboard -t text/html >"$work/html"
same "$work/page.html" "$work/html" && ok "text/html as the file" || fail "text/html differs"
expect_eq "text/plain" " 72 105" "$(xc -o -selection clipboard -t text/plain | od -An -tu1 | tr -s ' ')"
expect_eq "application/x-test, zeros included" " 0 1 2 0" \
  "$(xc -o -selection clipboard -t application/x-test | od -An -tu1 | tr -s ' ')"
# Read again later, by another reader: still served.
sleep 1
expect_eq "text/plain a second later" "Hi" "$(xc -o -selection clipboard -t text/plain)"
# A program that reads several targets in one request (MULTIPLE) is given
# each too: xclip cannot, so tamsel's own list reads each in turn.
"$tamsel" list >"$work/list"; status=$?
expect_eq "list: status" 0 "$status"
grep -qP '^\d+\ttext/html\t'"$(stat -c %s "$work/page.html")"'$' "$work/list" && ok "list: text/html and its size" ||
  fail "list: $(cat "$work/list")"
grep -qP '^\d+\tapplication/x-test\t4$' "$work/list" && ok "list: application/x-test, 4 bytes" ||
  fail "list: $(cat "$work/list")"

# Every byte value, from codes and from a file, as a format of its own.
codes=$(seq -s '*' 0 255)
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)))' >"$work/all"
"$tamsel" set -t application/octet-stream "$codes" -t image/x-all "@$work/all"
xc -o -selection clipboard -t application/octet-stream >"$work/got1"
xc -o -selection clipboard -t image/x-all >"$work/got2"
same "$work/all" "$work/got1" && ok "all 256 values from codes" || fail "all 256 values from codes: $(od -An -tu1 "$work/got1" | head -3)"
same "$work/all" "$work/got2" && ok "all 256 values from a file" || fail "all 256 values from a file"

# The plain-text formats end at their first zero byte, said on stderr.
"$tamsel" set -t UTF8_STRING 72*105*0*33*33 -t text/x-other 72*0*33 2>"$work/err"
expect_eq "UTF8_STRING ends at its zero" " 72 105" "$(xc -o -selection clipboard -t UTF8_STRING | od -An -tu1 | tr -s ' ')"
expect_eq "another format keeps it" " 72 0 33" "$(xc -o -selection clipboard -t text/x-other | od -An -tu1 | tr -s ' ')"
grep -q "UTF8_STRING.*3 bytes" "$work/err" &&
  ok "the bytes dropped are said: $(<"$work/err")" || fail "nothing said of the dropped bytes: $(<"$work/err")"

# --- get: what xclip put, as codes and as it is.
printf 'A\x00\xff\n' | xin clipboard -t application/x-bytes
expect_eq "get as codes" "65 0 255 10" "$("$tamsel" get application/x-bytes)"
"$tamsel" get --raw application/x-bytes >"$work/raw"
expect_eq "get --raw" "41 00 ff 0a" "$(od -An -tx1 "$work/raw" | tr -s ' ' | sed 's/^ //')"
# By number, as list gives it.
number=$("$tamsel" list | awk -F '\t' '$2 == "application/x-bytes" {print $1}')
expect_eq "get by number" "65 0 255 10" "$("$tamsel" get "$number")"
# 64 MiB, byte for byte as xclip reads it.
head -c $((64 << 20)) /dev/urandom >"$work/big"
xin clipboard -t application/x-big <"$work/big"
"$tamsel" get --raw application/x-big >"$work/big-tamsel"; status=$?
xc -o -selection clipboard -t application/x-big >"$work/big-xclip"
[[ $status == 0 ]] && same "$work/big-tamsel" "$work/big-xclip" && same "$work/big" "$work/big-tamsel" &&
  ok "get --raw of 64 MiB equals xclip's" || fail "get --raw of 64 MiB: status $status, $(stat -c %s "$work/big-tamsel") bytes"
# The codes of 1 MiB, as od lists them.
head -c $((1 << 20)) "$work/big" >"$work/mib"
xin clipboard -t application/x-mib <"$work/mib"
"$tamsel" get application/x-mib | tr ' ' '\n' >"$work/codes"
od -An -tu1 -v "$work/mib" | tr -s ' ' '\n' | sed '/^$/d' >"$work/od"
same "$work/od" "$work/codes" && ok "codes of 1 MiB as od lists them" || fail "codes of 1 MiB differ from od's"
rm -f "$work/big" "$work/big-tamsel" "$work/big-xclip"

# A format not held, and an owner that never answers: status 1 within 3 s.
start=$(date +%s%N)
"$tamsel" get image/nothing-here >/dev/null 2>"$work/err"; status=$?
ms=$((($(date +%s%N) - start) / 1000000))
[[ $status == 1 && $ms -lt 3000 ]] && grep -q "image/nothing-here" "$work/err" &&
  ok "a format not held: status 1 in $ms ms" || fail "a format not held: status $status in $ms ms: $(<"$work/err")"
"$scripted_owner" --delays never,never,never,never >"$work/owner-out" &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/owner-out" && break; sleep 0.05; done
for args in "get UTF8_STRING" "list"; do
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  timeout 10 "$tamsel" $args >/dev/null 2>"$work/err"; status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [[ $status == 1 && $ms -lt 3000 && $(<"$work/err") == "tamsel: Cannot open clipboard." ]] &&
    ok "a silent owner, $args: status 1 in $ms ms" || fail "a silent owner, $args: status $status in $ms ms: $(<"$work/err")"
done

# --- @FILE: one regular file, nothing else, and not over the limit.
mkfifo "$work/fifo"
truncate -s $(((256 << 20) + 1)) "$work/huge"
for file in /dev/zero /dev/null "$work/fifo" "$work" "$work/missing" "$work/huge"; do
  start=$(date +%s%N)
  timeout 10 "$tamsel" set -t text/plain "@$file" 2>"$work/err"; status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [[ $status == 1 && $ms -lt 3000 ]] && grep -qF "$file" "$work/err" &&
    ok "@$file refused: $(<"$work/err")" || fail "@$file: status $status in $ms ms: $(<"$work/err")"
done

# --- --foreground: serves until another program takes the clipboard, then 0.
"$tamsel" set --foreground -t text/plain 70*71 &
fg=$!
pids+=($fg)
for _ in $(seq 100); do [[ $(xc -o -selection clipboard -t text/plain 2>/dev/null) == FG ]] && break; sleep 0.05; done
expect_eq "served in the foreground" FG "$(xc -o -selection clipboard -t text/plain)"
kill -0 $fg 2>/dev/null && ok "still running while it owns the clipboard" || fail "it ended while it owned the clipboard"
echo taken | xin clipboard
for _ in $(seq 60); do kill -0 $fg 2>/dev/null || break; sleep 0.05; done
if kill -0 $fg 2>/dev/null; then
  fail "--foreground still runs 3 s after the clipboard was taken"
else
  wait $fg; expect_eq "--foreground's status once taken" 0 $?
fi

# --- Other selections: the primary one, the clipboard left alone.
echo clip | xin clipboard
"$tamsel" set --selection primary -t UTF8_STRING 80*82*73
expect_eq "primary set" PRI "$(xc -o -selection primary)"
expect_eq "the clipboard untouched" clip "$(xc -o -selection clipboard)"
expect_eq "primary read" "80 82 73" "$("$tamsel" get --selection primary UTF8_STRING)"
"$tamsel" set --selection secondary -t STRING 83
expect_eq "secondary set" S "$(xc -o -selection secondary)"

# --- owner: the keeper of what tamsel set, and xclip.
"$tamsel" set -t text/plain 79
"$tamsel" owner >"$work/owner"; status=$?
pid=$(sed -n 's/^pid: //p' "$work/owner")
[[ $status == 0 ]] && grep -q '^window: 0x[0-9a-f]\+$' "$work/owner" && grep -q '^process: tamsel$' "$work/owner" &&
  [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && ok "owner: the keeper, pid $pid" || fail "owner: $(cat "$work/owner")"
echo x | xin clipboard
window=$(sed -n 's/^window: //p' <("$tamsel" owner))
[[ -n $window && $window != "$(sed -n 's/^window: //p' "$work/owner")" ]] && ok "owner: xclip's window $window" ||
  fail "owner after xclip: $("$tamsel" owner)"
# The keeper ended once it lost the clipboard.
for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the keeper still runs after the clipboard was taken" || ok "the keeper ended"

# --- watch: a line for each of 10 changes made by xclip, as they happen.
"$tamsel" watch --formats >"$work/watch" &
watcher=$!
pids+=($watcher)
# It watches once it has seen a change: changes are made until it tells.
for _ in $(seq 20); do
  echo ready | xin clipboard -t text/x-ready
  wait_lines 1 && break
done
base=$(lines)
seen=0
for i in $(seq 1 10); do
  echo "$i" | xin clipboard -t "text/x-change-$i"
  wait_lines $((base + i)) && seen=$((seen + 1))
done
expect_eq "watch: a line for each of 10 changes" 10 "$seen"
for i in $(seq 1 10); do
  sed -n "$((base + i))p" "$work/watch" | grep -qP '^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t[^\t]+\t\d+\t.*text/x-change-'"$i"'(\t|$)' ||
    fail "watch line $i: $(sed -n "$((base + i))p" "$work/watch")"
done
kill -0 $watcher 2>/dev/null && ok "watch runs until interrupted" || fail "watch ended"
kill $watcher
wait $watcher 2>/dev/null

echo "$failures failure(s)"
((failures == 0))
