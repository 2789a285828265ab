#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the release Quillvane.dll with scripts/build-release.sh and lays out
# a copy of the test programs' folder with it (and its language template) in
# place of the test build's, so that the end-to-end tests, the scripted host
# and every program beside them load the DLL that is shipped.
#   release-folder.sh TEST_BIN RELEASE_TEST_BIN
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
test_bin=$1
target=$2

release_dll=$(bash "$root/scripts/build-release.sh" | tail -n 1)
[ -f "$release_dll" ] || { echo "release-folder: scripts/build-release.sh made no DLL" >&2; exit 1; }
rm -rf "$target"
cp -a "$test_bin" "$target"
cp "$release_dll" "$(dirname "$release_dll")/Quillvane-template.plng" "$target/"
echo "release-folder: $target holds the test programs with the release DLL $release_dll"
