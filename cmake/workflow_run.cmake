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

# fixture_path(name var): the file of the fixture design `name` in var, the
# fixtures written once into OUT/fixtures by the command line.
function(fixture_path name var)
  set(path ${OUT}/fixtures/${name}.vlm)
  if(NOT EXISTS ${path})
    execute_process(COMMAND ${VELMORA} fixtures ${OUT}/fixtures RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the fixtures could not be written")
    endif()
  endif()
  set(${var} ${path} PARENT_SCOPE)
endfunction()

# fixture_objects(name count var): the fixture design `name` with only its
# first `count` objects, as document text in var.
function(fixture_objects name count var)
  fixture_path(${name} path)
  file(READ ${path} doc)
  string(JSON total LENGTH "${doc}" design objects)
  while(total GREATER count)
    math(EXPR total "${total} - 1")
    string(JSON doc REMOVE "${doc}" design objects ${total})
  endwhile()
  set(${var} "${doc}" PARENT_SCOPE)
endfunction()

# hundredths(x var): a decimal number as whole hundredths, cut toward zero.
function(hundredths x var)
  if(NOT x MATCHES "^(-?)([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "not a plain decimal: ${x}")
  endif()
  string(SUBSTRING "${CMAKE_MATCH_4}00" 0 2 cents)
  math(EXPR v "${CMAKE_MATCH_2} * 100 + ${cents}")
  set(${var} ${CMAKE_MATCH_1}${v} PARENT_SCOPE)
endfunction()
