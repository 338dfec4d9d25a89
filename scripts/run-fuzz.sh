#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) in the sanitized test tree, which
# they share with the tests, and runs each briefly from a small seed corpus.
# A crash, a sanitizer report, a leak or an input that hangs for a minute
# fails the run; the run itself is bounded by time, not by a count of inputs,
# so it never depends on the machine's speed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/test-tree.sh

BUILD_DIR=${TW_FUZZ_BUILD_DIR:-${TW_TEST_BUILD_DIR:-build-test}}
FUZZ_SECONDS=${TW_FUZZ_SECONDS:-5}
JOBS=${TW_FUZZ_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

targets=()
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets"
  exit 0
fi
# The test script has built them already (TW_FUZZ_PREBUILT=1).
if [ "${TW_FUZZ_PREBUILT:-}" != 1 ]; then
  tw_configure_test_tree "$BUILD_DIR"
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"
fi

# Seeds from the sample data of the build (written with the targets).
export TW_DATA_ROOT=${TW_DATA_ROOT:-$(cd "$BUILD_DIR" && pwd)/Data}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target per core at a time: each still gets its full time on a core of
# its own, so the run finds as much as one after the other, in less time.
run_target() {
  local target=$1
  local binary="$BUILD_DIR/fuzz/$target"
  local corpus="$BUILD_DIR/fuzz-corpus/$target"
  local artifacts="$BUILD_DIR/fuzz-artifacts/$target/"
  local log="$BUILD_DIR/fuzz-$target.log"
  mkdir -p "$corpus" "$artifacts"
  # Absolute paths: a target may change its working folder while it sets up.
  corpus=$(cd "$corpus" && pwd)
  artifacts=$(cd "$artifacts" && pwd)/
  # Targets that know TW_FUZZ_WRITE_SEEDS write their seeds and end; -runs=0
  # ends the others at once.
  TW_FUZZ_WRITE_SEEDS="$corpus" "$binary" -runs=0 "$corpus" >/dev/null 2>&1 || true
  local files
  files=$(ls "$corpus" | wc -l)
  if ! "$binary" -max_total_time="$FUZZ_SECONDS" -timeout=60 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts" -print_final_stats=0 "$corpus" >"$log" 2>&1; then
    {
      echo "== $target ($files corpus files, ${FUZZ_SECONDS}s)"
      echo "run-fuzz: $target failed; the reproducer is in $artifacts"
      tail -n 60 "$log"
    } >&2
    return 1
  fi
  echo "== $target ($files corpus files, ${FUZZ_SECONDS}s) $(grep -E '^(#[0-9]+\s+DONE|Done [0-9]+ runs)' "$log" | tail -n 1)"
}

status=0
running=0
for target in "${targets[@]}"; do
  if [ $running -ge "$JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
