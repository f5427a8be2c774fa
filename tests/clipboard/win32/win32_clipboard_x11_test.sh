#!/usr/bin/env bash
# win32_clipboard_x11_test.sh TOOL.exe
# The text the Win32 clipboard layer puts, as X clients see it through Wine's
# bridge, and back: every byte value but the zero that ends a text goes out
# to xclip and returns unchanged, but for the line feed: X text breaks lines
# with LF alone, and Wine makes a lone LF from X into CR LF. Run by
# with-wine.sh --host.
set -uo pipefail

tool=$1
wine=${TAMSEL_WINE:-wine}
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

acp=$("$wine" "$tool" acp | tr -d '\r')
echo "ANSI code page under Wine: $acp"

all=
for ((b = 1; b < 256; ++b)); do all+=$(printf '%02x' "$b"); done

"$wine" "$tool" set "$all" || fail "set"
targets=$(timeout 5 xclip -o -selection clipboard -t TARGETS)
grep -qx UTF8_STRING <<<"$targets" || fail "no UTF8_STRING among the targets: $targets"

# X gets the text converted from the ANSI code page to UTF-8.
timeout 5 xclip -o -selection clipboard -t UTF8_STRING >x.utf8
if [[ $acp == 1252 ]]; then
  # 72 and 200 as a check on the conversion: H, and È in Windows-1252.
  "$wine" "$tool" set 48c8
  got=$(timeout 5 xclip -o -selection clipboard -t UTF8_STRING | od -An -tx1 | tr -d ' \n')
  [[ $got == 48c388 ]] || fail "72 200 reached X as $got"
fi

# And what X offers comes back as the bytes it was made from.
xclip -i -selection clipboard -t UTF8_STRING <x.utf8
expected=${all/0a/0d0a}
# Wine's bridge sees the new X owner a moment later (longer on a loaded machine).
for _ in $(seq 20); do
  sleep 0.3
  back=$("$wine" "$tool" get | tr -d '\r\n')
  [[ $back == "$expected" ]] && break
done
if [[ $back == "$expected" ]]; then
  echo "ok: bytes 1 to 255 went out to X and came back unchanged (LF as CR LF)"
else
  fail "bytes 1 to 255 came back as $back"
fi
rm -f x.utf8

((failures == 0)) && echo PASSED
exit $((failures > 0))
