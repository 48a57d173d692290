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
