#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the folder-lock backup tests as a user without root's rights, for whom
# Wine refuses, as Windows does, to open a read-only file for writing (for
# root it opens it all the same), so that a read-only lock file left behind
# really needs its attribute cleared.  Run as root, this copies the tests'
# prefix for the user `nobody` and runs the tests as that user, each entry
# through tests/isolated.sh; run as any other user, it runs them as that
# user.  Without a way to become `nobody` it says why and exits 77, which
# ctest counts as skipped.
# Usage: unprivileged.sh PREFIX EMULATOR E2E_TESTS_EXE
set -euo pipefail
prefix=$1
emulator=$2
tests=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
filter='--gtest_filter=BackupFolderLock.*'

skip() {
    echo "unprivileged: skipped: $*"
    exit 77
}

work=$(mktemp -d /tmp/qv-unprivileged.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"

if [ "$(id -u)" != 0 ]; then
    export HOME=$work/home
    bash "$here/isolated.sh" "$prefix" "$work/run/prefix" "$emulator" "$tests" --gtest_color=no "$filter"
    exit
fi

command -v su >/dev/null || skip "no su to become nobody"
id nobody >/dev/null 2>&1 || skip "no user nobody"
cp -a "$prefix" "$work/prefix"
chmod 755 "$work"
chown -R nobody "$work/prefix" "$work/home" "$work/run"
chmod 700 "$work/run"
su nobody -s /bin/bash -c "test -r '$tests'" || skip "nobody cannot read $tests"
# Wine keeps its server's socket under the temporary folder: the user's own.
su nobody -s /bin/bash -c "export HOME='$work/home' TMPDIR='$work/run' XDG_RUNTIME_DIR='$work/run'
    bash '$here/isolated.sh' '$work/prefix' '$work/run/prefix' '$emulator' '$tests' --gtest_color=no '$filter'"
