# The canvas in the real window: an object of a two-object design is dragged
# 10 mm, the move undone, dragged 5 mm and the design saved. The saved file
# must hold the 5 mm move alone.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

# The first two fills of the fixtures.
fixture_objects(fills-with-holes 2 doc)
set(vlm ${OUT}/two.vlm)
file(WRITE ${vlm} "${doc}")
string(JSON before GET "${doc}" design objects 1 shape Area rings 0 0 p x)

run(canvas-drag 0 VELMORA_CANVAS_VLM=${vlm})

file(READ ${vlm} saved)
string(JSON after GET "${saved}" design objects 1 shape Area rings 0 0 p x)
string(JSON still GET "${saved}" design objects 0 shape Area rings 0 0 p x)
string(JSON was GET "${doc}" design objects 0 shape Area rings 0 0 p x)
hundredths(${before} b)
hundredths(${after} a)
# The pointer moves in whole screen pixels: a quarter millimetre either way.
math(EXPR moved "${a} - ${b}")
if(moved LESS 475 OR moved GREATER 525)
  message(FATAL_ERROR "the dragged fill's first corner went from x ${before} to ${after}")
endif()
if(NOT still EQUAL was)
  message(FATAL_ERROR "the other fill moved from x ${was} to ${still}")
endif()
