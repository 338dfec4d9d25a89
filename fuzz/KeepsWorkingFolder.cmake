# Runs a fuzz target as libFuzzer's -jobs runs it, from a fresh folder, and
# fails unless the job's log is written into that folder: a target that
# changes its working folder while it sets up would have it written where it
# went (the data folder, say).
#   cmake -DTARGET=<fuzz target> -DFOLDER=<scratch folder> -P KeepsWorkingFolder.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/corpus")
execute_process(COMMAND "${TARGET}" -runs=1 -jobs=1 -workers=1 corpus
                WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${result})")
endif()
if(NOT EXISTS "${FOLDER}/fuzz-0.log")
  message(FATAL_ERROR "${TARGET} did not write its job log into its working folder ${FOLDER}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
