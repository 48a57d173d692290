# The sequence list in the real window: a workflow script reorders and renames
# the objects of a four-object sample and saves it; the saved file must hold
# the new order and name.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

execute_process(COMMAND ${VELMORA} fixtures ${OUT}/samples RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the samples were not written: ${rc}")
endif()
set(doc ${OUT}/patch.vlm)
file(COPY_FILE ${OUT}/samples/bordered-patch.vlm ${doc})
run(sequence-order 0 VELMORA_SEQ_FILE=${doc})

# The names in sewing order.
file(READ ${doc} saved)
string(JSON count LENGTH "${saved}" design objects)
set(names "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${saved}" design objects ${i} name)
  list(APPEND names "${name}")
endforeach()
set(want "Satin fill 4;Patch base;Moon;Patch border")
if(NOT names STREQUAL want)
  message(FATAL_ERROR "the saved order is \"${names}\", not \"${want}\"")
endif()
