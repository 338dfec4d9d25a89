#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (bench/*.cpp) in the
# editor's Release build and runs each of them.  Arguments go to every
# benchmark, e.g. --benchmark_filter=Load.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh
./scripts/install-deps.sh

BUILD_DIR=${TW_BUILD_DIR:-build}
cmake --preset release -B "$BUILD_DIR" >/dev/null
targets=()
for src in bench/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-bench: no benchmarks"
  exit 0
fi
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
  echo "== $target"
  if [ "$target" = WinMirrorBench ]; then
    # The windowed backend draws on an X server of its own.
    tw_with_xvfb "$BUILD_DIR/bench/$target" "$@"
  else
    "$BUILD_DIR/bench/$target" "$@"
  fi
done
