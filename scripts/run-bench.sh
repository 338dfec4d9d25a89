#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (bench/*.cpp) in the
# editor's Release build and runs each of them.  Arguments go to every
# benchmark, e.g. --benchmark_filter=Load.
#
#   scripts/run-bench.sh [--only NAME] [--cores LIST] [--smoke] [benchmark arguments]
#
# --only NAME   builds and runs the one benchmark NAME (e.g. XmlBench);
# --cores LIST  runs the benchmarks pinned to the given cores (taskset's
#               list form, e.g. 3 or 2,3 or 4-7), so that a busy machine's
#               other work moves less of their time;
# --smoke       runs each benchmark for one short round with its own checks
#               (CI: a benchmark that no longer runs fails the run; its
#               figures mean nothing).
# Every benchmark runs; the script fails when one of them reported an error
# (a benchmark fails when its own checks do).  TW_BUILD_DIR names the
# Release tree (default build); with TW_BENCH_PREBUILT=1 it names a tree
# whose benchmarks are built already, which is neither configured nor built
# again (CI's smoke round in the sanitized test tree).
set -euo pipefail
cd "$(dirname "$0")/.."

only=""
cores=""
while [ $# -gt 0 ]; do
  case "$1" in
    --only) only=${2:?"--only needs a benchmark name"}; shift 2 ;;
    --only=*) only=${1#--only=}; shift ;;
    --cores) cores=${2:?"--cores needs a list of cores"}; shift 2 ;;
    --cores=*) cores=${1#--cores=}; shift ;;
    --smoke) export TW_BENCH_SMOKE=1; shift ;;
    *) break ;;
  esac
done
if [ -n "$cores" ] && ! [[ "$cores" =~ ^[0-9]+([,-][0-9]+)*$ ]]; then
  echo "run-bench: --cores takes a list such as 3, 2,3 or 4-7" >&2
  exit 2
fi

source scripts/lib/xvfb.sh
./scripts/install-deps.sh

BUILD_DIR=${TW_BUILD_DIR:-build}
if [ "${TW_BENCH_PREBUILT:-0}" != 1 ]; then cmake --preset release -B "$BUILD_DIR" >/dev/null; fi
targets=()
for src in bench/*.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .cpp)
  if [ -z "$only" ] || [ "$name" = "$only" ]; then targets+=("$name"); fi
done
if [ ${#targets[@]} -eq 0 ]; then
  if [ -n "$only" ]; then
    echo "run-bench: no benchmark named $only" >&2
    exit 2
  fi
  echo "run-bench: no benchmarks"
  exit 0
fi
if [ "${TW_BENCH_PREBUILT:-0}" != 1 ]; then cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"; fi
pin=()
if [ -n "$cores" ]; then pin=(taskset -c "$cores"); fi
failed=()
# A warm shared shader cache sometimes crashes LeakSanitizer's tracer at the
# exit of a sanitized GL binary; the benchmarks measure frames, not shader
# builds, so they run without it.
export MESA_SHADER_CACHE_DISABLE=true
for target in "${targets[@]}"; do
  echo "== $target${cores:+ (cores $cores)}${TW_BENCH_SMOKE:+ (smoke run)}"
  status=0
  if [ "$target" = WinMirrorBench ]; then
    # The windowed backend draws on an X server of its own; a sanitized
    # build checks its leaks as the on-screen tests do.
    LSAN_OPTIONS=suppressions=$PWD/Platform/Win/Backends/Wx/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0 \
      tw_with_xvfb "${pin[@]}" "$BUILD_DIR/bench/$target" "$@" || status=$?
  else
    "${pin[@]}" "$BUILD_DIR/bench/$target" "$@" || status=$?
  fi
  if [ $status -ne 0 ]; then failed+=("$target"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-bench: failed: ${failed[*]}" >&2
  exit 1
fi
