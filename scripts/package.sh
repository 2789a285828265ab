#!/usr/bin/env bash
# Makes dist/Quillvane-<version>.zip: the release Quillvane.dll, the user
# guide with the pictures it links beside it, and the translators' language
# template, and nothing else.  Builds the release DLL first; the zip's path is
# the last line printed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
release_bin=${QV_RELEASE_DIR:-$root/build-release}/bin

dll=$release_bin/Quillvane.dll
template=$release_bin/Quillvane-template.plng
guide=$root/docs/UserGuide.md

# The build's own messages go to stderr, so the zip's path stays the last line.
bash "$here/build-release.sh" >&2
if ! command -v zip >/dev/null; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    echo "package: installing zip" >&2
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq zip >/dev/null
fi

version=$(sed -n 's/^project(Quillvane VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
package=$root/dist/Quillvane-$version.zip
mkdir -p "$root/dist"
rm -f "$package"
# Flat, so that Quillvane.dll unpacks straight into the KeePass folder.
zip -q -j -X "$package" "$dll" "$guide" "$template"
# The guide's pictures at the paths it links them by, so they show when unpacked.
mapfile -t pictures < <(grep -o '!\[[^]]*\]([^)]*)' "$guide" | sed 's/.*](\(.*\))$/\1/' | sort -u)
(cd "$(dirname "$guide")" && zip -q -X "$package" "${pictures[@]}")
echo "$package"
