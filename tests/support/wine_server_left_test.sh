#!/usr/bin/env bash
# wine_server_left_test.sh PROGRAM.exe [ARGS...]: runs PROGRAM as every
# Windows test runs (with-wine.sh, prefix $TAMSEL_WINEPREFIX), then checks that
# no Wine server of that prefix is left running: with-wine.sh ends the
# servers it started. Run after the other Windows tests, it checks theirs too.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${TAMSEL_WINEPREFIX:-$PWD/wineprefix}

"$here/with-wine.sh" "$@" >/dev/null || { echo "FAIL: $1 under with-wine.sh failed" >&2; exit 1; }

# A server knows its prefix from the environment it was started with.
servers() {
  local dir pid
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [[ $(cat "$dir/comm" 2>/dev/null) == wineserver* ]] || continue
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && echo "$pid"
  done
}
left=$(servers)
if [[ -n $left ]]; then
  echo "FAIL: Wine servers of $prefix still running: $(echo $left)" >&2
  exit 1
fi
echo "no Wine server of $prefix is left"
