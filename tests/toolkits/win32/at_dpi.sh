#!/usr/bin/env bash
# at_dpi.sh DPI PROGRAM [ARGS...]
# The Windows PROGRAM under Wine on a screen of DPI pixels per inch, which
# Wine takes from the registry when a program starts. Run by with-wine.sh
# --host, in a prefix of its own: the setting stays in it.
set -uo pipefail
dpi=$1
shift
"$TAMSEL_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$TAMSEL_WINE" "$@"
