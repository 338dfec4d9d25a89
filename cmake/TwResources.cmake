# tw_compile_resources(<target> <folder> <prefix>)
#   Compiles a resource folder (its *.xml files and those of its "en" and
#   "de" folders) with rescomp into C++ tables that register themselves, and
#   adds them to the target.  A resource error fails the build with
#   "file:line: message".
function(tw_compile_resources target folder prefix)
  file(GLOB_RECURSE scripts CONFIGURE_DEPENDS "${folder}/*.xml")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${prefix}Resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND rescomp --prefix ${prefix} --out ${output} ${folder}
    DEPENDS rescomp ${scripts}
    COMMENT "Compiling the resources of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
