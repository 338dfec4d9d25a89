#!/usr/bin/env bash
# Installs what is missing, builds the editor (Release) and starts it on the
# sample game data.  Extra arguments are passed to the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

BUILD_DIR=${TW_BUILD_DIR:-build}
cmake --preset release -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target MapEditor
exec "$BUILD_DIR/bin/MapEditor" "$@"
