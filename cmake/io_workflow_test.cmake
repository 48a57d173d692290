# Designs in and out of the real window, driven by workflow scripts in a
# virtual display: a dropped stitch file reports the counts the command line
# prints for it.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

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

# The export dialog: a family, a clamped joining setting, two exports and a close.
run(io-export 0 VELMORA_IO_VLM=${OUT}/fixtures/routed-logo.vlm VELMORA_IO_OUT=${OUT})
foreach(f logo.dst logo.worksheet.html again.dst)
  if(NOT EXISTS ${OUT}/${f})
    message(FATAL_ERROR "the export did not write ${f}")
  endif()
endforeach()

# Ctrl+P: the worksheet, opened by an opener that records what it was given.
set(bin ${OUT}/opener-bin)
file(MAKE_DIRECTORY ${bin})
file(WRITE ${bin}/xdg-open "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > ${OUT}/opened.txt\n")
file(CHMOD ${bin}/xdg-open PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
run(io-worksheet 0 PATH=${bin}:$ENV{PATH} VELMORA_IO_VLM=${OUT}/fixtures/routed-logo.vlm VELMORA_IO_OUT=${OUT})
set(waited 0)
while(NOT EXISTS ${OUT}/opened.txt AND waited LESS 50)
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  math(EXPR waited "${waited} + 1")
endwhile()
if(NOT EXISTS ${OUT}/opened.txt)
  message(FATAL_ERROR "the worksheet was never handed to the opener")
endif()
file(READ ${OUT}/opened.txt opened)
if(NOT opened STREQUAL "1\n${OUT}/sheet.worksheet.html\n")
  message(FATAL_ERROR "the opener was given: ${opened}")
endif()
