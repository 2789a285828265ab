#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine and Xvfb.
# Extra arguments go to ctest (e.g. -R e2e).  The exit code is ctest's.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QV_BUILD_DIR:-$here/../build}

bash "$here/deps.sh"
bash "$here/build.sh"
bash "$here/wine-setup.sh"

cd "$build"
status=0
"$here/xvfb-wine.sh" ctest --output-on-failure -j1 "$@" || status=$?
exit $status
