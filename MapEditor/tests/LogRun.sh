#!/usr/bin/env bash
# Runs the editor program with ten old logs in its log folder: the oldest
# by last-write time (not by name) goes before the new log is made, so ten
# remain; other files stay.  The new log is named by the local time, holds
# the start-up's status texts in order and ends with the two closing lines.
# Headless, the 3D view's back buffer is the view's size.
# The data's entity groups are copied into the user's folder where it has
# none of that name (and never through a link of that name).
#   LogRun.sh <editor program> <sample data folder>
set -uo pipefail
# The program's own leak check is off: its behaviour is what is tested here,
# and LeakSanitizer's stop-the-world tracer can crash at exit on a loaded
# machine.  The unit tests keep the leak checks.
program_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
editor=$1
sample=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
logs=$home/Documents/Kelmarsh/Temp/Logs
mkdir -p "$logs"
status=0
data=$work/data
cp -R "$sample" "$data"
mkdir -p "$data/base/shr/mapeditor/groups" "$home/Documents/Kelmarsh/MapEditor/EntityGroups"
echo 'data group' >"$data/base/shr/mapeditor/groups/village.xml"
echo 'data copy' >"$data/base/shr/mapeditor/groups/mine.xml"
echo 'user copy' >"$home/Documents/Kelmarsh/MapEditor/EntityGroups/mine.xml"
# A link of a group's name that leads out of the folder is not written through.
echo 'data link' >"$data/base/shr/mapeditor/groups/linked.xml"
ln -s "$work/outside.xml" "$home/Documents/Kelmarsh/MapEditor/EntityGroups/linked.xml"

# Names in date order; the oldest by time is the fifth.
for i in 1 2 3 4 5 6 7 8 9 10; do
  name=$(printf 'KmMapEditor_2020-01-%02d_10-00-00.log' "$i")
  echo old >"$logs/$name"
  if [ "$i" = 5 ]; then
    touch -d '2019-06-01 12:00:00' "$logs/$name"
  else
    touch -d "2020-01-$(printf %02d "$i") 12:00:00" "$logs/$name"
  fi
done
touch -d '2001-01-01 00:00:00' "$logs/other.log"

output=$(cd "$work" && XDG_DOCUMENTS_DIR=$home/Documents XDG_CONFIG_HOME=$home/config XDG_CONFIG_DIRS=$home/machine \
         ASAN_OPTIONS=$program_asan timeout 120 "$editor" -data "$data" -nosplash 2>&1)
code=$?
[ "$code" = 0 ] || { echo "LogRun.sh: exit code $code" >&2; status=1; }

groups=$home/Documents/Kelmarsh/MapEditor/EntityGroups
[ "$(cat "$groups/village.xml" 2>/dev/null)" = 'data group' ] || { echo "LogRun.sh: the data's group is not copied" >&2; status=1; }
[ "$(cat "$groups/mine.xml")" = 'user copy' ] || { echo "LogRun.sh: the user's group is overwritten" >&2; status=1; }
[ ! -e "$work/outside.xml" ] || { echo "LogRun.sh: a group is written through a link out of its folder" >&2; status=1; }

count=$(find "$logs" -maxdepth 1 -name 'KmMapEditor*.log' | wc -l)
[ "$count" = 10 ] || { echo "LogRun.sh: $count logs remain, expected 10" >&2; status=1; }
[ ! -e "$logs/KmMapEditor_2020-01-05_10-00-00.log" ] || { echo "LogRun.sh: the oldest log by time is still there" >&2; status=1; }
[ -e "$logs/KmMapEditor_2020-01-01_10-00-00.log" ] || { echo "LogRun.sh: the first log by name is gone" >&2; status=1; }
[ -e "$logs/other.log" ] || { echo "LogRun.sh: a file of another name is gone" >&2; status=1; }

new=$(find "$logs" -maxdepth 1 -name 'KmMapEditor_*.log' -newer "$logs/KmMapEditor_2020-01-10_10-00-00.log")
if ! [[ "$(basename "$new")" =~ ^KmMapEditor_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.log$ ]]; then
  echo "LogRun.sh: the new log is \"$new\"" >&2
  status=1
elif [ "$(grep -o 'Status: .*' "$new" | tr -d '\r' | tr '\n' '|')" != \
       "Status: Init Tools...|Status: Init Sound System...|Status: Init Map Editor...|Status: Load Settings...|Status: Init Engine...|" ]; then
  echo "LogRun.sh: the status texts are not in order:" >&2
  grep 'Status: ' "$new" >&2
  status=1
elif [ "$(grep -oE 'Status: Init Sound System\.\.\.|Sound object created|Status: Init Map Editor\.\.\.|Status: Init Engine\.\.\.|Sound object: script state handed|Sound object deleted|Local time is' "$new" | tr '\n' '|')" != \
       "Status: Init Sound System...|Sound object created|Status: Init Map Editor...|Status: Init Engine...|Sound object: script state handed|Sound object deleted|Local time is|" ]; then
  echo "LogRun.sh: the sound object is not made, handed the script state and deleted in order:" >&2
  grep -E 'Status: |Sound object|Local time' "$new" >&2
  status=1
elif ! grep -qE '^3D view ([0-9]+x[0-9]+), back buffer \1 \(off screen\)\.' "$new"; then
  # Headless nobody resizes the view: the back buffer is the view's size.
  echo "LogRun.sh: the headless back buffer is not the view's size:" >&2
  grep '3D view' "$new" >&2
  status=1
elif ! tail -c 120 "$new" | tr -d '\r' | grep -qzP '\n\nLocal time is [0-9]{2}:[0-9]{2}:[0-9]{2}\.\.\.\n\nThe program is exiting correctly\n$'; then
  echo "LogRun.sh: the log does not end with the closing lines:" >&2
  tail -c 200 "$new" >&2
  status=1
fi

[ $status = 0 ] || { echo "--- output:" >&2; echo "$output" >&2; }
exit $status
