#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The release package: scripts/package.sh makes the zip; it must hold exactly
# Quillvane.dll, UserGuide.md, UserGuide.html, Quillvane-template.plng,
# BuildInfo.txt, Quillvane-License.txt and the pictures the guide links, each
# at the path the guide links it by once unpacked; its text files with
# Windows line ends.  The HTML guide must hold the same pictures inside it,
# each with its caption, fetch nothing from outside and reach every section
# its contents link; BuildInfo.txt must name the commit, the time and the
# tools this machine builds with, and SHA256SUMS must cover it; and the DLL
# unpacked from the zip must load in the test host and make a backup on save.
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

# A text file of the zip: every line, the last one too, ends with CR LF.
expect_windows_lines() {
    local file=$keepass/$1
    [ -s "$file" ] || fail "$1 is empty"
    ! LC_ALL=C grep -qa -e $'[^\r]$' -e '^$' "$file" || fail "$1 has a line that does not end with CR LF"
    [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$1 does not end with CR LF"
}
# ... and, its CRs taken out, the file it was made from.
expect_windows_copy() {
    expect_windows_lines "$1"
    tr -d '\r' <"$keepass/$1" | cmp - "$2" || fail "$1 in the zip is not $2 with Windows line ends"
}
release_build=${QV_RELEASE_DIR:-$root/build-release}
expect_windows_copy UserGuide.md "$root/docs/UserGuide.md"
expect_windows_copy Quillvane-License.txt "$root/COPYING"
expect_windows_copy Quillvane-template.plng "$release_build/bin/Quillvane-template.plng"
expect_windows_lines UserGuide.html
expect_windows_lines BuildInfo.txt
grep -qF 'GNU GENERAL PUBLIC LICENSE' "$keepass/Quillvane-License.txt" || fail "Quillvane-License.txt is no GPL"

# Every link of the guide that is not an anchor in it names a file in the zip.
mapfile -t linked < <(grep -o '\]([^)#][^)]*)' "$root/docs/UserGuide.md" | sed 's/^](\(.*\))$/\1/' | sort -u)
[ ${#linked[@]} -gt 0 ] || fail "the guide links no file"
for target in "${linked[@]}"; do
    [ -f "$keepass/$target" ] || fail "the guide links $target, which the zip does not hold"
    cmp "$keepass/$target" "$root/docs/$target" || fail "$target in the zip is not docs/$target"
done
expected=$(printf '%s\n' Quillvane-template.plng Quillvane.dll UserGuide.md UserGuide.html BuildInfo.txt \
    Quillvane-License.txt "${linked[@]}" |
    sort | tr '\n' ' ')
contents=$(unzip -Z1 "$package" | sort | tr '\n' ' ')
[ "$contents" = "$expected" ] || fail "the zip holds: $contents; expected: $expected"

# The HTML guide: the guide's pictures inside it, in the guide's order, each
# in a figure with its alt text as the caption shown below it; every link
# inside it lands on an element of it; every other link names a file in the
# zip; every section heading is there; nothing is fetched from elsewhere.
html=$keepass/UserGuide.html
attribute_values() { grep -o "$1=\"[^\"]*\"" "$html" | sed "s/^$1=\"\(.*\)\"$/\1/" | sort -u; }
guide_pictures=$(grep -o '!\[[^]]*\]([^)]*)' "$root/docs/UserGuide.md")
mapfile -t picture_files < <(sed 's/.*](\(.*\))$/\1/' <<<"$guide_pictures")
mapfile -t captions < <(sed 's/^!\[\(.*\)\](.*)$/\1/' <<<"$guide_pictures")
page=$(tr -d '\r' <"$html")
# Each picture in a figure of its own, its caption below it (pandoc breaks
# the lines of the page at blanks, so they are joined first).
mapfile -t figures < <(tr '\n' ' ' <<<"$page" |
    grep -o '<figure> *<img [^>]*> *<figcaption[^>]*>[^<]*</figcaption> *</figure>')
[ "$(grep -o '<img ' <<<"$page" | wc -l)" -eq ${#picture_files[@]} ] \
    || fail "the HTML guide shows $(grep -o '<img ' <<<"$page" | wc -l) pictures; the guide ${#picture_files[@]}"
[ ${#figures[@]} -eq ${#picture_files[@]} ] \
    || fail "${#figures[@]} of the HTML guide's ${#picture_files[@]} pictures are figures with their caption below"
unescape() { sed "s/&quot;/\"/g; s/&#39;/'/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g"; }
for i in "${!picture_files[@]}"; do
    source=$(grep -o ' src="[^"]*"' <<<"${figures[i]}" | sed 's/^ src="\(.*\)"$/\1/')
    caption=$(sed 's/.*<figcaption[^>]*>\([^<]*\)<\/figcaption>.*/\1/' <<<"${figures[i]}" | unescape)
    case $source in
        data:image/*\;base64,*) ;;
        *) fail "the HTML guide's picture $((i + 1)) is ${source:0:60}, not inside the page" ;;
    esac
    base64 -d <<<"${source#*,}" | cmp - "$root/docs/${picture_files[i]}" \
        || fail "the HTML guide's picture $((i + 1)) is not ${picture_files[i]}"
    [ "$caption" = "${captions[i]}" ] \
        || fail "the HTML guide's picture $((i + 1)) has the caption \"$caption\"; the guide: \"${captions[i]}\""
done
grep -qiE 'display: *none|visibility: *hidden|<figcaption[^>]* hidden' <<<"$page" && fail "the HTML guide hides something"
while IFS= read -r value; do
    case $value in
        data:* | \"data:* | \'data:*) ;;
        *) fail "the HTML guide's style fetches $value" ;;
    esac
done < <(grep -o 'url([^)]*)' <<<"$page" | sed 's/^url(\(.*\))$/\1/')
ids=$(attribute_values id)
while IFS= read -r target; do
    case $target in
        '#'*) grep -qxF -- "${target#\#}" <<<"$ids" || fail "the HTML guide links $target, which it does not hold" ;;
        *:*) fail "the HTML guide links $target outside the package" ;;
        *) [ -f "$keepass/$target" ] || fail "the HTML guide links $target, which the zip does not hold" ;;
    esac
done < <(attribute_values href)
grep -q '<link\|<script' "$html" && fail "the HTML guide loads a style sheet or a script"
[ "$(grep -c '^## ' "$root/docs/UserGuide.md")" = "$(grep -o '<h2 ' "$html" | wc -l)" ] \
    || fail "the HTML guide does not have the guide's sections"
grep -qF "<title>$(sed -n '1s/^# //p' "$root/docs/UserGuide.md")</title>" "$html" || fail "the HTML guide has not the guide's title"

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
    tr -d '\r' <"$info" | grep -qxF -- "$1" || fail "BuildInfo.txt has no line \"$1\":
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
echo "package: $package holds the DLL, both guides, the template, BuildInfo.txt, the licence and the guide's ${#linked[@]} pictures, and its DLL backs up in the test host"
