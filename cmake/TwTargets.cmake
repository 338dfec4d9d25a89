# tw_add_component(<name> <dir> [DEPS ...])
#   Builds a static library from every .cpp below <dir> except those in
#   tests/ folders, and a GoogleTest executable from the .cpp files in those
#   tests/ folders (if any).  Include paths are rooted at Main/ (and the
#   repository root for MapEditor/ and Platform/).
function(tw_add_component name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_src CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(lib_src "")
  set(test_src "")
  foreach(f IN LISTS all_src)
    if(f MATCHES "/tests/")
      list(APPEND test_src "${f}")
    else()
      list(APPEND lib_src "${f}")
    endif()
  endforeach()
  add_library(${name} STATIC ${lib_src})
  target_include_directories(${name} PUBLIC
    ${PROJECT_SOURCE_DIR}/Main ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(TW_BUILD_TESTS AND test_src)
    add_executable(${name}_tests ${test_src})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS}
      GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "TW_DATA_ROOT=${PROJECT_SOURCE_DIR}/Data")
  endif()
endfunction()
