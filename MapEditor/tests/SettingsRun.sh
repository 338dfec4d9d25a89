#!/usr/bin/env bash
# Runs the editor program three times in a home of its own and checks its
# settings file: written on closing with the defaults, read at the next
# start (a small main window grows to 640 x 480, a setting missing from the
# file stays 0) and written back, and a broken file neither stops the start
# nor survives the closing.
#   SettingsRun.sh <editor program> <sample data folder>
set -uo pipefail
# The program's own leak check is off: its behaviour is what is tested here,
# and LeakSanitizer's stop-the-world tracer can crash at exit on a loaded
# machine.  The unit tests keep the leak checks.
program_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
editor=$1
data=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
settings=$home/Documents/Kelmarsh/MapEditor/MapEditorSettings.xml
status=0

run() {
  output=$(cd "$work" && XDG_DOCUMENTS_DIR=$home/Documents XDG_CONFIG_HOME=$home/config XDG_CONFIG_DIRS=$home/machine \
           ASAN_OPTIONS=$program_asan timeout 120 "$editor" -data "$data" -nosplash 2>&1)
  code=$?
  if [ "$code" != 0 ]; then
    echo "SettingsRun.sh: $1: exit code $code" >&2
    echo "$output" >&2
    status=1
  fi
}

expect() {  # expect <step> <fixed text> [count]
  local count
  count=$(grep -cF -- "$2" <<<"$3")
  if [ "$count" != "${4:-1}" ]; then
    echo "SettingsRun.sh: $1: \"$2\" appears $count times, expected ${4:-1}" >&2
    status=1
  fi
}

# 1. No settings file yet: the defaults are written on closing.
run first
expect first "MapEditor: settings \"$settings\" not read, written on closing." "$output"
text=$(tr -d '\r' <"$settings")
expect first '<?xml version="1.0" encoding="UTF-8"?>' "$text"
expect first '<ConfigValue>' "$text" 16
expect first '<ToolDialog>' "$text" 17
expect first ' <RenderOptions> </RenderOptions>' "$text"
if [ "$(grep -c $'\r$' "$settings")" != "$(wc -l <"$settings")" ]; then
  echo "SettingsRun.sh: first: not every line ends in CR LF" >&2
  status=1
fi

# 2. A file of 300 x 200 at (100, 100) without the ToolDialog setting.
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<MapEditorSettings><MainWnd><MainWindowRect>'
  echo '<Bottom>300</Bottom><Left>100</Left><Right>400</Right><Top>100</Top>'
  echo '</MainWindowRect></MainWnd><Display>'
  for name in DrawGrid DrawTerrain DrawWater DrawEffects DrawShadows DrawClutter DrawRoads DrawFogOfWar \
              DrawEntities DrawScriptEntities ExpertMode BalloonTips AlignToGrid WrapBrush AlwaysUpdateBlocking; do
    echo "<ConfigValue><ID>$name</ID><Value>1</Value></ConfigValue>"
  done
  echo '</Display><ToolManager><ToolDialogPositions>'
  for tool in EntitySelect EntityPlacer TerrainType TerrainHeight WaterType WaterHeight Clutter CopyPaste \
              GroupPlacer GetDistance PlaceRoads CutsceneEditor WaterVectors PlaceWalls PlaceWallGates Territory \
              TemplatePainter; do
    echo "<ToolDialog><ToolID>$tool</ToolID></ToolDialog>"
  done
  echo '</ToolDialogPositions></ToolManager><RenderOptions/></MapEditorSettings>'
} >"$settings"
expect second '<ID>ToolDialog</ID>' "$(cat "$settings")" 0
run second
expect second "MapEditor: settings \"$settings\" read, written on closing." "$output"
text=$(tr -d '\r' <"$settings")
expect second '   <Bottom>580</Bottom>' "$text"
expect second '   <Left>100</Left>' "$text"
expect second '   <Right>740</Right>' "$text"
expect second '   <Top>100</Top>' "$text"
expect second '<ConfigValue>' "$text" 15
expect second '<ID>ToolDialog</ID>' "$text" 0
expect second '<Value>1</Value>' "$text" 15

# 3. A broken file: the start goes on, the closing writes a whole file.
printf '<?xml version="1.0"?><MapEditorSettings><MainWnd><MainWindowRect><Bottom>9' >"$settings"
run third
expect third "MapEditor: settings \"$settings\" not read, written on closing." "$output"
expect third '</MapEditorSettings>' "$(cat "$settings")"

[ $status = 0 ] || { echo "--- last output:" >&2; echo "$output" >&2; }
exit $status
