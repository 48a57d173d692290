# Designs in and out of the real window, driven by workflow scripts in a
# virtual display: a dropped stitch file, exports with their worksheet, the
# worksheet opened in the browser, and an export that cannot be written.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# run(name status [VAR=value …]): runs SCRIPTS/name.txt with a fresh data folder.
function(run name want)
  set(data ${OUT}/${name}-data)
  file(MAKE_DIRECTORY ${data})
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" env VELMORA_DATA_DIR=${data}
            VELMORA_WORKFLOW=${SCRIPTS}/${name}.txt VELMORA_WORKFLOW_LOG=${OUT}/${name}.log
            VELMORA_WORKFLOW_OUT=${OUT} ${ARGN} ${VELMORA}
    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL want)
    file(READ ${OUT}/${name}.log log)
    message(FATAL_ERROR "${name}: exit status ${rc}, not ${want}\n${err}\n${log}")
  endif()
endfunction()

# A two-colour stitch file, and the counts the command line prints for it.
set(dst ${OUT}/dropped.dst)
execute_process(COMMAND ${VELMORA} fixtures ${OUT}/fixtures RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fixtures could not be written")
endif()
execute_process(COMMAND ${VELMORA} export ${OUT}/fixtures/routed-logo.vlm ${dst} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "routed-logo could not be exported")
endif()
execute_process(COMMAND ${VELMORA} convert ${dst} ${OUT}/converted.dst OUTPUT_VARIABLE said RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT said MATCHES "^([0-9]+) stitches, ([0-9]+) colours")
  message(FATAL_ERROR "convert said: ${said}")
endif()
run(io-drop-dst 0 VELMORA_IO_DST=${dst} VELMORA_IO_STITCHES=${CMAKE_MATCH_1} VELMORA_IO_COLOURS=${CMAKE_MATCH_2})
