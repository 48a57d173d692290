# The sequence list in the real window: a four-object design in two colour
# blocks has a row dragged, a block moved later, an object renamed from its
# row, the density map shown and the design saved. The saved file must hold
# the new order and the new name. Then a design partly outside its hoop is
# shown so by the status bar, the Checks tab and the checks alike.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

# Four fills of the fixtures, in two colour blocks of two objects each.
fixture_objects(fills-with-holes 4 doc)
string(JSON doc SET "${doc}" design objects 0 color 2)
string(JSON doc SET "${doc}" design objects 1 color 2)
string(JSON doc SET "${doc}" design objects 2 color 1)
string(JSON doc SET "${doc}" design objects 3 color 1)
set(vlm ${OUT}/four.vlm)
file(WRITE ${vlm} "${doc}")

run(sequence-rows 0 VELMORA_SEQ_VLM=${vlm})

# names(var): the object names of the saved file, in sewing order.
file(READ ${vlm} saved)
string(JSON count LENGTH "${saved}" design objects)
set(names "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${saved}" design objects ${i} name)
  list(APPEND names "${name}")
endforeach()
set(want "Moon;Stipple 4;Tatami fill 2;Tatami fill 1")
if(NOT names STREQUAL want)
  message(FATAL_ERROR "saved order: ${names}, not ${want}")
endif()

# The whole fixture (107 × 142 mm, reaching 80 mm below the centre) in a
# 120 × 150 mm hoop: it fits by size, but not where it lies.
fixture_path(fills-with-holes path)
file(READ ${path} doc)
string(JSON doc SET "${doc}" design hoop "{\"name\": \"Test\", \"width\": 120, \"height\": 150, \"shape\": \"Rect\"}")
set(placed ${OUT}/placed.vlm)
file(WRITE ${placed} "${doc}")
run(checks-hoop-placement 0 VELMORA_PLACED_VLM=${placed})
