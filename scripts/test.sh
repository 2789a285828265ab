#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds, and runs every test, as many at a time as
# the machine has cores (QV_TEST_JOBS sets another number).  Each entry that
# starts Wine has a prefix and an X display of its own (tests/isolated.sh).
# Extra arguments go to ctest (e.g. -R e2e).  The exit code is ctest's.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QV_BUILD_DIR:-$here/../build}

bash "$here/build.sh"
bash "$here/wine-setup.sh"

cd "$build"
status=0
ctest --output-on-failure -j"${QV_TEST_JOBS:-$(nproc)}" "$@" || status=$?
exit $status
