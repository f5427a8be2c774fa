# Sourced by the command line's tests: a work folder, the background
# processes started (in `pids`, ended at the exit), the checks, and the
# lines a `watch` writes to $work/watch.

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
expect_eq() { # WHAT EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then ok "$1"; else fail "$1: expected $(printf '%q' "$2"), got $(printf '%q' "$3")"; fi
}

lines() { wc -l <"$work/watch"; }
wait_lines() { # N: until the watch has printed N lines, 3 s at most
  for _ in $(seq 60); do (($(lines) >= $1)) && return 0; sleep 0.05; done
  return 1
}
