#!/usr/bin/env bash
# Runs the editor program on broken game data and checks its exit code and
# the one message that says what is wrong.
#   BrokenData.sh <editor program> <sample data folder> <case>
set -uo pipefail
# The program's own leak check is off: its behaviour is what is tested here,
# and LeakSanitizer's stop-the-world tracer can crash at exit on a loaded
# machine.  The unit tests keep the leak checks.
program_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
editor=$1
sample=$2
case=$3

work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home"
data=$work/data
cp -R "$sample" "$data"
config=$data/base/shr/config

expected_code=1
data_arg=$data
locale=C
case $case in
  missing-folder)
    data_arg=$work/no-such-folder
    message="MapEditor: the data root \"$work/no-such-folder\" cannot be entered."
    ;;
  empty-folder)
    data_arg=$work/empty
    mkdir -p "$data_arg"
    message="MapEditor: no game data found (a folder holding base/twa/kmlng.ini)"
    # The box the user sees, in English here (German under a German locale).
    box='Win: message box [Kelmarsh Map Editor] Kelmarsh data folder could not be found! answered 1'
    ;;
  empty-folder-german)
    data_arg=$work/empty
    mkdir -p "$data_arg"
    locale=de_DE.UTF-8
    message="MapEditor: no game data found (a folder holding base/twa/kmlng.ini)"
    box='Win: message box [Kelmarsh Map Editor] Kelmarsh Datenverzeichnis konnte nicht gefunden werden! answered 1'
    ;;
  missing-world-script)
    rm "$data/base/shr/script/local/localscript.lua"
    message='Win: message box ['
    box='] Failed to init State. answered 1'
    ;;
  no-3d-view)
    # No GL driver can be loaded.
    export LIBGL_DRIVERS_PATH=$work/no-drivers
    # ... nor an EGL vendor of the dispatch library, on machines that use one.
    export __EGL_VENDOR_LIBRARY_FILENAMES=$work/no-vendor.json
    message='MapEditor: the 3D view could not be started ('
    box='Win: message box [Oops.] Failed to init 3D view. Aborting. answered 1'
    ;;
  garbage-language-file)
    printf 'garbage \001\002 without a language' >"$data/base/twa/kmlng.ini"
    message='Error: Invalid file base\twa\kmlng.ini!'
    ;;
  truncated-type-file)
    head -c 300 "$config/goods.xml" >"$work/goods.xml" && mv "$work/goods.xml" "$config/goods.xml"
    message='Error: Error while parsing XML file "base\shr\Config\Goods.xml" at line 10, column 28: Unexpected end of buffer! (Attribute)'
    ;;
  unreadable-file)
    rm "$config/goods.xml"
    if [ "$(id -u)" = 0 ]; then
      # Permissions do not stop root: a pipe cannot be read as a file either
      # (and must not make the program wait for a writer).
      mkfifo "$config/goods.xml"
      message='Error: A file error occurred ("base\shr\Config\Goods.xml"): Not a regular file (a pipe, socket or device)!'
    else
      echo '<root/>' >"$config/goods.xml"
      chmod 000 "$config/goods.xml"
      message='Error: A file error occurred ("base\shr\Config\Goods.xml"): Permission denied!'
    fi
    ;;
  unwritable-log-folder)
    # The logs belong below Documents/Kelmarsh/Temp, which is a file here.
    mkdir -p "$home/Documents/Kelmarsh"
    touch "$home/Documents/Kelmarsh/Temp"
    expected_code=0
    message='could not be written; main frame headless, closed.'
    ;;
  missing-player-colours)
    # The message names the file that is missing.
    rm "$config/playercolor.xml"
    message='MapEditor: the 3D view could not be started (File "config\playercolor.xml" not found!).'
    box='Win: message box [Oops.] Failed to init 3D view. Aborting. answered 1'
    ;;
  unopenable-display)
    # A display is named but no X server answers there: no headless run.
    export DISPLAY=:59999
    message='MapEditor: the X display ":59999" cannot be opened'
    ;;
  broken-sample-map)
    # A map is outside input: a bad one is reported and the editor goes on.
    printf '<?xml version="1.0"?><root><MapProps' >"$data/base/shr/maps/sample/MapData.xml"
    expected_code=0
    message='sample map "maps\sample" not loaded (see the log)'
    ;;
  truncated-sample-terrain)
    map=$data/base/shr/maps/sample
    head -c 100 "$map/TerrainData.bin.gz" >"$work/terrain" && mv "$work/terrain" "$map/TerrainData.bin.gz"
    expected_code=0
    message='sample map "maps\sample" not loaded (see the log)'
    ;;
  *)
    echo "BrokenData.sh: unknown case $case" >&2
    exit 2
    ;;
esac

output=$(cd "$work" && LC_ALL=$locale LANG=$locale LC_MESSAGES=$locale XDG_DOCUMENTS_DIR=$home/Documents XDG_CONFIG_HOME=$home/config XDG_CONFIG_DIRS=$home/machine \
         ASAN_OPTIONS=$program_asan timeout 120 "$editor" -data "$data_arg" -nosplash 2>&1)
code=$?
status=0
if [ "$code" != "$expected_code" ]; then
  echo "BrokenData.sh: $case: exit code $code, expected $expected_code" >&2
  status=1
fi
count=$(grep -cF -- "$message" <<<"$output")
if [ "$count" != 1 ]; then
  echo "BrokenData.sh: $case: the message \"$message\" appears $count times, expected once" >&2
  status=1
fi
if [ -n "${box:-}" ] && [ "$(grep -cF -- "$box" <<<"$output")" != 1 ]; then
  echo "BrokenData.sh: $case: the box \"$box\" is not shown once" >&2
  status=1
fi
if [ $status != 0 ]; then
  echo "--- output:" >&2
  echo "$output" >&2
fi
exit $status
