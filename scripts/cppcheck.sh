#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Static analysis of the project's own sources; fails on any finding.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t layers < <(grep -E '^[a-z]+$' cmake/Layers.txt)

# Suppressed, each for its reason:
# - GoogleTest's own headers are not ours to change;
# - unusedStructMember in tests: the case tables' members are read through
#   GetParam(), which cppcheck does not follow;
# - useStlAlgorithm in tests: the helpers' plain loops are a matter of taste,
#   not a fault, and read as clearly as the algorithm would.
cppcheck --enable=warning,style,performance,portability --std=c++17 --platform=win32A \
    --inline-suppr --quiet --error-exitcode=1 \
    -D_WIN32 -DWIN32 -I. -Ires -I/usr/src/googletest/googletest/include \
    --suppress='*:/usr/src/googletest/*' \
    --suppress='unusedStructMember:tests/*' \
    --suppress='useStlAlgorithm:tests/*' \
    "${layers[@]}" testhost tests
