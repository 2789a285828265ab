#!/usr/bin/env bash
# The release package: scripts/package.sh makes the zip; it must hold exactly
# Quillvane.dll, UserGuide.md, UserGuide.html, Quillvane-template.plng,
# BuildInfo.txt and the pictures the guide links, each at the path the guide
# links it by once unpacked.  The HTML guide must show the same pictures and
# reach every section its contents link; BuildInfo.txt must name the commit,
# the time and the tools this machine builds with, and SHA256SUMS must cover
# it; and the DLL unpacked from the zip must load in the test host and make a
# backup on save.
#   check-package.sh EMULATOR QuillvaneHost.exe
set -euo pipefail
emulator=$1
host=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "package: $*" >&2
    exit 1
}

windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

package=$(bash "$root/scripts/package.sh" | tail -n 1)
[ -f "$package" ] || fail "scripts/package.sh made no zip (it printed \"$package\")"

# The unpacked folder stands for the KeePass folder: the host loads the DLL beside it.
keepass=$work/KeePass
mkdir -p "$keepass" "$work/Data" "$work/Backups"
unzip -q "$package" -d "$keepass"
cmp "$keepass/UserGuide.md" "$root/docs/UserGuide.md" || fail "the guide in the zip is not docs/UserGuide.md"

# Every link of the guide that is not an anchor in it names a file in the zip.
mapfile -t linked < <(grep -o '\]([^)#][^)]*)' "$keepass/UserGuide.md" | sed 's/^](\(.*\))$/\1/' | sort -u)
[ ${#linked[@]} -gt 0 ] || fail "the guide links no file"
for target in "${linked[@]}"; do
    [ -f "$keepass/$target" ] || fail "the guide links $target, which the zip does not hold"
    cmp "$keepass/$target" "$root/docs/$target" || fail "$target in the zip is not docs/$target"
done
expected=$(printf '%s\n' Quillvane-template.plng Quillvane.dll UserGuide.md UserGuide.html BuildInfo.txt "${linked[@]}" |
    sort | tr '\n' ' ')
contents=$(unzip -Z1 "$package" | sort | tr '\n' ' ')
[ "$contents" = "$expected" ] || fail "the zip holds: $contents; expected: $expected"

# The HTML guide: the guide's pictures, from the files beside it; every link
# inside it lands on an element of it; every other link names a file in the
# zip; every section heading is there; nothing is fetched from elsewhere.
html=$keepass/UserGuide.html
attribute_values() { grep -o "$1=\"[^\"]*\"" "$html" | sed "s/^$1=\"\(.*\)\"$/\1/" | sort -u; }
pictures=$(grep -o '!\[[^]]*\]([^)]*)' "$keepass/UserGuide.md" | sed 's/.*](\(.*\))$/\1/' | sort -u)
[ "$(attribute_values src)" = "$pictures" ] || fail "the HTML guide shows $(attribute_values src | tr '\n' ' '); the guide: $(tr '\n' ' ' <<<"$pictures")"
ids=$(attribute_values id)
while IFS= read -r target; do
    case $target in
        '#'*) grep -qxF -- "${target#\#}" <<<"$ids" || fail "the HTML guide links $target, which it does not hold" ;;
        *:*) fail "the HTML guide links $target outside the package" ;;
        *) [ -f "$keepass/$target" ] || fail "the HTML guide links $target, which the zip does not hold" ;;
    esac
done < <(attribute_values href)
grep -q '<link\|<script' "$html" && fail "the HTML guide loads a style sheet or a script"
[ "$(grep -c '^## ' "$keepass/UserGuide.md")" = "$(grep -o '<h2 ' "$html" | wc -l)" ] \
    || fail "the HTML guide does not have the guide's sections"
grep -qF "<title>$(sed -n '1s/^# //p' "$keepass/UserGuide.md")</title>" "$html" || fail "the HTML guide has not the guide's title"

# BuildInfo.txt names what this machine builds with: the commit and its time
# (or SOURCE_DATE_EPOCH), the -win32 compiler of the release build, mingw-w64's
# binutils and runtime, zip and pandoc, with their Debian packages' versions.
info=$keepass/BuildInfo.txt
cmp "$info" "$(dirname "$package")/BuildInfo.txt" || fail "dist/BuildInfo.txt is not the one in the zip"
(cd "$(dirname "$package")" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match the files beside it"
for file in "$(basename "$package")" Quillvane.dll BuildInfo.txt; do
    grep -q "  $file\$" "$(dirname "$package")/SHA256SUMS" || fail "SHA256SUMS has no digest of $file"
done
expect_info() {
    grep -qxF -- "$1" "$info" || fail "BuildInfo.txt has no line \"$1\":
$(cat "$info")"
}
debian() { echo "Debian package $1 $(dpkg-query -W -f='${Version}' "$1")"; }
if [ -e "$root/.git" ]; then
    expect_info "commit: $(git -C "$root" rev-parse HEAD)"
    stamp=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
else
    stamp=$SOURCE_DATE_EPOCH
fi
expect_info "SOURCE_DATE_EPOCH: $stamp ($(date -u -d "@$stamp" '+%Y-%m-%d %H:%M:%S UTC'))"
export LC_ALL=C
expect_info "compiler: $(i686-w64-mingw32-g++-win32 --version | head -n 1); $(debian g++-mingw-w64-i686-win32)"
expect_info "binutils: $(i686-w64-mingw32-ld --version | head -n 1); $(debian binutils-mingw-w64-i686)"
expect_info "windres: $(i686-w64-mingw32-windres --version | head -n 1); $(debian binutils-mingw-w64-i686)"
expect_info "runtime: mingw-w64 start-up code and libraries; $(debian mingw-w64-i686-dev)"
expect_info "zip: Zip $(dpkg-query -W -f='${Version}' zip | sed 's/-.*//'); $(debian zip)"
expect_info "pandoc: pandoc $(dpkg-query -W -f='${Version}' pandoc | sed 's/-.*//'); $(debian pandoc)"
unset LC_ALL

cp "$host" "$keepass/"
head -c 5000 /dev/urandom >"$work/Data/Vault.kdb"

status=0
output=$("$emulator" "$keepass/QuillvaneHost.exe" --settings "$(windows_path "$work/host.ini")" \
    "-quillvane.dest:$(windows_path "$work/Backups")" \
    open "$(windows_path "$work/Data/Vault.kdb")" save close 2>&1) || status=$?
output=${output//$'\r'/}

expect_line() {
    grep -qxF -- "$1" <<<"$output" || fail "no line \"$1\" in the host's output:
$output"
}
[ "$status" -eq 0 ] || fail "the host ended with $status:
$output"
expect_line "host: loaded $(windows_path "$keepass/Quillvane.dll")"
expect_line "  status: Backup finished successfully."
expect_line "host: every host object was released"
cmp "$work/Data/Vault.kdb" "$work/Backups/SavedDBs/Backup_of_Vault.kdb-0" \
    || fail "the save made no copy of the database"
echo "package: $package holds the DLL, both guides, the template, BuildInfo.txt and the guide's ${#linked[@]} pictures, and its DLL backs up in the test host"
