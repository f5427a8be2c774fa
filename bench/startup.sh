#!/usr/bin/env bash
# Start-up as the user meets it, each case in turn for every round, all in
# one run (medians printed at the end): the time from starting a program to
# its main window being shown, with the start-up refresh done.
#   - the Linux program with an empty clipboard and with a small text;
#   - a bare window of the same toolkit (a button and two text edits);
#   - the Linux program with the clipboard already holding, from a fresh
#     xclip, new bytes each round: random bytes 1..255 and ordinary text
#     (as `refresh_bench --text` makes it), of each size in SIZES (MiB); and
#     beside each, in the same round, `xclip -o > /dev/null` of the same bytes
#     from an owner as fresh (the raw transfer);
#   - with a Windows build, the .exe under Wine with a small text and with
#     16 MiB of fresh random bytes put as CF_TEXT by a Windows program.
# A start-up refresh is its case less the empty clipboard's start-up.
#
#   tests/support/with-wine.sh --host bench/startup.sh [ROUNDS] [LINUX_TREE] [WINDOWS_TREE]
#
# (with-xvfb.sh instead of with-wine.sh --host for the Linux cases alone;
# SIZES="16 128" by default.) Trees: build-bench and build-win-bench, as in
# docs/performance.md, the latter with -DTAMSEL_TESTS=ON for the clipboard tool.
set -euo pipefail
rounds=${1:-5}
linux=${2:-build-bench}
windows=${3:-build-win-bench}
sizes=${SIZES:-16 128}
bench=$linux/bench/startup_bench
write=$linux/bench/refresh_bench
program=$linux/app/tamselproj
wine=${TAMSEL_WINE:-}
exe=$windows/app/tamselproj.exe
tool=$windows/tests/toolkits/win32/win32_clipboard_tool.exe
title="Tamsel =o)"
file=$(mktemp)
trap 'rm -f "$file" "$file.small"; stop_owner' EXIT

owner=
stop_owner() { # ends the xclip this script started, if any
  if [[ -n $owner ]]; then
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
    owner=
  fi
}
xclip_owns() { # the clipboard of a fresh xclip with the file's bytes, once it owns it
  stop_owner
  xclip -quiet -selection clipboard -t UTF8_STRING -i "$1" >/dev/null 2>&1 &
  owner=$!
  for _ in $(seq 200); do
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q UTF8_STRING && return
    sleep 0.05
  done
}
raw() { # seconds of xclip -o > /dev/null from a fresh owner of the file
  xclip_owns "$1"
  local a b
  a=$(date +%s.%N)
  xclip -o -selection clipboard >/dev/null
  b=$(date +%s.%N)
  awk -v a="$a" -v b="$b" 'BEGIN {printf "%.4f", b - a}'
}

declare -A times
cases=()
note() {
  [[ -n ${times[$1]+x} ]] || cases+=("$1")
  times[$1]+="$2 "
}
for ((r = 0; r < rounds; r++)); do
  stop_owner
  note "Linux, empty clipboard" "$("$bench" --no-owner "$title" "$program")"
  printf 'Hi' >"$file.small"
  xclip_owns "$file.small"
  note "Linux, small text" "$("$bench" "$title" "$program")"
  note "bare toolkit window" "$("$bench" --no-owner bare "$linux/bench/bare_qt_window")"
  for mib in $sizes; do
    for kind in random text; do
      "$write" --write "$kind" "$mib" "$((r * 100 + mib))" "$file"
      note "raw $mib MiB $kind" "$(raw "$file")"
      xclip_owns "$file"
      note "Linux, $mib MiB $kind" "$("$bench" "$title" "$program")"
    done
  done
  stop_owner
  if [[ -n $wine && -x $exe && -f $tool ]]; then
    "$wine" "$tool" set 4869 >/dev/null
    note "Win32 under Wine, small text" "$("$bench" "$title" "$wine" "$exe")"
    "$wine" "$tool" random $((16 << 20)) "$RANDOM" >/dev/null
    note "Win32 under Wine, 16 MiB random" "$("$bench" "$title" "$wine" "$exe")"
  fi
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{a[NR]=$1} END {print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'; }
declare -A m
echo "start-up until the main window is shown, medians of $rounds (seconds):"
for k in "${cases[@]}"; do
  m[$k]=$(median <<<"${times[$k]}")
  printf '  %-34s %8.3f   (%s)\n' "$k" "${m[$k]}" "${times[$k]% }"
done
awk -v e="${m[Linux, empty clipboard]}" -v a="${m[Linux, small text]}" -v b="${m[bare toolkit window]}" \
  'BEGIN {printf "  against the bare window: empty clipboard %.2f, small text %.2f\n", e / b, a / b}'
echo "start-up refresh (the case less the empty clipboard's start-up), beside the raw transfer:"
for mib in $sizes; do
  for kind in random text; do
    awk -v a="${m[Linux, $mib MiB $kind]}" -v e="${m[Linux, empty clipboard]}" -v w="${m[raw $mib MiB $kind]}" \
      -v n="$mib" -v k="$kind" \
      'BEGIN {printf "  %4d MiB %-6s  %7.3f s   raw %7.3f s   ratio %.2f\n", n, k, a - e, w, (a - e) / w}'
  done
done
if [[ -n ${m[Win32 under Wine, 16 MiB random]:-} ]]; then
  awk -v a="${m[Win32 under Wine, 16 MiB random]}" -v b="${m[Win32 under Wine, small text]}" \
    'BEGIN {printf "  16 MiB random, Win32 under Wine (less its small text): %.3f s\n", a - b}'
fi
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
