# Compiler settings shared by every target.
# The game logic must compute the same results everywhere: no contraction of
# multiply-add, no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

set(TW_IS_CLANG FALSE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(TW_IS_CLANG TRUE)
endif()

# --- Sanitizers and fuzzing --------------------------------------------------
# The sanitized test build and the libFuzzer targets share one build tree:
# every object is compiled once with AddressSanitizer and
# UndefinedBehaviorSanitizer; the component libraries (and the programs built
# from them) also carry libFuzzer's coverage instrumentation, so the fuzz
# targets link against the very objects the tests use.  Only the fuzz targets
# themselves link libFuzzer's driver.
if(TW_BUILD_FUZZ AND NOT TW_IS_CLANG)
  message(FATAL_ERROR "TW_BUILD_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ "
                      "-DCMAKE_C_COMPILER=clang, or use the \"test\" preset)")
endif()
if(TW_SANITIZE OR TW_BUILD_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Compile options of code that fuzz targets link (see tw_target_setup()).
set(TW_FUZZ_INSTRUMENTATION "")
if(TW_BUILD_FUZZ)
  set(TW_FUZZ_INSTRUMENTATION -fsanitize=fuzzer-no-link)
endif()

# The tests' own code is compiled without optimisation in the sanitized tree:
# that halves the time to compile it, and the sanitizers check it just as
# much.  The code under test keeps the build type's optimisation.
set(TW_TEST_CODE_OPTIONS "")
if(TW_SANITIZE)
  set(TW_TEST_CODE_OPTIONS -O0)
endif()

# Shared components: each component is linked once, into its own library,
# and every test executable and fuzz target links only its own objects
# against them.  (Linking the components' objects into every executable
# costs the number of executables times the size of the engine.)  A shared
# library keeps every object file, so the static registrations all run, as
# with the object libraries of the Release build.
# Everything is compiled as -fPIC (not -fPIE for programs), so that every
# target can reuse the same precompiled headers.
if(TW_SHARED_COMPONENTS)
  add_compile_options(-fPIC)
  add_link_options(LINKER:--no-as-needed)
endif()

# --- Debug information -----------------------------------------------------
# Sanitizer reports and the crash handler need file and line only; full debug
# information would cost a good part of the sanitized build's compile and link
# time.
if(TW_SANITIZE OR TW_BUILD_FUZZ)
  if(TW_IS_CLANG)
    set(tw_line_tables -gline-tables-only)
  else()
    set(tw_line_tables -g1)
  endif()
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${tw_line_tables}\\2"
           CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${tw_line_tables}\\2"
           CMAKE_${lang}_FLAGS_DEBUG "${CMAKE_${lang}_FLAGS_DEBUG}")
  endforeach()
endif()

# --- Linker ------------------------------------------------------------------
# lld links the many test executables much faster than the default linker.
option(TW_USE_LLD "Link with lld when it is installed" ON)
if(TW_USE_LLD)
  find_program(TW_LLD_PROGRAM NAMES ld.lld)
  if(TW_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# --- ccache ------------------------------------------------------------------
# Used when installed, unless the caller chose a launcher.  The sloppiness
# lets ccache cache compiles that use the precompiled headers.
option(TW_USE_CCACHE "Compile through ccache when it is installed" ON)
if(TW_USE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(TW_CCACHE_PROGRAM NAMES ccache)
  if(TW_CCACHE_PROGRAM)
    set(tw_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                    ${TW_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${tw_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${tw_launcher})
  endif()
endif()
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(TW_CCACHE_IN_USE TRUE)
endif()

# --- Unity builds and precompiled headers --------------------------------------
# Every component library, test, fuzz target and benchmark is built in unity
# batches: file-local names (anonymous namespaces, statics) must therefore be
# unique within a component; prefix them with the file's concept.
option(TW_UNITY "Build targets in unity batches" ON)
set(TW_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")
if(TW_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TW_UNITY_BATCH_SIZE})
endif()
option(TW_PCH "Use precompiled headers" ON)
