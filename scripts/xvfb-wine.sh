#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command under a private X server (xvfb-run -a) and waits for the Wine
# server of the project's prefix to end before that X server goes, so that no
# Wine process loses its display ("X connection ... broken").  The exit code
# is the command's.
#   xvfb-wine.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT ...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${WINEPREFIX:-${QV_BUILD_DIR:-$here/../build}/wineprefix}

server=()
if [ "${1:-}" = --screen ]; then
    server=(-s "-screen 0 $2")
    shift 2
fi
exec xvfb-run -a "${server[@]}" bash -c '"$@"; status=$?; wineserver -w; exit $status' xvfb-wine "$@"
