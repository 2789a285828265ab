#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The interactive host's screenshot mode: it loads the plug-in, opens the
# plug-in's submenu from its Tools menu, reports it open, and when its input
# ends closes and releases every host object (exit code 0).
#   interactive-host.sh EMULATOR QuillvaneHost.exe
set -euo pipefail
emulator=$1
host=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-interactive.XXXXXX")
trap 'rm -rf "$work"' EXIT
settings="Z:${work//\//\\}\\host.ini"

coproc HOST { "$emulator" "$host" --screenshot --settings "$settings" 2>&1; }
# Bash forgets the coprocess' descriptors once it has ended: keep its output open here.
exec {output}<&"${HOST[0]}"
line=
read -r line <&"$output" || true
line=${line%$'\r'}
expected="screenshot: the plug-in's submenu is open"
if [ "$line" != "$expected" ]; then
    echo "expected \"$expected\", the host printed \"$line\"" >&2
    exit 1
fi
host_pid=$HOST_PID
eval "exec ${HOST[1]}>&-"
rest=$(cat <&"$output")
status=0
wait "$host_pid" || status=$?
if [ "$status" -ne 0 ] || [ -n "$rest" ]; then
    echo "the host ended with $status and printed: $rest" >&2
    exit 1
fi
echo "interactive host: submenu opened, host closed cleanly"
