#!/usr/bin/env bash
# Times one backup run of a 5 MB and of a 50 MB database into 3 destinations
# with keep count 10 against bare CopyFileA of the same bytes to the same
# places, and prints the median ratios and the rotation time per destination.
# Arguments go to the benchmark: [runs] [size in MB ...] (default: 9 5 50).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QV_BUILD_DIR:-$here/../build}

bash "$here/deps.sh"
bash "$here/build.sh"
bash "$here/wine-setup.sh"

[ $# -gt 0 ] || set -- 9 5 50
xvfb-run -a "$here/wine-run.sh" "$build/bin/backup_benchmark.exe" "$@"
