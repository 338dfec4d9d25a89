#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang in their own build
# folder and runs each briefly from a small seed corpus.  A crash, a sanitizer
# report, a leak or an input that hangs for a minute fails the run; the run
# itself is bounded by time, not by a count of inputs, so it never depends on
# the machine's speed.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${TW_FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${TW_FUZZ_SECONDS:-5}
JOBS=${TW_FUZZ_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTW_BUILD_FUZZ=ON -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF >/dev/null

targets=()
for src in fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets"
  exit 0
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for target in "${targets[@]}"; do
  binary="$BUILD_DIR/fuzz/$target"
  corpus="$BUILD_DIR/fuzz-corpus/$target"
  artifacts="$BUILD_DIR/fuzz-artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  # Targets that know TW_FUZZ_WRITE_SEEDS write their seeds and end; -runs=0
  # ends the others at once.
  TW_FUZZ_WRITE_SEEDS="$(cd "$corpus" && pwd)" "$binary" -runs=0 "$corpus" >/dev/null 2>&1 || true
  echo "== $target ($(ls "$corpus" | wc -l) corpus files, ${FUZZ_SECONDS}s)"
  if ! "$binary" -max_total_time="$FUZZ_SECONDS" -timeout=60 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts" -print_final_stats=0 "$corpus" >"$BUILD_DIR/fuzz-$target.log" 2>&1; then
    echo "run-fuzz: $target failed; the reproducer is in $artifacts" >&2
    tail -n 60 "$BUILD_DIR/fuzz-$target.log" >&2
    status=1
  else
    grep -E '^(#[0-9]+\s+DONE|Done [0-9]+ runs)' "$BUILD_DIR/fuzz-$target.log" | tail -n 1 || true
  fi
done
exit $status
