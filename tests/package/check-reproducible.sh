#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The release is reproducible: scripts/package.sh run on two clones of the
# same sources, in two folders of different length, some seconds apart, the
# second under another umask, time zone and locale, gives the same bytes:
# the DLL, the language template, the zip, the DLL and BuildInfo.txt beside
# it and SHA256SUMS.
#   check-reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "reproducible: $*" >&2
    exit 1
}

[ -e "$root/.git" ] || fail "$root is no git checkout: the release takes its time from the commit"
# The time comes from the commit, as in a user's clone; none is handed down.
unset SOURCE_DATE_EPOCH

# A clone of the work tree's commit, with the work tree's files as they stand
# (tracked ones and new ones, none ignored) laid over it.
copy_sources() {
    local target=$1
    git clone -q "$root" "$target"
    (cd "$root" && git ls-files -z -c -o --exclude-standard |
        while IFS= read -r -d '' file; do
            [ -e "$file" ] && printf '%s\0' "$file"
        done | xargs -0 cp --parents -t "$target")
}

package_in() {
    bash "$1/scripts/package.sh" >"$1.log" 2>&1 || fail "scripts/package.sh failed in $1:
$(tail -n 30 "$1.log")"
}

first=$work/one
second=$work/the-second-folder
copy_sources "$first"
package_in "$first"
sleep 3
(
    umask 077
    export TZ=Pacific/Kiritimati LC_ALL=C
    copy_sources "$second"
    package_in "$second"
)

version=$(sed -n 's/^project(Quillvane VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
for file in build-release/bin/Quillvane.dll build-release/bin/Quillvane-template.plng \
    "dist/Quillvane-$version.zip" dist/Quillvane.dll dist/BuildInfo.txt dist/SHA256SUMS; do
    [ -f "$first/$file" ] || fail "the first build made no $file"
    cmp "$first/$file" "$second/$file" || fail "$file differs between the two builds"
done
(cd "$first/dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match the files beside it"
cmp "$first/build-release/bin/Quillvane.dll" "$first/dist/Quillvane.dll" \
    || fail "dist/Quillvane.dll is not the DLL built"
echo "reproducible: two builds in two folders gave the same DLL, template, zip, BuildInfo.txt and SHA256SUMS"
cat "$first/dist/SHA256SUMS"
