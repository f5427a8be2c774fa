#!/usr/bin/env bash
# in-private-tmp.sh COMMAND [ARGS...]
# Runs COMMAND (as root) in a mount and network namespace of its own with an
# empty /tmp, so that the X servers it starts (XWayland takes the first free
# display number) meet no other display's sockets or lock files. The tree
# this script belongs to and the current folder are kept at their places
# when they lie under /tmp (a clone in a temporary folder).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
TAMSEL_KEEP_IN_TMP="$(cd "$here/../.." && pwd -P):$(pwd -P)"
export TAMSEL_KEEP_IN_TMP
exec unshare --mount --net --propagation private -- bash -c \
  'outer=/run/tamsel-outer-tmp && mkdir -p "$outer" && mount --bind /tmp "$outer" &&
   mount -t tmpfs -o mode=1777 tmpfs /tmp && IFS=: &&
   for keep in $TAMSEL_KEEP_IN_TMP; do
     case $keep in /tmp/*) mkdir -p "$keep" && mount --bind "$outer${keep#/tmp}" "$keep" ;; esac
   done && exec "$0" "$@"' "$@"
