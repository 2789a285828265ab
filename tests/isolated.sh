#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one test entry with a Wine prefix and an X display of its own, so that
# entries can run at the same time: each has its own temporary folder, drive
# letters, shares, Wine server, window focus and mouse.  The prefix is a copy
# of the initialised one that scripts/wine-setup.sh made; Wine's system
# folder, which nothing writes to once the prefix is set up, is linked rather
# than copied.  The copy goes when the entry ends; the exit code is the
# command's, but for a run whose GoogleTest cases passed except some that
# skipped because this machine cannot give them what they need: that ends
# with 77, which CTest reports as skipped (the reasons are in the output).
#   isolated.sh PREFIX COPY COMMAND [ARGUMENT ...]
set -uo pipefail
base=$1
copy=$2
shift 2

[ -f "$base/.quillvane-ready" ] || { echo "isolated: $base is not set up (run scripts/wine-setup.sh)" >&2; exit 1; }

rm -rf "$copy"
mkdir -p "$copy"
system=drive_c/windows/system32
for entry in "$base"/* "$base"/.[!.]*; do
    [ "$entry" = "$base/drive_c" ] || cp -a "$entry" "$copy/"
done
(cd "$base" && find drive_c -path "$system" -prune -o -type d -print0 | (cd "$copy" && xargs -0 mkdir -p))
(cd "$base" && find drive_c -path "$system" -prune -o ! -type d -print0 | xargs -0 cp -a --parents -t "$copy")
cp -al "$base/$system" "$copy/$system"

display_file=$copy/.display
Xvfb -displayfd 3 -screen 0 640x480x8 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
display=$(head -n 1 "$display_file")
if [ -z "$display" ]; then
    echo "isolated: the X server did not start" >&2
    kill "$xvfb" 2>/dev/null
    rm -rf "$copy"
    exit 1
fi

export WINEPREFIX=$copy DISPLAY=:$display
log=$copy.log
"$@" | tee "$log"
status=${PIPESTATUS[0]}
skipped=$(tr -d '\r' <"$log" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:$/\1/p')
if [ "$status" -eq 0 ] && [ -n "$skipped" ]; then
    echo "isolated: $skipped of the cases skipped (the reasons are above); the entry did not do all its work here"
    status=77
fi
rm -f "$log"
# Every Wine process ends before its display goes.
wineserver -w
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$copy"
exit $status
