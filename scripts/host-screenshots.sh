#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Photographs the interactive test host with the plug-in's submenu open into
# docs/host-menu.png (a database open, right after its backup on open) and
# docs/host-menu-no-database.png, under Xvfb, in the project's Wine prefix.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
host_exe=$build/bin/QuillvaneHost.exe
# The host's window in screenshot mode is 640 x 400 at the screen's corner; a
# larger screen, so that Wine does not take the window for a full-screen one.
window=640x400
screen=800x600x24
export WINEPREFIX=$build/wineprefix

# Runs inside Xvfb: starts the host, waits until it reports its submenu open,
# captures the screen and ends the host by closing its standard input.
capture() {
    local png=$1
    shift
    work=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-capture.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkfifo "$work/input"
    "$here/wine-run.sh" "$host_exe" --screenshot "$@" >"$work/output" 2>&1 <"$work/input" &
    local pid=$!
    exec 3>"$work/input"
    local tries=0
    until grep -q "submenu is open" "$work/output"; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 240 ]; then
            echo "screenshots: the host did not open its menu:" >&2
            cat "$work/output" >&2
            exec 3>&-
            kill "$pid" 2>/dev/null || true
            return 1
        fi
        sleep 0.5
        tries=$((tries + 1))
    done
    # The menu is drawn; give the X server a moment to finish the last requests.
    sleep 0.5
    import -window root -crop "$window+0+0" +repage "$png"
    exec 3>&-
    wait "$pid"
}

if [ "${1:-}" = --capture ]; then
    shift
    capture "$@"
    exit
fi

bash "$here/deps.sh"
if ! command -v import >/dev/null; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "screenshots: installing imagemagick"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq imagemagick >/dev/null
fi
bash "$here/build.sh"
bash "$here/wine-setup.sh"

# Drive D: of the prefix holds the sample database and the backup folder.
drive=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-shots.XXXXXX")
trap 'rm -f "$WINEPREFIX/dosdevices/d:"; rm -rf "$drive"' EXIT
mkdir -p "$drive/Data" "$drive/Backups/OpenedDBs" "$drive/Backups/SavedDBs"
head -c 20000 /dev/urandom >"$drive/Data/Passwords.kdb"
ln -sfn "$drive" "$WINEPREFIX/dosdevices/d:"
cat >"$drive/QuillvaneHost.ini" <<'INI'
[Settings]
Quillvane.Destination.1="D:\Backups"
Quillvane.KeepXBackups="3"
Quillvane.BackupOnOpen="True"
INI

mkdir -p "$root/docs"
shoot() {
    local png=$1
    shift
    # A fresh Wine session each time: one left from an earlier display draws no captions.
    wineserver -w
    "$here/xvfb-wine.sh" --screen "$screen" bash "${BASH_SOURCE[0]}" --capture "$png" \
        --settings 'D:\QuillvaneHost.ini' "$@"
    echo "screenshots: $png"
}
shoot "$root/docs/host-menu.png" --database 'D:\Data\Passwords.kdb'
shoot "$root/docs/host-menu-no-database.png"
