#!/usr/bin/env bash
# Start-up as the user meets it, each case in turn for every round, all in
# one run (medians printed at the end): the time from starting a program to
# its main window being shown, with the start-up refresh done.
#   - the Linux program with an empty clipboard, with a small text, and with
#     16 MiB of fresh random bytes 1..255 put by xclip;
#   - a bare window of the same toolkit (a button and two text edits);
#   - with a Windows build, the .exe under Wine with a small text and with
#     16 MiB of fresh random bytes put as CF_TEXT by a Windows program.
# The start-up refresh of 16 MiB is the 16 MiB case less the small one.
#
#   tests/support/with-wine.sh --host bench/startup.sh [ROUNDS] [LINUX_TREE] [WINDOWS_TREE]
#
# (with-xvfb.sh instead of with-wine.sh --host for the Linux cases alone.)
# Trees: build-bench and build-win-bench, as in the README, the latter with
# -DTAMSEL_TESTS=ON for the clipboard tool.
set -euo pipefail
rounds=${1:-5}
linux=${2:-build-bench}
windows=${3:-build-win-bench}
mib=16
bench=$linux/bench/startup_bench
program=$linux/app/tamselproj
wine=${TAMSEL_WINE:-}
exe=$windows/app/tamselproj.exe
tool=$windows/tests/platform/win32/win32_clipboard_tool.exe
title="Tamsel =o)"
file=$(mktemp)
# Only the owner this script started is ended: a user's own xclip stays.
owner=
end_owner() {
  if [[ -n $owner ]]; then
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
    owner=
  fi
}
trap 'rm -f "$file"; end_owner' EXIT

fresh() { head -c $((mib << 20)) /dev/urandom | tr '\0' '\1' >"$file"; }
xclip_owns() { # the clipboard of xclip with the file's bytes, once it owns it
  end_owner
  xclip -quiet -selection clipboard -t UTF8_STRING -i "$1" >/dev/null 2>&1 & # -quiet: stays in the foreground
  owner=$!
  for _ in $(seq 100); do
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q UTF8_STRING && return
    sleep 0.05
  done
}

declare -A times
note() { times[$1]+="$2 "; }
for ((r = 0; r < rounds; r++)); do
  end_owner

  note "Linux, empty clipboard" "$("$bench" --no-owner "$title" "$program")"
  printf 'Hi' >"$file.small"
  xclip_owns "$file.small"
  note "Linux, small text" "$("$bench" "$title" "$program")"
  note "bare toolkit window" "$("$bench" --no-owner bare "$linux/bench/bare_qt_window")"
  fresh
  xclip_owns "$file"
  note "Linux, $mib MiB" "$("$bench" "$title" "$program")"
  end_owner
  if [[ -n $wine && -x $exe && -f $tool ]]; then
    "$wine" "$tool" set 4869 >/dev/null
    note "Win32 under Wine, small text" "$("$bench" "$title" "$wine" "$exe")"
    "$wine" "$tool" random $((mib << 20)) "$RANDOM" >/dev/null
    note "Win32 under Wine, $mib MiB" "$("$bench" "$title" "$wine" "$exe")"
  fi
done
rm -f "$file.small"

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{a[NR]=$1} END {print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'; }
declare -A m
echo "start-up until the main window is shown, medians of $rounds (seconds):"
for k in "Linux, empty clipboard" "Linux, small text" "bare toolkit window" "Linux, $mib MiB" \
         "Win32 under Wine, small text" "Win32 under Wine, $mib MiB"; do
  [[ -n ${times[$k]:-} ]] || continue
  m[$k]=$(median <<<"${times[$k]}")
  printf '  %-32s %8.3f   (%s)\n' "$k" "${m[$k]}" "${times[$k]% }"
done
awk -v e="${m[Linux, empty clipboard]}" -v a="${m[Linux, small text]}" -v b="${m[bare toolkit window]}" \
  'BEGIN {printf "  against the bare window: empty clipboard %.2f, small text %.2f\n", e / b, a / b}'
lin=$(awk -v a="${m[Linux, $mib MiB]}" -v b="${m[Linux, small text]}" 'BEGIN {print a - b}')
printf '  start-up refresh of %d MiB, Linux: %.3f s\n' "$mib" "$lin"
if [[ -n ${m[Win32 under Wine, $mib MiB]:-} ]]; then
  win=$(awk -v a="${m[Win32 under Wine, $mib MiB]}" -v b="${m[Win32 under Wine, small text]}" 'BEGIN {print a - b}')
  awk -v w="$win" -v l="$lin" -v n="$mib" \
    'BEGIN {printf "  start-up refresh of %d MiB, Win32 under Wine: %.3f s (%.2f x the Linux one)\n", n, w, w / l}'
fi
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
