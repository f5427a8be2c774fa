#!/usr/bin/env bash
# stage.sh BUILD STAGE: installs BUILD into the empty scratch root STAGE, as a
# package would lay it out (prefix /usr).
set -euo pipefail
rm -rf "$2"
DESTDIR=$2 cmake --install "$1" --prefix /usr
