#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the project's figures together (not tests; nothing here passes or fails):
#  - one backup run of a 5 MB and of a 50 MB database into 3 destinations with
#    keep count 10 against bare CopyFileA of the same bytes to the same places
#    and against the same safe rotation done with bare calls: the median
#    ratios, and the file-system calls per destination with their minimum;
#  - the size of the release Quillvane.dll against its guard;
#  - the time from LoadLibrary to the end of the initialisation message, the
#    test host's version gate timed apart, against loading an empty DLL of the
#    same toolchain;
#  - the language-file reads of a session with the menu, the About box, one
#    backup and the options dialog twice.
# Arguments go to the backup benchmark: [runs] [size in MB ...] (default: 9 5 50).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QV_BUILD_DIR:-$here/../build}

bash "$here/deps.sh"
bash "$here/build.sh" >/dev/null
release_dll=$(bash "$here/build-release.sh" | tail -n 1)
bash "$here/wine-setup.sh"

[ $# -gt 0 ] || set -- 9 5 50
windows_path() { "$here/wine-run.sh" winepath -w "$1" 2>/dev/null; }

echo "== Backup run against bare copies"
"$here/xvfb-wine.sh" "$here/wine-run.sh" "$build/bin/backup_benchmark.exe" "$@"
echo "== Release DLL"
size=$(stat -c %s "$release_dll")
echo "Quillvane.dll: $size bytes ($((size / 1024)) KiB; guard: at most 192 KiB)"
echo "== Load time and language-file reads"
dll=$(windows_path "$release_dll")
empty_dll=$(windows_path "$build/bin/empty_plugin.dll")
language_template=$(windows_path "$build/bin/Quillvane-template.plng")
# winepath started a Wine server without the X display; a program started
# while that server lives could open no window, so no dialog of the session.
WINEPREFIX=${WINEPREFIX:-$build/wineprefix} wineserver -w
"$here/xvfb-wine.sh" "$here/wine-run.sh" "$build/bin/plugin_figures.exe" "$dll" "$empty_dll" "$language_template"
