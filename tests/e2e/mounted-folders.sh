#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the backup tests that need folders prepared on the Unix side, which a
# Windows program under Wine cannot make for itself:
#   - a full disk: a 1 MB tmpfs, mounted when this runs as root;
#   - a drive letter of its own: a link in the Wine prefix's dosdevices;
#   - a share, \\qvserver\qvshare: a link in the prefix's dosdevices/unc;
#   - one folder under a second drive letter and through a Unix link, which
#     Wine shows as a folder that leads to the same directory, as a junction does.
# Each test skips with a message when its folder could not be prepared, and
# the entry then reports as skipped (tests/isolated.sh).
# Usage: mounted-folders.sh EMULATOR E2E_TESTS_EXE
set -euo pipefail
emulator=$1
tests=$2
: "${WINEPREFIX:?WINEPREFIX must name the tests prefix}"

work=$(mktemp -d /tmp/qv-mounted.XXXXXX)
drive_links=()
unc_server="$WINEPREFIX/dosdevices/unc/qvserver"
cleanup() {
    local link
    for link in "${drive_links[@]}"; do rm -f "$link"; done
    rm -rf "$unc_server"
    if mountpoint -q "$work/full"; then umount "$work/full"; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Wine's Z: drive is the Unix root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

mkdir -p "$work/full" "$work/root" "$work/share" "$work/shared" "$unc_server"
ln -sfn "$work/share" "$unc_server/qvshare"
ln -s "$work/shared" "$work/linked"
export QV_SHARED_FOLDER=$(windows_path "$work/shared") QV_LINKED_FOLDER=$(windows_path "$work/linked")
export QV_UNC_SHARE='\\qvserver\qvshare'

if [ "$(id -u)" -ne 0 ]; then
    echo "mounted-folders: not root, so no tmpfs can be mounted; the full-disk test will skip"
elif mounting=$(mount -t tmpfs -o size=1m,mode=0777 tmpfs "$work/full" 2>&1); then
    export QV_FULL_DISK=$(windows_path "$work/full")
else
    echo "mounted-folders: could not mount a tmpfs ($mounting); the full-disk test will skip"
fi

# Links folder $1 to the first free drive letter and exports that drive, as
# `Q:`, in variable $2; without one, the test named $3 skips.
map_free_letter() {
    local letter
    for letter in q r s t u v w x y; do
        if [ ! -e "$WINEPREFIX/dosdevices/$letter:" ] && [ ! -L "$WINEPREFIX/dosdevices/$letter:" ]; then
            ln -s "$1" "$WINEPREFIX/dosdevices/$letter:"
            drive_links+=("$WINEPREFIX/dosdevices/$letter:")
            export "$2=${letter^^}:"
            return
        fi
    done
    echo "mounted-folders: no free drive letter; the $3 test will skip"
}
map_free_letter "$work/root" QV_DRIVE_ROOT drive-root
map_free_letter "$work/shared" QV_SHARED_DRIVE second-drive-letter

"$emulator" "$tests" --gtest_color=no --gtest_filter='BackupRunMounted.*'
