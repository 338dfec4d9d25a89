# Sourced by the test and fuzz scripts.

# tw_configure_test_tree <dir>: the sanitized tree of the tests and the fuzz
# targets (the "test" preset: clang, ASan and UBSan, libFuzzer
# instrumentation, unity builds, precompiled headers, ccache when installed).
# The benchmarks are built there too: CI runs each for one short round to
# see that it still runs (their figures come from the Release tree).
tw_configure_test_tree() {
  cmake --preset test -DTW_BUILD_BENCH=ON -B "$1" >/dev/null
}
