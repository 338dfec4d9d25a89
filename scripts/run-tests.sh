#!/usr/bin/env bash
# Installs what is missing, builds every test and fuzz target with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in one build tree, runs each
# fuzz target briefly from its corpus and then every test through ctest;
# then runs each benchmark of that tree for one short round with its own
# checks, so that a benchmark that no longer runs fails the run (without
# leak checks: the start-up benchmark runs the editor under strace, where
# LeakSanitizer cannot work; the tests check for leaks).  Ends with
# the wall and CPU time of each phase.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/phases.sh
source scripts/lib/test-tree.sh
source scripts/lib/xvfb.sh

BUILD_DIR=${TW_TEST_BUILD_DIR:-build-test}
JOBS=$(nproc)
mkdir -p "$BUILD_DIR"
export TW_PHASE_FILE=${TW_PHASE_FILE:-$BUILD_DIR/ci-phases.txt}
: >"$TW_PHASE_FILE"

# Two phases: every test but the on-screen ones with no display at all,
# then the on-screen ones (label "display") on an X server of their own.
run_tests() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  local status=0
  : >"$BUILD_DIR/ctest-output.txt"
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -LE display \
    2>&1 | tee -a "$BUILD_DIR/ctest-output.txt" || status=$?
  tw_with_xvfb ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -L display \
    2>&1 | tee -a "$BUILD_DIR/ctest-output.txt" || status=$?
  return "$status"
}

# What failed, in a few lines at the very end of the run's output, where a
# long test's own output cannot push it out of sight: the failed tests, each
# failed check with the lines that explain it, and what a sanitizer reported.
print_failures() {
  local output="$BUILD_DIR/ctest-output.txt"
  [ -s "$output" ] || return 0
  grep -q -E '\*\*\*(Failed|Exception|Timeout)|Failed +[0-9.]+ sec' "$output" || return 0
  echo "== what failed"
  awk '
    /\*\*\*(Failed|Exception|Timeout)|^\[  FAILED  \]|Sanitizer|^SUMMARY:|runtime error:|fatal error/ {
      print; next }
    /: Failure$/ { print; left = 8; next }
    left > 0 { print; --left }' "$output" | head -n 120
}

status=0
tw_phase install ./scripts/install-deps.sh &&
  tw_phase configure tw_configure_test_tree "$BUILD_DIR" &&
  tw_phase build cmake --build "$BUILD_DIR" -j "$JOBS" &&
  tw_phase fuzz env TW_FUZZ_BUILD_DIR="$BUILD_DIR" TW_FUZZ_PREBUILT=1 ./scripts/run-fuzz.sh &&
  tw_phase tests run_tests &&
  tw_phase bench env ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} TW_BUILD_DIR="$BUILD_DIR" \
    TW_BENCH_PREBUILT=1 ./scripts/run-bench.sh --smoke || status=$?
tw_phase_summary
print_failures
exit $status
