#!/usr/bin/env bash
# cli_wayland_test.sh TAMSEL
# The command line on a Wayland desktop with data control, against its peers
# wl-copy and wl-paste. Run by tests/support/with-sway.sh. DISPLAY is taken
# away from every tamsel run, so that only the Wayland clipboard can answer.
set -uo pipefail

tamsel=$1
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
ts() { env -u DISPLAY timeout 20 "$tamsel" "$@"; }
wp() { timeout 10 wl-paste -n "$@"; }
codes() { od -An -tu1 -v | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
same() { cmp -s "$1" "$2"; }
# wl-copy leaves a process behind that takes the selection a moment later:
# waited for until wl-paste reads what it was given.
copy() { # FILE [WL-COPY OPTIONS...]
  local file=$1
  shift
  timeout 10 wl-copy "$@" <"$file"
  local primary=() type=()
  for option in "$@"; do
    [[ $option == --primary ]] && primary=(--primary)
  done
  [[ ${1:-} == -t || ${1:-} == --type ]] && type=(-t "$2")
  for _ in $(seq 100); do
    wp "${primary[@]}" "${type[@]}" >"$work/copied" 2>/dev/null && same "$work/copied" "$file" && return 0
    sleep 0.03
  done
  fail "wl-copy $* did not take the selection"
}

ts list >/dev/null 2>"$work/err"
expect_eq "a clipboard without an X display" "0 " "$? $(<"$work/err")"

# --- set: several MIME types at once, each read by wl-paste byte for byte,
# also after the command has returned (it has: its keeper serves them).
printf '<p>caf\xc3\xa9 &amp; <b>bold</b></p>\n' >"$work/page.html"
printf 'Hi' >"$work/plain"
printf '\x00\x01\x02\x00' >"$work/test"
ts set -t text/html "@$work/page.html" -t text/plain 72*105 -t application/x-test 0*1*2*0 2>"$work/err"
expect_eq "set of three types: status 0, quiet" "0 " "$? $(<"$work/err")"
expect_eq "the types offered" "application/x-test text/html text/plain " "$(wp -l | LC_ALL=C sort | tr '\n' ' ')"
# TYPE | the file it holds
set_cases=("text/html|page.html" "text/plain|plain" "application/x-test|test")
check_set() { # WHEN
  local case type file
  for case in "${set_cases[@]}"; do
    type=${case%%|*} file=$work/${case#*|}
    wp -t "$type" >"$work/got"
    same "$file" "$work/got" && ok "$1: $type byte for byte" ||
      fail "$1: $type: $(codes <"$work/got") for $(codes <"$file")"
  done
}
check_set "set"
sleep 1
check_set "a second later"

# Every byte value, from codes and from a file; a text type ends at its
# first zero, said on stderr.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)))' >"$work/all"
ts set -t application/octet-stream "$(seq -s '*' 0 255)" -t image/x-all "@$work/all" -t text/plain 72*105*0*33 \
  2>"$work/err"
for type in application/octet-stream image/x-all; do
  wp -t "$type" >"$work/got"
  same "$work/all" "$work/got" && ok "all 256 values as $type" || fail "$type: $(codes <"$work/got" | head -c 200)"
done
expect_eq "text/plain ends at its zero" "72 105" "$(wp -t text/plain | codes)"
grep -q "text/plain.*2 bytes" "$work/err" && ok "the bytes dropped are said: $(<"$work/err")" ||
  fail "nothing said of the dropped bytes: $(<"$work/err")"

# --- list and get: what wl-copy put, as wl-paste reads it.
head -c $((8 << 20)) /dev/urandom >"$work/random"
printf 'A\x00\xff\n' >"$work/small"
# TYPE | FILE
get_cases=("application/x-bytes|small" "application/x-random|random" "text/plain;charset=utf-8|page.html")
for case in "${get_cases[@]}"; do
  type=${case%%|*} file=$work/${case#*|}
  copy "$file" -t "$type"
  ts list >"$work/list"; status=$?
  expect_eq "list of $type: the types wl-paste lists" "$(wp -l | tr '\n' ' ')" \
    "$(cut -f2 "$work/list" | tr '\n' ' ')"
  size=$(awk -F '\t' -v t="$type" '$2 == t {print $3}' "$work/list")
  expect_eq "list of $type: status and size" "0 $(stat -c %s "$file")" "$status $size"
  ts get --raw "$type" >"$work/raw"; status=$?
  wp -t "$type" >"$work/peer"
  [[ $status == 0 ]] && same "$work/raw" "$work/peer" && same "$work/raw" "$file" &&
    ok "get --raw $type equals wl-paste's" || fail "get --raw $type: status $status, $(stat -c %s "$work/raw") bytes"
  if [[ $file == "$work/small" ]]; then
    expect_eq "get $type as codes" "65 0 255 10" "$(ts get "$type")"
    number=$(awk -F '\t' -v t="$type" '$2 == t {print $1}' "$work/list")
    expect_eq "get $type by number" "65 0 255 10" "$(ts get "$number")"
  fi
done
ts get image/nothing-here >/dev/null 2>"$work/err"
expect_eq "a type not offered: status 1" "1" "$?"
grep -q "image/nothing-here" "$work/err" && ok "a type not offered is named" || fail "a type not offered: $(<"$work/err")"

# --- owner: the compositor does not say who, but that somebody does.
copy "$work/plain"
ts owner >"$work/owner" 2>"$work/err"; status=$?
[[ $status == 0 && $(wc -l <"$work/owner") == 1 ]] && grep -q '^owner: unknown' "$work/owner" &&
  ok "owner: $(<"$work/owner")" || fail "owner: status $status: $(cat "$work/owner" "$work/err")"
timeout 10 wl-copy --clear
for _ in $(seq 100); do [[ -z $(wp -l 2>/dev/null) ]] && break; sleep 0.03; done
expect_eq "owner of an empty clipboard" "owner: none" "$(ts owner)"

# --- --foreground: serves until another program takes the clipboard, then 0.
ts set --foreground -t text/x-fg 70*71 &
fg=$!
pids+=($fg)
for _ in $(seq 100); do [[ $(wp -t text/x-fg 2>/dev/null) == FG ]] && break; sleep 0.05; done
expect_eq "served in the foreground" FG "$(wp -t text/x-fg)"
kill -0 $fg 2>/dev/null && ok "still running while it holds the clipboard" || fail "it ended while it held the clipboard"
copy "$work/plain"
for _ in $(seq 60); do kill -0 $fg 2>/dev/null || break; sleep 0.05; done
if kill -0 $fg 2>/dev/null; then
  fail "--foreground still runs 3 s after the clipboard was taken"
else
  wait $fg; expect_eq "--foreground's status once taken" 0 $?
fi

# --- The primary selection, the clipboard left alone.
printf 'clip' >"$work/clip"
printf 'PRI' >"$work/pri"
copy "$work/clip"
ts set --selection primary -t text/plain 80*82*73 -t application/x-pri 0*80
expect_eq "primary set: text/plain" PRI "$(wp --primary -t text/plain)"
expect_eq "primary set: application/x-pri" "0 80" "$(wp --primary -t application/x-pri | codes)"
expect_eq "the clipboard untouched" clip "$(wp)"
printf 'sel\x00ected' >"$work/selected"
copy "$work/selected" --primary -t application/x-selected
expect_eq "primary read" "115 101 108 0 101 99 116 101 100" "$(ts get --selection primary application/x-selected)"
expect_eq "primary listed" "application/x-selected" "$(ts list --selection primary | cut -f2)"
expect_eq "the clipboard read, not the primary" clip "$(ts get --raw text/plain)"

# --- watch: a line for each of 10 changes made by wl-copy, as they happen.
ts watch --formats >"$work/watch" &
watcher=$!
pids+=($watcher)
# It watches once it has seen a change: changes are made until it tells.
for _ in $(seq 20); do
  copy "$work/plain" -t text/x-ready
  wait_lines 1 && break
done
base=$(lines)
seen=0
for i in $(seq 1 10); do
  printf '%s' "$i" >"$work/change"
  copy "$work/change" -t "text/x-change-$i"
  wait_lines $((base + i)) && seen=$((seen + 1))
done
expect_eq "watch: a line for each of 10 changes" 10 "$seen"
for i in $(seq 1 10); do
  sed -n "$((base + i))p" "$work/watch" |
    grep -qP '^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\tunknown\t\d+\t(.*\t)?text/x-change-'"$i"'(\t|$)' ||
    fail "watch line $i: $(sed -n "$((base + i))p" "$work/watch")"
done
kill -0 $watcher 2>/dev/null && ok "watch runs until interrupted" || fail "watch ended"
kill $watcher
wait $watcher 2>/dev/null

echo "$failures failure(s)"
((failures == 0))
