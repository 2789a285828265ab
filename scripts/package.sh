#!/usr/bin/env bash
# Makes dist/Quillvane-<version>.zip: the release Quillvane.dll, the user
# guide with the pictures it links beside it, and the translators' language
# template, and nothing else; beside it a copy of the DLL and SHA256SUMS with
# the digests of both.  Builds the release DLL first; the zip's path is the
# last line printed.
#
# The zip's bytes depend only on the sources: every entry in a fixed order,
# with the permissions 644 and the time of the commit built (or
# SOURCE_DATE_EPOCH, when set or when there is no git checkout).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
release_bin=${QV_RELEASE_DIR:-$root/build-release}/bin

dll=$release_bin/Quillvane.dll
template=$release_bin/Quillvane-template.plng
guide=$root/docs/UserGuide.md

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
[ -n "$version" ] || fail "no version in CMakeLists.txt"
stamp=$(source_time)
[ -n "$stamp" ] || fail "no commit time: build from a git clone or set SOURCE_DATE_EPOCH"

# The guide's pictures at the paths it links them by, so they show when unpacked.
mapfile -t pictures < <(grep -o '!\[[^]]*\]([^)]*)' "$guide" | sed 's/.*](\(.*\))$/\1/' | LC_ALL=C sort -u)
# Flat, so that Quillvane.dll unpacks straight into the KeePass folder.
entries=(Quillvane.dll UserGuide.md Quillvane-template.plng "${pictures[@]}")

stage=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp "$dll" "$guide" "$template" "$stage/"
for picture in "${pictures[@]}"; do
    mkdir -p "$stage/$(dirname "$picture")"
    cp "$(dirname "$guide")/$picture" "$stage/$picture"
done
(cd "$stage" && chmod 644 "${entries[@]}" && touch -d "@$stamp" "${entries[@]}")

dist=$root/dist
package=$dist/Quillvane-$version.zip
mkdir -p "$dist"
rm -f "$package" "$dist/Quillvane.dll" "$dist/SHA256SUMS"
# The entries' times are written as UTC, whatever the machine's time zone;
# -X leaves out the owner and the other extra fields, -D directory entries.
(cd "$stage" && TZ=UTC zip -q -X -D "$package" "${entries[@]}")
cp "$stage/Quillvane.dll" "$dist/Quillvane.dll"
(cd "$dist" && sha256sum "$(basename "$package")" Quillvane.dll >SHA256SUMS)
echo "$package"
