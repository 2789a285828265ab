#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the backup tests on four separate file systems whose file identities
# agree: two small tmpfs and two ext4 images, which Wine reports with volume
# serial number 0 and whose roots (and first folders) have the same inode
# numbers, reached through Wine's Z: drive, and the first once more through a
# Unix link to it.  Mounting needs root; without it, or without mkfs.ext4 or
# a loop device, this says why and exits 77, which ctest counts as skipped.
# Usage: separate-file-systems.sh EMULATOR E2E_TESTS_EXE
set -euo pipefail
emulator=$1
tests=$2
: "${WINEPREFIX:?WINEPREFIX must name the tests prefix}"

skip() {
    echo "separate-file-systems: skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "mounting the file systems needs root"
command -v mkfs.ext4 >/dev/null || skip "no mkfs.ext4"

work=$(mktemp -d /tmp/qv-separate.XXXXXX)
cleanup() {
    local entry
    for entry in "$work"/fs*; do
        if mountpoint -q "$entry"; then umount "$entry"; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

mount_tmpfs() {
    mkdir -p "$1"
    mount -t tmpfs -o size=1m,mode=0777 tmpfs "$1" || skip "could not mount a tmpfs"
}

mount_ext4() {
    mkdir -p "$1"
    truncate -s 4M "$1.img"
    mkfs.ext4 -q -F "$1.img" >/dev/null || skip "mkfs.ext4 failed"
    mount -o loop "$1.img" "$1" || skip "could not mount an ext4 image on a loop device"
    chmod 0777 "$1"
}

mount_tmpfs "$work/fs1"
mount_ext4 "$work/fs2"
mount_tmpfs "$work/fs3"
mount_ext4 "$work/fs4"

# Wine's Z: drive is the Unix root.  Reached through it, a file system
# mounted below reports volume serial number 0; a drive letter of its own
# would give it a serial number made from the letter.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
ln -s "$work/fs1" "$work/link1"
QV_SEPARATE_FOLDERS=""
for folder in fs1 fs2 fs3 fs4 link1; do
    QV_SEPARATE_FOLDERS+="${QV_SEPARATE_FOLDERS:+;}$(windows_path "$work/$folder")"
done
export QV_SEPARATE_FOLDERS

"$emulator" "$tests" --gtest_color=no --gtest_filter='BackupSeparateFileSystems.*'
