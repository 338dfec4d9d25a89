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
      file(RELATIVE_PATH rel "${dir}" "${group_dir}")
      if(rel STREQUAL "")
        set(test_name ${name}_tests)
      else()
        string(REPLACE "/" "_" rel_name "${rel}")
        set(test_name ${name}_${rel_name}_tests)
      endif()
      file(GLOB_RECURSE group_src CONFIGURE_DEPENDS "${group_dir}/tests/*.cpp")
      add_executable(${test_name} ${group_src})
      target_link_libraries(${test_name} PRIVATE ${name} ${ARG_TEST_DEPS}
        GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${test_name} PRIVATE
        TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      set_target_properties(${test_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
      gtest_discover_tests(${test_name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "TW_DATA_ROOT=${PROJECT_SOURCE_DIR}/Data")
    endforeach()
  endif()
endfunction()
