#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a test program under Wine with heap checking on and fails on any heap
# error: Wine's own reports for a block that is invalid, freed twice, of
# another heap or corrupted ("err:heap:" and "warn:heap:" lines), and the
# tests' "heap check:" lines, from validating every heap after each test.
# Usage: heap-check.sh EMULATOR PROGRAM [ARGUMENT ...]
set -uo pipefail
emulator=$1
shift

log=$(mktemp)
trap 'rm -f "$log"' EXIT
WINEDEBUG=warn+heap QV_HEAP_VALIDATE=1 "$emulator" "$@" 2>"$log"
status=$?
cat "$log" >&2

if grep -E ':(err|warn):heap:|^heap check:' "$log" >/dev/null; then
    echo "heap-check: heap errors reported:" >&2
    grep -E ':(err|warn):heap:|^heap check:' "$log" | head -20 >&2
    exit 1
fi
exit $status
