#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Photographs the options dialog in the test host under Xvfb into docs/:
# options-dialog.png with default settings, options-dialog-locked.png with
# command-line options that fix destinations, keep count, program and Show
# Window.  Builds what is missing first; installs ImageMagick if needed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}

if [ -z "${QV_SCREENSHOT_DISPLAY:-}" ]; then
    if ! command -v import >/dev/null; then
        as_root=()
        [ "$(id -u)" -eq 0 ] || as_root=(sudo)
        "${as_root[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq imagemagick >/dev/null
    fi
    bash "$here/deps.sh"
    bash "$here/build.sh"
    bash "$here/wine-setup.sh"
    QV_SCREENSHOT_DISPLAY=1 exec "$here/xvfb-wine.sh" --screen 1024x768x24 "$0" "$@"
fi

export WINEPREFIX=$build/wineprefix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One picture: the tool prints the dialog's rectangle once it is up and
# closes the dialog when it reads a line.
shoot() {
    local picture=$1
    shift
    coproc SHOT { "$here/wine-run.sh" "$build/bin/OptionsScreenshot.exe" "$@" 2>/dev/null; }
    local x y width height rest
    read -r x y width height rest <&"${SHOT[0]}"
    import -window root -crop "${width}x${height}+${x}+${y}" +repage "$root/docs/$picture"
    echo done >&"${SHOT[1]}"
    wait "$SHOT_PID"
    echo "screenshots: docs/$picture (${width}x${height})"
}

# Wine's Z: drive is the Unix root.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

mkdir -p "$root/docs"
shoot options-dialog.png "$(windows_path "$work/defaults.ini")"
shoot options-dialog-locked.png "$(windows_path "$work/locked.ini")" \
    '-quillvane.dest:C:\Backups\Quillvane' '-quillvane.dest:D:\Mirror' -quillvane.cnt:5 \
    '-quillvane.prog:C:\Tools\notify.exe' -quillvane.show:1
