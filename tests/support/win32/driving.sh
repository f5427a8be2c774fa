# Sourced by the scripts that drive the Windows program under Wine as its
# user would (keys through xdotool, the clipboard that Wine bridges to X
# through xclip): the checks and their count, the keys, the clipboard, and
# the program's windows. `finish` ends the script with the checks' verdict.

failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

expect_eq() { # WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok: $1"
  else
    fail "$1: expected $(printf '%q' "$2"), got $(printf '%q' "$3")"
  fi
}

keys() {
  xdotool key --delay 40 "$@"
  sleep 0.4
}

clipboard() { timeout 5 xclip -o -selection clipboard "$@" 2>/dev/null; }
# The clipboard's text as it is, the final line break included, into $text.
# Wine gives X text with LF where the Windows text has CR LF.
read_clipboard() {
  text=$(clipboard; printf x)
  text=${text%x}
}

# The visible windows named as the pattern says, but for the application's
# own hidden window, which Wine maps as one pixel (it has no area).
windows() {
  local id
  for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    if [[ $(xwininfo -id "$id" 2>/dev/null | awk '/  Width:/ {print $2}') -gt 1 ]]; then
      echo "$id"
    fi
  done
}

# The id of the first such window, waiting up to the seconds given (default 15).
wait_window() {
  local pattern=$1 seconds=${2:-15} id
  for _ in $(seq $((seconds * 10))); do
    id=$(windows "$pattern" | head -n 1)
    if [[ -n $id ]]; then
      sleep 0.5 # let it take the focus
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

gone() { # PATTERN: true once no visible window matches, within 3 s
  for _ in $(seq 30); do
    [[ -z $(windows "$1") ]] && return 0
    sleep 0.1
  done
  return 1
}

finish() {
  ((failures == 0)) && echo "PASSED" || echo "$failures FAILED"
  exit $((failures > 0))
}
