#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the release Quillvane.dll (-Os, unused sections dropped, stripped,
# win32 thread model) into build-release/bin.  No tests are built there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QV_RELEASE_DIR:-$root/build-release}

bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DQV_THREAD_MODEL=win32 -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target Quillvane language_template -j"$(nproc)"
echo "$build/bin/Quillvane.dll"
