#!/usr/bin/env bash
# The main job: Quillvane.dll inside the scripted test host, on a sample
# database, with one destination and three generations.  Prints what the
# plug-in does as it happens, then what the destination holds.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QV_BUILD_DIR:-$here/../build}

bash "$here/deps.sh"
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
# Open the database, save it three times, back up from the menu, switch the
# backup on save off and on again around two more saves, About, close.
open $(windows_path "$job/database/Sample.kdb")
save
save
save
menu 1
menu 3
save
menu 3
save
about
close
EVENTS

echo "main job in $job"
status=0
xvfb-run -a bash -c '"$@"; status=$?; wineserver -w; exit $status' host \
    "$here/wine-run.sh" "$build/bin/QuillvaneHost.exe" \
    --settings "$(windows_path "$job/QuillvaneHost.ini")" --answer yes \
    "-quillvane.dest:$(windows_path "$job/destination")" -quillvane.cnt:3 \
    --script "$(windows_path "$job/events.txt")" || status=$?

echo
echo "destination $job/destination (bytes, file):"
(cd "$job/destination" && find . -type f -printf '%10s  %P\n' | sort -k2)
echo "$(find "$job/destination" -type f | wc -l) files"
exit $status
