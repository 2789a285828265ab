#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes dist/Quillvane-<version>.zip: the release Quillvane.dll, the user
# guide as written with the pictures it links beside it, the guide as one
# HTML file made from it with pandoc (its pictures inside), the translators'
# language template, the licence (COPYING, as Quillvane-License.txt) and
# BuildInfo.txt, which names the commit, SOURCE_DATE_EPOCH and the tools that
# made the package; and nothing else.  The text files have Windows line ends.
# Beside it a copy of the DLL and of BuildInfo.txt, and SHA256SUMS with the
# digests of all three.  Builds the release DLL first; the zip's path is the
# last line printed.
#
# The zip's bytes depend only on the sources and the tools' versions: every
# entry in a fixed order, with the permissions 644 and the time of the commit
# built (or SOURCE_DATE_EPOCH, when set or when there is no git checkout).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
release_build=${QV_RELEASE_DIR:-$root/build-release}
release_bin=$release_build/bin

dll=$release_bin/Quillvane.dll
template=$release_bin/Quillvane-template.plng
guide=$root/docs/UserGuide.md
licence=$root/COPYING

fail() {
    echo "package: $*" >&2
    exit 1
}

source_time() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif [ -e "$root/.git" ]; then
        git -C "$root" log -1 --format=%ct
    fi
}

# A line of BuildInfo.txt: a tool's own name for its version, and the Debian
# package that holds the tool (a command or a file) with that package's
# version; installing those versions gives the same bytes.
tool_line() {
    local label=$1 tool=$2 name=$3 package
    [ "${tool#/}" != "$tool" ] || tool=$(command -v "$tool") || fail "no $2 here"
    package=$(dpkg -S "$(readlink -f "$tool")" 2>/dev/null | sed -n '1s/:.*//p')
    [ -n "$package" ] || fail "no Debian package holds $tool"
    echo "$label: $name; Debian package $package $(dpkg-query -W -f='${Version}' "$package")"
}

# What made the package, from the release build's own record of its tools.
build_information() {
    local cache=$release_build/CMakeCache.txt compilers compiler windres linker commit changes
    cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
    compilers=$release_build/CMakeFiles/$(cached CMAKE_CACHE_MAJOR_VERSION).$(cached CMAKE_CACHE_MINOR_VERSION).$(cached CMAKE_CACHE_PATCH_VERSION)
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$compilers/CMakeCXXCompiler.cmake")
    windres=$(sed -n 's/^set(CMAKE_RC_COMPILER "\(.*\)")$/\1/p' "$compilers/CMakeRCCompiler.cmake")
    linker=$(cached CMAKE_LINKER)
    if [ -e "$root/.git" ]; then
        commit=$(git -C "$root" rev-parse HEAD)
        if [ -z "$(git -C "$root" status --porcelain)" ]; then
            changes="none: the sources are the commit's"
        else
            changes="the sources differ from the commit (files changed or added)"
        fi
    else
        commit="unknown (not built from a git checkout)"
        changes="unknown"
    fi
    echo "Quillvane $version release package"
    echo "commit: $commit"
    echo "changes: $changes"
    echo "SOURCE_DATE_EPOCH: $stamp ($(date -u -d "@$stamp" '+%Y-%m-%d %H:%M:%S UTC'))"
    tool_line compiler "$compiler" "$("$compiler" --version | head -n 1)"
    tool_line binutils "$linker" "$("$linker" --version | head -n 1)"
    tool_line windres "$windres" "$("$windres" --version | head -n 1)"
    tool_line runtime "$("$compiler" -print-file-name=crt2.o)" "mingw-w64 start-up code and libraries"
    tool_line zip zip "$(zip -v | sed -n 's/^This is \(Zip [^ ]*\).*/\1/p')"
    tool_line pandoc pandoc "$(pandoc --version | head -n 1)"
}

# The build's own messages go to stderr, so the zip's path stays the last line.
# It installs what is missing, zip and pandoc among them.
bash "$here/build-release.sh" >&2
# The tools' own texts in one language wherever this runs.
export LC_ALL=C

version=$(sed -n 's/^project(Quillvane VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
stamp=$(source_time)
[ -n "$stamp" ] || fail "no commit time: build from a git clone or set SOURCE_DATE_EPOCH"

# The guide's pictures at the paths it links them by, so they show when unpacked.
mapfile -t pictures < <(grep -o '!\[[^]]*\]([^)]*)' "$guide" | sed 's/.*](\(.*\))$/\1/' | LC_ALL=C sort -u)
# Flat, so that Quillvane.dll unpacks straight into the KeePass folder; the
# licence has the plug-in's name, so as not to replace KeePass's License.txt.
texts=(UserGuide.html UserGuide.md Quillvane-template.plng BuildInfo.txt Quillvane-License.txt)
entries=(Quillvane.dll "${texts[@]}" "${pictures[@]}")

stage=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp "$dll" "$guide" "$template" "$stage/"
cp "$licence" "$stage/Quillvane-License.txt"
for picture in "${pictures[@]}"; do
    mkdir -p "$stage/$(dirname "$picture")"
    cp "$(dirname "$guide")/$picture" "$stage/$picture"
done
# GitHub's flavour of Markdown, as the guide is written: its contents link
# the sections by the anchors that flavour gives the headings.  The pictures
# go into the page itself (--self-contained), so that it shows them opened
# on its own, straight from the zip too; each with its caption below it.
(cd "$(dirname "$guide")" && pandoc --from=gfm --to=html5 --standalone --self-contained --metadata=lang=en \
    --lua-filter="$here/guide-figures.lua" --metadata=pagetitle="$(sed -n '1s/^# //p' "$guide")" \
    --output="$stage/UserGuide.html" "$guide")
build_information >"$stage/BuildInfo.txt"
# Windows line ends, for Notepad and the other Windows tools the files are read with.
(cd "$stage" && sed -i 's/\r*$/\r/' "${texts[@]}")
(cd "$stage" && chmod 644 "${entries[@]}" && touch -d "@$stamp" "${entries[@]}")

dist=$root/dist
package=$dist/Quillvane-$version.zip
mkdir -p "$dist"
rm -f "$package" "$dist/Quillvane.dll" "$dist/BuildInfo.txt" "$dist/SHA256SUMS"
# The entries' times are written as UTC, whatever the machine's time zone;
# -X leaves out the owner and the other extra fields, -D directory entries.
(cd "$stage" && TZ=UTC zip -q -X -D "$package" "${entries[@]}")
cp "$stage/Quillvane.dll" "$stage/BuildInfo.txt" "$dist/"
(cd "$dist" && sha256sum "$(basename "$package")" Quillvane.dll BuildInfo.txt >SHA256SUMS)
echo "$package"
