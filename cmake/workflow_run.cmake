# run(name status [VAR=value …]): runs SCRIPTS/name.txt in the program's window
# in a virtual display, with a fresh data folder and the extra environment
# given, and fails unless it ends with that exit status. Leaves the error
# stream in `err` for the caller.
function(run name want)
  set(data ${OUT}/${name}-data)
  file(MAKE_DIRECTORY ${data})
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" env VELMORA_DATA_DIR=${data}
            VELMORA_WORKFLOW=${SCRIPTS}/${name}.txt VELMORA_WORKFLOW_LOG=${OUT}/${name}.log
            VELMORA_WORKFLOW_OUT=${OUT} ${ARGN} ${VELMORA}
    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL want)
    set(log "")
    if(EXISTS ${OUT}/${name}.log)
      file(READ ${OUT}/${name}.log log)
    endif()
    message(FATAL_ERROR "${name}: exit status ${rc}, not ${want}\n${err}\n${log}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()
