#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file of the repository names its licence in one of its first
# two lines (the second when the first is a script's #! line).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
line='SPDX-License-Identifier: GPL-2.0-or-later'
missing=0
while IFS= read -r -d '' file; do
    if ! head -n 2 "$file" | grep -qF "$line"; then
        echo "no licence line: $file"
        missing=1
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.rc' '*.inc' '*.def' '*.in' '*.cmake' '*.sh' 'CMakeLists.txt' '*/CMakeLists.txt' '.ci/run' '*.lua')
[ $missing -eq 0 ] && echo "every source file names its licence"
exit $missing
