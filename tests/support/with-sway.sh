#!/usr/bin/env bash
# with-sway.sh COMMAND [ARGS...]
# Runs COMMAND on a headless sway of its own, with XWayland: WAYLAND_DISPLAY,
# DISPLAY and XDG_RUNTIME_DIR are set for it, QT_QPA_PLATFORM is xcb (the
# window goes through XWayland; set it to wayland to try Qt's own platform).
# Stops sway afterwards and exits with COMMAND's status.
#
# Sway will not run as root, and XWayland refuses the clients of a user it
# cannot look up; so as root it runs sway as the user tamsel-test (made when
# missing), and in a mount and network namespace of its own with a private
# /tmp (the tree it runs in kept there when it is under /tmp), so that XWayland, which takes the first free display number, meets no
# other X server. As another user it runs sway as that user, in place.
# All of it runs on a session bus of its own, as with-xvfb.sh does.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
user=tamsel-test

if [[ -z ${TAMSEL_SWAY_STAGE:-} && $(id -u) -eq 0 ]]; then
  id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  export TAMSEL_SWAY_STAGE=namespace
  exec "$here/in-private-tmp.sh" "$0" "$@"
fi
if [[ -z ${TAMSEL_SWAY_OWN_BUS:-} ]]; then
  export TAMSEL_SWAY_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi

if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups --)
  owner=$user
else
  as_user=()
  owner=$(id -un)
fi

run=$(mktemp -d)
chmod 700 "$run"
chown "$owner" "$run"
# The X server lets in only its own user's clients: the commands' user too,
# which also has XWayland started before the command runs.
cat >"$run/config" <<EOF
xwayland enable
output HEADLESS-1 resolution 1280x800
exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null; env > $run/env.part && mv $run/env.part $run/env'
EOF
chown "$owner" "$run/config"

env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway -c "$run/config" >"$run/sway.log" 2>&1 &
sway=$!
cleanup() {
  kill "$sway" 2>/dev/null
  wait "$sway" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT

for _ in $(seq 200); do
  [[ -s $run/env ]] && break
  kill -0 "$sway" 2>/dev/null || { echo "with-sway: sway did not start:" >&2; cat "$run/sway.log" >&2; exit 1; }
  sleep 0.05
done
[[ -s $run/env ]] || { echo "with-sway: sway did not report its displays" >&2; exit 1; }

wayland=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$run/env")
display=$(sed -n 's/^DISPLAY=//p' "$run/env")
export XDG_RUNTIME_DIR=$run
export WAYLAND_DISPLAY=$wayland
export DISPLAY=$display
export SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$run/env")
export QT_QPA_PLATFORM=xcb
export TAMSEL_SWAY_LOG=$run/sway.log

"$@"
