# The properties panel in the real window: a workflow script draws a fill, sets
# its row spacing, adds an underlay layer, saves and exports. The saved document
# must hold the spacing and the added layer after the default ones, and the
# machine file fewer stitches than the same design exported at the default
# spacing.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

run(props-spacing 0)

file(READ ${OUT}/props.vlm doc)
string(JSON spacing GET "${doc}" design objects 0 params spacing)
string(JSON layers LENGTH "${doc}" design objects 0 params underlay)
# A new tatami fill has two underlay layers, an edge run then a fill; the
# script's "Add" puts a third, a fill, after them.
set(want_layers 3)
if(NOT spacing EQUAL 0.8 OR NOT layers EQUAL want_layers)
  message(FATAL_ERROR "saved spacing ${spacing}, ${layers} underlay layers, not ${want_layers}")
endif()
string(JSON added GET "${doc}" design objects 0 params underlay 2 kind)
if(NOT added STREQUAL "Fill")
  message(FATAL_ERROR "the added underlay layer is ${added}, not Fill")
endif()

# The same design at the default spacing, exported by the command line.
string(JSON dense SET "${doc}" design objects 0 params spacing 0.45)
file(WRITE ${OUT}/dense.vlm "${dense}")
execute_process(COMMAND ${VELMORA} export ${OUT}/dense.vlm ${OUT}/dense.dst RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the dense design could not be exported")
endif()

# stitches(dst var): the stitch count the command line reports for a machine file.
function(stitches dst var)
  execute_process(COMMAND ${VELMORA} convert ${dst} ${dst}.again.dst OUTPUT_VARIABLE said RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT said MATCHES "^([0-9]+) stitches")
    message(FATAL_ERROR "convert said: ${said}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
stitches(${OUT}/props.dst light)
stitches(${OUT}/dense.dst dense)
if(NOT light LESS dense)
  message(FATAL_ERROR "the file at 0.8 mm holds ${light} stitches, at 0.45 mm ${dense}")
endif()
