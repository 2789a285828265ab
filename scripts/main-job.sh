#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The main job: Quillvane.dll inside the scripted test host, on a sample
# database, with one destination and three generations.  Each save is of a
# changed database (the host appends a line "save N" to it first), so the
# final listing shows which save each generation holds, newest first.  Prints
# what the plug-in does as it happens, then the generations, the job's folder
# and a one-line summary.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QV_BUILD_DIR:-$here/../build}

bash "$here/build.sh"
bash "$here/wine-setup.sh"
export WINEPREFIX=$build/wineprefix

# Wine's drive Z: is the Unix root.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

job=$(mktemp -d "${TMPDIR:-/tmp}/quillvane-job.XXXXXX")
mkdir -p "$job/database" "$job/destination"
head -c 20000 /dev/urandom >"$job/database/Sample.kdb"
cat >"$job/events.txt" <<EVENTS
# Open the database; save it, each time changed; back up from the menu after
# the first save; switch the backup on save off and on again around the
# fourth save; About; close.
open $(windows_path "$job/database/Sample.kdb")
append save 1
save
menu 1
append save 2
save
append save 3
save
menu 3
append save 4
save
menu 3
append save 5
save
about
close
EVENTS

echo "main job in $job"
status=0
"$here/xvfb-wine.sh" "$here/wine-run.sh" "$build/bin/QuillvaneHost.exe" \
    --settings "$(windows_path "$job/QuillvaneHost.ini")" --answer yes \
    "-quillvane.dest:$(windows_path "$job/destination")" -quillvane.cnt:3 \
    --script "$(windows_path "$job/events.txt")" | tr -d '\r' | tee "$job/host-output.txt" || status=$?

# The last "save N" line a copy holds names the save it was made of.
saved_as_of() {
    local copy=$1 save
    save=$(grep -ao 'save [0-9]*' "$copy" | tail -n 1)
    echo "${save:-no save}"
}

echo
echo "generations in $job/destination, newest first:"
echo "  generation  bytes  holds the database as of"
find "$job/destination" -type f -name '*-[0-9]*' | sed 's/.*-\([0-9]*\)$/\1 &/' | sort -n |
    while read -r generation copy; do
        printf '  %-10s  %5s  %s  (%s)\n' "$generation" "$(stat -c %s "$copy")" "$(saved_as_of "$copy")" \
            "${copy#"$job/destination/"}"
    done

output=$job/host-output.txt
saves=$(grep -cx '> save' "$output" || true)
on_demand=$(grep -cx '> menu 1' "$output" || true)
copies=$(grep -c '^  status: DB backed up to destination' "$output" || true)
kept=$(find "$job/destination" -type f | wc -l)
saves_copied=$((copies - on_demand))
echo
echo "The job's files stay in $job (remove them with: rm -rf $job)."
echo "main job: the plug-in made $copies copies ($saves_copied of $saves saves, $on_demand on demand;" \
    "$((saves - saves_copied)) save with the switch off made none) and keeps the newest $kept."
exit $status
