#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Plants each kind of upward reach into a copy of the sources and builds it:
# an include of a higher layer's header, quoted or in angle brackets, with a
# ".." step or without one, and a call or a read of a higher layer's symbol
# declared by hand.  The unchanged copy must build; each planted fault must
# fail the build, saying why; the copy put back must build again.
#   planted-faults.sh SOURCE WORK
set -euo pipefail
source_dir=$1
work=$2
tree=$work/tree
build=$work/build

fail() {
    echo "planted faults: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$tree"
mapfile -t layers < <(grep -E '^[a-z]+$' "$source_dir/cmake/Layers.txt")
for folder in "${layers[@]}" res cmake testhost CMakeLists.txt; do
    cp -r "$source_dir/$folder" "$tree/"
done

cmake -S "$tree" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/toolchain-mingw-i686.cmake" \
    -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 || fail "the copy does not configure:
$(tail -n 30 "$work/configure.log")"

build_log=$work/build.log
build_copy() {
    cmake --build "$build" -j4 >"$build_log" 2>&1
}
build_copy || fail "the unchanged copy does not build:
$(tail -n 30 "$build_log")"

# file, planted text, what the failed build must say
plants=(
    'settings/Settings.cpp' '#include "../ui/OptionsDialog.h"' 'an include that climbs out of its folder'
    'settings/Settings.cpp' '#include "../backup/BackupRun.h"' 'an include that climbs out of its folder'
    'text/AnsiText.h' '#include "../host/HostInterfaces.h"' 'an include that climbs out of its folder'
    'settings/Settings.cpp' '#include "ui/OptionsDialog.h"' 'includes ui/OptionsDialog.h of the higher layer ui'
    'host/ModalBox.cpp' '#include <settings/Settings.h>' 'includes settings/Settings.h of the higher layer settings'
    'settings/Settings.cpp' $'void RunBackup(bool, const char*, const char*);\nvoid PlantedCall() { RunBackup(false, "", ""); }' 'undefined reference to `RunBackup'
    'text/FormatText.cpp' $'class CQuillvaneImpl;\nextern CQuillvaneImpl* thePlugin;\nbool PlantedRead() { return thePlugin != nullptr; }' 'undefined reference to `thePlugin'
)
for ((i = 0; i < ${#plants[@]}; i += 3)); do
    file=${plants[i]}
    text=${plants[i + 1]}
    said=${plants[i + 2]}
    cp "$tree/$file" "$work/kept"
    printf '%s\n' "$text" >>"$tree/$file"
    if build_copy; then
        fail "$file builds with the planted
$text"
    fi
    # CMake wraps its messages: the words count, not the line breaks.
    tr -s ' \n' '  ' <"$build_log" | grep -qF "$said" || fail "$file with the planted
$text
failed, but without \"$said\":
$(tail -n 30 "$build_log")"
    echo "$file: the planted ${text%%$'\n'*} fails the build: $said"
    cp "$work/kept" "$tree/$file"
    # Newer than the build's stamps, as an editor's save would be.
    touch "$tree/$file"
    build_copy || fail "the copy with $file put back does not build:
$(tail -n 30 "$build_log")"
done
