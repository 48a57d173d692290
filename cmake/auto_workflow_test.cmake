# The auto-digitize dialog in the real window: a drawn four-colour logo is
# dropped, previewed and handed over, undone, redone and saved. The saved
# document must hold the digitized objects on at least four threads.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

execute_process(COMMAND ${CASES} ${OUT}/cases RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/cases/logo.png)
  message(FATAL_ERROR "the logo could not be drawn")
endif()
run(auto-digitize 0 VELMORA_AUTO_ART=${OUT}/cases/logo.png)

file(READ ${OUT}/auto.vlm doc)
string(JSON objects LENGTH "${doc}" design objects)
string(JSON threads LENGTH "${doc}" design threads)
if(objects LESS 4 OR threads LESS 4)
  message(FATAL_ERROR "saved ${objects} objects on ${threads} threads")
endif()

# The colour list and the part card: the logo kept to three colours with its
# red left out, saved; then its largest part left unsewn, saved again. Both
# designs hold at most three threads and no red one, and leaving the part out
# must cost stitches.
run(auto-colours-parts 0 VELMORA_AUTO_ART=${OUT}/cases/logo.png)

# threads_checked(file): fails unless the design holds 1 to 3 threads, none red.
function(threads_checked file)
  file(READ ${file} doc)
  string(JSON count LENGTH "${doc}" design threads)
  if(count LESS 1 OR count GREATER 3)
    message(FATAL_ERROR "${file} holds ${count} threads, not 1 to 3")
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${doc}" design threads ${i} name)
    string(JSON r GET "${doc}" design threads ${i} rgb 0)
    string(JSON g GET "${doc}" design threads ${i} rgb 1)
    string(JSON b GET "${doc}" design threads ${i} rgb 2)
    # Red: the red channel well above both others.
    if(r GREATER 150 AND g LESS 90 AND b LESS 90)
      message(FATAL_ERROR "${file} still sews the left-out red as ${name} (${r}, ${g}, ${b})")
    endif()
  endforeach()
endfunction()
threads_checked(${OUT}/left-out.vlm)
threads_checked(${OUT}/part-left-out.vlm)

# stitches(vlm var): the stitch count of the design exported to a machine file.
function(stitches vlm var)
  execute_process(COMMAND ${VELMORA} export ${vlm} ${vlm}.dst RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${vlm} could not be exported")
  endif()
  execute_process(COMMAND ${VELMORA} convert ${vlm}.dst ${vlm}.again.dst OUTPUT_VARIABLE said RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT said MATCHES "^([0-9]+) stitches")
    message(FATAL_ERROR "convert said: ${said}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
stitches(${OUT}/left-out.vlm whole)
stitches(${OUT}/part-left-out.vlm less)
if(NOT less LESS whole)
  message(FATAL_ERROR "with its largest part left out the design holds ${less} stitches, without ${whole}")
endif()

# Controls only a hand reached before: the part card's dropdown and the thread
# picker's search field, driven by a script.
run(auto-reach 0 VELMORA_AUTO_ART=${OUT}/cases/logo.png)
