# tw_add_component(<name> <dir> [DEPS ...] [TEST_DEPS ...] [EXCLUDE <subdir>...]
#                  [DIRS <dir>...])
#   Builds an object library from every .cpp below <dir> except those in
#   tests/ folders, and a GoogleTest executable from the .cpp files in each
#   tests/ folder.  EXCLUDE leaves out subfolders of <dir> (with their
#   tests), which another component builds.  DIRS adds further folders whose
#   sources belong to the same component (their test executables are named
#   after the folder).  Include paths are rooted at
#   Main/ (and the repository root for MapEditor/ and Platform/).
#
#   Components are object libraries so that every object file reaches the
#   programs: classes, member tables and script bindings register themselves
#   from static initialisers, which a static archive would drop when nothing
#   references their file.  Executables link a component's whole closure
#   with tw_link_components().
#
# tw_add_program(<name> SOURCES ... COMPONENTS ...)
# tw_add_fuzz_target(<name> SOURCES ... [COMPONENTS ...] [LIBS ...])
# tw_add_benchmark(<name> SOURCES ... [COMPONENTS ...] [LIBS ...])
#   Programs, libFuzzer targets and Google Benchmark programs over the
#   components (GGlue's closure, which is the whole engine so far, unless
#   COMPONENTS says otherwise).
#
# Every target made by these functions gets the project's build settings
# through tw_target_setup(): unity batches, the shared precompiled headers
# and, in the fuzz-enabled test tree, libFuzzer's coverage instrumentation.

# The headers precompiled once per build tree and reused by every target.
# Only headers that most files include belong here: the standard library, the
# foundation's core, and GoogleTest for the tests.
set(TW_PCH_HEADERS
  <algorithm> <array> <atomic> <cerrno> <climits> <cmath> <cstdarg> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <ctime> <exception> <filesystem>
  <fstream> <functional> <iterator> <limits> <map> <memory> <mutex> <new>
  <set> <sstream> <string> <string_view> <unordered_map> <utility> <vector>
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Core/Object.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Core/ClassFactory.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Errors/Exception.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Strings/Str.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/IDManager/IDManager.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Reflection/MemberTable.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Serialization/Serializer.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Streams/MemoryStream.h"
  "${PROJECT_SOURCE_DIR}/Main/TwLib/FileSystem/FileSystemMgr.h")
set(TW_PCH_TEST_HEADERS ${TW_PCH_HEADERS} <gtest/gtest.h>
  "${PROJECT_SOURCE_DIR}/Main/TwLib/Testing/TestSupport.h")

# tw_add_pch_targets(): the two targets that own the precompiled headers, one
# for code that goes into programs (with the fuzz instrumentation when the
# tree has it) and one for tests.  Their compile settings match the targets
# that reuse them exactly, as reusing a precompiled header requires.
function(tw_add_pch_targets)
  if(NOT TW_PCH)
    return()
  endif()
  # Without time stamps in it, a precompiled header that ccache hands back
  # stays valid for a fresh checkout whose headers have new times.
  set(pch_options "")
  if(TW_IS_CLANG)
    set(pch_options "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  set(stub ${PROJECT_BINARY_DIR}/tw_pch_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Owns the precompiled headers of the build tree.\n")
  endif()
  add_library(tw_pch OBJECT ${stub})
  target_include_directories(tw_pch PRIVATE ${PROJECT_SOURCE_DIR}/Main ${PROJECT_SOURCE_DIR})
  target_compile_options(tw_pch PRIVATE ${TW_FUZZ_INSTRUMENTATION} ${pch_options})
  target_precompile_headers(tw_pch PRIVATE ${TW_PCH_HEADERS})
  set_target_properties(tw_pch PROPERTIES UNITY_BUILD OFF)
  if(TW_BUILD_TESTS)
    add_library(tw_pch_test OBJECT ${stub})
    target_include_directories(tw_pch_test PRIVATE ${PROJECT_SOURCE_DIR}/Main ${PROJECT_SOURCE_DIR})
    target_link_libraries(tw_pch_test PRIVATE GTest::gtest)
    target_compile_definitions(tw_pch_test PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_compile_options(tw_pch_test PRIVATE ${pch_options} ${TW_TEST_CODE_OPTIONS})
    target_precompile_headers(tw_pch_test PRIVATE ${TW_PCH_TEST_HEADERS})
    set_target_properties(tw_pch_test PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

# tw_target_setup(<target> [TEST])
#   The build settings every target of the project gets.  TEST marks a
#   GoogleTest executable; the others are code that fuzz targets may link.
function(tw_target_setup target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  if(ARG_TEST)
    set(donor tw_pch_test)
    target_compile_options(${target} PRIVATE ${TW_TEST_CODE_OPTIONS})
  else()
    set(donor tw_pch)
    target_compile_options(${target} PRIVATE ${TW_FUZZ_INSTRUMENTATION})
  endif()
  if(TW_PCH)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()

# tw_link_components(<target> <component>...)
function(tw_link_components target)
  set(closure "")
  foreach(component IN LISTS ARGN)
    get_property(deps GLOBAL PROPERTY TW_CLOSURE_${component})
    list(APPEND closure ${component} ${deps})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  target_link_libraries(${target} PRIVATE ${closure})
endfunction()

function(tw_add_component name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;EXCLUDE;DIRS" ${ARGN})
  file(GLOB_RECURSE all_src CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(extra IN LISTS ARG_DIRS)
    file(GLOB_RECURSE extra_src CONFIGURE_DEPENDS "${extra}/*.cpp")
    list(APPEND all_src ${extra_src})
  endforeach()
  set(lib_src "")
  set(test_src "")
  foreach(f IN LISTS all_src)
    set(excluded FALSE)
    foreach(sub IN LISTS ARG_EXCLUDE)
      string(FIND "${f}" "${dir}/${sub}/" at)
      if(at EQUAL 0)
        set(excluded TRUE)
      endif()
    endforeach()
    if(excluded)
      continue()
    endif()
    if(f MATCHES "/tests/")
      list(APPEND test_src "${f}")
    else()
      list(APPEND lib_src "${f}")
    endif()
  endforeach()
  # A component without sources yet is an interface target, so that its
  # users can already name it.
  # Test support that links GoogleTest stays an object library: a shared
  # copy of GoogleTest beside the one in each test program would be two.
  set(links_gtest FALSE)
  if(ARG_DEPS MATCHES "GTest::")
    set(links_gtest TRUE)
  endif()
  if(lib_src AND TW_SHARED_COMPONENTS AND NOT links_gtest)
    add_library(${name} SHARED ${lib_src})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
    set(scope PUBLIC)
  elseif(lib_src)
    add_library(${name} OBJECT ${lib_src})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope}
    ${PROJECT_SOURCE_DIR}/Main ${PROJECT_SOURCE_DIR})
  tw_target_setup(${name})
  # A closure is taken when the component is made, so a component must come
  # after every component it depends on; one named before it exists would be
  # left out of its users' links.
  get_property(named_early GLOBAL PROPERTY TW_NAMED_BEFORE_DEFINED)
  if(name IN_LIST named_early)
    message(FATAL_ERROR "component ${name} is made after a component that depends on it")
  endif()
  set(closure "")
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
    foreach(dep IN LISTS ARG_DEPS)
      get_property(is_component GLOBAL PROPERTY TW_COMPONENT_${dep})
      if(is_component)
        get_property(dep_closure GLOBAL PROPERTY TW_CLOSURE_${dep})
        list(APPEND closure ${dep} ${dep_closure})
      elseif(NOT TARGET ${dep})
        set_property(GLOBAL APPEND PROPERTY TW_NAMED_BEFORE_DEFINED ${dep})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES closure)
  endif()
  set_property(GLOBAL PROPERTY TW_COMPONENT_${name} TRUE)
  set_property(GLOBAL PROPERTY TW_CLOSURE_${name} "${closure}")
  # One test executable per folder that has a tests/ subfolder, so that the
  # concerns of a large component build and run independently.
  if(TW_BUILD_TESTS AND test_src)
    set(groups "")
    foreach(f IN LISTS test_src)
      string(REGEX REPLACE "/tests/.*$" "" group_dir "${f}")
      list(APPEND groups "${group_dir}")
    endforeach()
    list(REMOVE_DUPLICATES groups)
    foreach(group_dir IN LISTS groups)
      set(base "${dir}")
      foreach(extra IN LISTS ARG_DIRS)
        string(FIND "${group_dir}/" "${extra}/" at)
        if(at EQUAL 0)
          get_filename_component(extra_parent "${extra}" DIRECTORY)
          set(base "${extra_parent}")
        endif()
      endforeach()
      file(RELATIVE_PATH rel "${base}" "${group_dir}")
      if(rel STREQUAL "")
        set(test_name ${name}_tests)
      else()
        string(REPLACE "/" "_" rel_name "${rel}")
        set(test_name ${name}_${rel_name}_tests)
      endif()
      file(GLOB_RECURSE group_src CONFIGURE_DEPENDS "${group_dir}/tests/*.cpp")
      add_executable(${test_name} ${group_src})
      tw_link_components(${test_name} ${name} ${ARG_TEST_DEPS})
      target_link_libraries(${test_name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${test_name} PRIVATE
        TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      tw_target_setup(${test_name} TEST)
      set_target_properties(${test_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
      # Tests read the sample data of the build (tools/assetgen).
      add_dependencies(${test_name} data)
      # By default ctest runs each test executable once, so every process
      # start (and the leak check at its end) is paid per executable, not per
      # test case; run single cases with --gtest_filter.
      if(TW_TEST_PER_CASE)
        gtest_discover_tests(${test_name} DISCOVERY_MODE PRE_TEST
          PROPERTIES ENVIRONMENT "TW_DATA_ROOT=${PROJECT_BINARY_DIR}/Data")
      else()
        add_test(NAME ${test_name} COMMAND ${test_name})
        set_tests_properties(${test_name} PROPERTIES
          ENVIRONMENT "TW_DATA_ROOT=${PROJECT_BINARY_DIR}/Data")
      endif()
    endforeach()
  endif()
endfunction()

# Shared body of the program helpers below.
function(tw_add_linked_executable name output_dir)
  cmake_parse_arguments(ARG "" "" "SOURCES;COMPONENTS;LIBS" ${ARGN})
  if(NOT ARG_COMPONENTS)
    set(ARG_COMPONENTS GGlue)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  tw_link_components(${name} ${ARG_COMPONENTS})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  target_compile_definitions(${name} PRIVATE TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tw_target_setup(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${output_dir})
endfunction()

function(tw_add_program name)
  tw_add_linked_executable(${name} bin ${ARGN})
endfunction()

function(tw_add_fuzz_target name)
  tw_add_linked_executable(${name} fuzz ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

function(tw_add_benchmark name)
  tw_add_linked_executable(${name} bench ${ARGN})
  # bench/Main: the main that fails when a benchmark reports an error.
  target_link_libraries(${name} PRIVATE benchmark::benchmark tw_bench_main)
endfunction()
