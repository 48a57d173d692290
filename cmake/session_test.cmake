# Starts the window in a virtual display with a document named on the command
# line (relative to the working folder), checks that session.json names it by
# its absolute path in front, and starts again with the same data folder to
# find it reopened. OUT keeps the reports and the screenshot.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/samples ${OUT}/data)
execute_process(COMMAND ${VELMORA} fixtures ${OUT}/samples RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the samples were not written: ${rc}")
endif()

# run(name args...): runs SCRIPTS/name.txt from the samples folder.
function(run name)
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" env VELMORA_DATA_DIR=${OUT}/data
            VELMORA_WORKFLOW=${SCRIPTS}/${name}.txt VELMORA_WORKFLOW_LOG=${OUT}/${name}.log
            VELMORA_WORKFLOW_OUT=${OUT} ${VELMORA} ${ARGN}
    WORKING_DIRECTORY ${OUT}/samples RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    file(READ ${OUT}/${name}.log log)
    message(FATAL_ERROR "${name}: exit status ${rc}\n${err}\n${log}")
  endif()
endfunction()

run(session-first routed-logo.vlm)
file(READ ${OUT}/data/session.json session)
set(want "{\n  \"files\": [\n    \"${OUT}/samples/routed-logo.vlm\"\n  ],\n  \"front\": 0\n}")
if(NOT session STREQUAL want)
  message(FATAL_ERROR "session.json holds:\n${session}\nnot:\n${want}")
endif()
run(session-second)
if(NOT EXISTS ${OUT}/session-reopened.png)
  message(FATAL_ERROR "the screenshot step wrote nothing")
endif()
