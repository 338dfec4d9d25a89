# Sourced by the test and fuzz scripts.

# tw_configure_test_tree <dir>: the sanitized tree of the tests and the fuzz
# targets (the "test" preset: clang, ASan and UBSan, libFuzzer
# instrumentation, unity builds, precompiled headers, ccache when installed).
tw_configure_test_tree() {
  cmake --preset test -B "$1" >/dev/null
}
