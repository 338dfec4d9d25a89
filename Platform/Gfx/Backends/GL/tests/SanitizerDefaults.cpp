// Address-sanitizer defaults for the GL tests.  Most of their time goes to
// the driver compiling programs and state variants with LLVM, which
// allocates and frees a great deal.  Under the sanitizer's defaults every
// fresh block is filled with a marker byte and every freed block waits in a
// 256 MB quarantine, so each compile touches fresh pages: the goldens took
// two to three times as long on a cold shader cache.  A 16 MB quarantine
// still catches a use after a recent free, and the fill only made reads of
// uninitialised memory repeatable (the sanitizer never reported them).
// Leak checking stays on.  ASAN_OPTIONS set by the caller still win.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:quarantine_size_mb=16:detect_leaks=1";
}
