#!/usr/bin/env bash
# The release package: scripts/package.sh makes the zip; it must hold exactly
# Quillvane.dll, UserGuide.md, Quillvane-template.plng and the pictures the
# guide links, each at the path the guide links it by once unpacked, and the
# DLL unpacked from it must load in the test host and make a backup on save.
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
expected=$(printf '%s\n' Quillvane-template.plng Quillvane.dll UserGuide.md "${linked[@]}" | sort | tr '\n' ' ')
contents=$(unzip -Z1 "$package" | sort | tr '\n' ' ')
[ "$contents" = "$expected" ] || fail "the zip holds: $contents; expected: $expected"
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
echo "package: $package holds the three files and the guide's ${#linked[@]} pictures, and its DLL backs up in the test host"
