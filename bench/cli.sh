#!/usr/bin/env bash
# The command line beside its peers, paired in each round of one run (medians
# printed at the end), on fresh random bytes served by xclip:
#   - `tamsel get --raw` of 16 and 128 MiB against `xclip -o`, into a file;
#   - `tamsel get` (codes) of 16 MiB against `xclip -o | od -An -tu1`;
#   - `tamsel set` of 16 MiB from a file until another program (xclip -o)
#     has read it, against `xclip -i` of the same file until the same.
# On a Wayland desktop with data control (WAYLAND_DISPLAY set, where tamsel
# takes the Wayland clipboard) the same against wl-paste and wl-copy.
#
#   tests/support/with-xvfb.sh bench/cli.sh [ROUNDS] [TREE]
#   tests/support/with-sway.sh bench/cli.sh [ROUNDS] [TREE]
#
# TREE: a Release build (build-bench, as in the README).
set -euo pipefail
rounds=${1:-5}
tree=${2:-build-bench}
tamsel=$tree/app/tamsel
work=$(mktemp -d)
# The xclip servers left behind end with the display.
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
# Milliseconds COMMAND... takes.
timed() {
  local start
  start=$(now)
  "$@"
  echo $((($(now) - start) / 1000000))
}
if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
  reader="wl-paste" writer="wl-copy"
  peer_out() { wl-paste -n -t "$1"; }
  peer_in() { wl-copy -t "$1"; }
  # wl-copy returns before the process it leaves behind holds the clipboard.
  serve() { # FILE TYPE
    wl-copy -t "$2" <"$1"
    until wl-paste -l 2>/dev/null | grep -qxF -- "$2"; do sleep 0.01; done
  }
else
  reader="xclip -o" writer="xclip -i"
  peer_out() { xclip -o -selection clipboard -t "$1"; }
  peer_in() { xclip -i -selection clipboard -t "$1"; }
  owner() { "$tamsel" owner | sed -n 's/^window: //p'; }
  # xclip -i returns before the server it leaves behind owns the clipboard.
  serve() { # FILE TARGET
    local before
    before=$(owner)
    xclip -i -selection clipboard -t "$2" <"$1"
    while [[ $(owner) == "$before" ]]; do sleep 0.01; done
  }
fi
# Until a reader has the TARGET of the new owner, whole: it is read again
# while the old owner (without that target) still answers.
read_back() { # TARGET SIZE
  until [[ $(peer_out "$1" 2>/dev/null | wc -c) == "$2" ]]; do :; done
}

declare -A times
note() { times[$1]+="$2 "; }
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

for mib in 16 128; do head -c $((mib << 20)) /dev/urandom >"$work/$mib"; done
for ((round = 1; round <= rounds; ++round)); do
  for mib in 16 128; do
    type=application/x-bench-$round-$mib
    serve "$work/$mib" "$type"
    note "get --raw $mib MiB: tamsel" "$(timed bash -c "'$tamsel' get --raw $type > '$work/out'")"
    cmp -s "$work/$mib" "$work/out" || { echo "tamsel read other bytes" >&2; exit 1; }
    note "get --raw $mib MiB: $reader" "$(timed bash -c "$(declare -f peer_out); peer_out $type > '$work/out'")"
  done
  type=application/x-bench-$round-codes
  serve "$work/16" "$type"
  note "get 16 MiB as codes: tamsel" "$(timed bash -c "'$tamsel' get $type > '$work/out'")"
  note "get 16 MiB as codes: $reader | od" \
    "$(timed bash -c "$(declare -f peer_out); peer_out $type | od -An -tu1 > '$work/out'")"
  size=$(stat -c %s "$work/16")
  note "set 16 MiB until read: tamsel" \
    "$(timed bash -c "'$tamsel' set -t application/x-set-$round @'$work/16' && $(declare -f peer_out read_back); read_back application/x-set-$round $size")"
  note "set 16 MiB until read: $writer" \
    "$(timed bash -c "$(declare -f peer_in peer_out read_back); peer_in application/x-setx-$round < '$work/16' >/dev/null 2>&1 && read_back application/x-setx-$round $size")"
done

for key in "get --raw 16 MiB: tamsel" "get --raw 16 MiB: $reader" "get --raw 128 MiB: tamsel" \
  "get --raw 128 MiB: $reader" "get 16 MiB as codes: tamsel" "get 16 MiB as codes: $reader | od" \
  "set 16 MiB until read: tamsel" "set 16 MiB until read: $writer"; do
  printf '%-40s %6s ms  (%s)\n' "$key" "$(median "${times[$key]}")" "${times[$key]% }"
done
