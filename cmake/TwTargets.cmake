# tw_add_component(<name> <dir> [DEPS ...] [TEST_DEPS ...] [EXCLUDE <subdir>...])
#   Builds an object library from every .cpp below <dir> except those in
#   tests/ folders, and a GoogleTest executable from the .cpp files in each
#   tests/ folder.  EXCLUDE leaves out subfolders of <dir> (with their
#   tests), which another component builds.  Include paths are rooted at Main/ (and the repository
#   root for MapEditor/ and Platform/).
#
#   Components are object libraries so that every object file reaches the
#   programs: classes, member tables and script bindings register themselves
#   from static initialisers, which a static archive would drop when nothing
#   references their file.  Executables link a component's whole closure
#   with tw_link_components().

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
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all_src CONFIGURE_DEPENDS "${dir}/*.cpp")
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
  if(lib_src)
    add_library(${name} OBJECT ${lib_src})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope}
    ${PROJECT_SOURCE_DIR}/Main ${PROJECT_SOURCE_DIR})
  set(closure "")
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
    foreach(dep IN LISTS ARG_DEPS)
      get_property(is_component GLOBAL PROPERTY TW_COMPONENT_${dep})
      if(is_component)
        get_property(dep_closure GLOBAL PROPERTY TW_CLOSURE_${dep})
        list(APPEND closure ${dep} ${dep_closure})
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
      file(RELATIVE_PATH rel "${dir}" "${group_dir}")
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
      set_target_properties(${test_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
      gtest_discover_tests(${test_name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "TW_DATA_ROOT=${PROJECT_SOURCE_DIR}/Data")
    endforeach()
  endif()
endfunction()
