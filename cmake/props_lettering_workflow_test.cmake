# The lettering card in the real window: a workflow script selects the
# lettering of a sample by its row, sets a 5 mm cap height, takes the
# small-text settings, picks the entry point and saves. The saved file must
# hold the height, the small-text style and spacing, and the entry point.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

fixture_path(curved-satin-text fixture)
set(vlm ${OUT}/lettering.vlm)
file(COPY_FILE ${fixture} ${vlm})

run(props-lettering 0 VELMORA_LETTERING_VLM=${vlm})

file(READ ${vlm} doc)
string(JSON height GET "${doc}" design objects 0 shape Text height)
string(JSON style GET "${doc}" design objects 0 style)
string(JSON spacing GET "${doc}" design objects 0 params spacing)
string(JSON entry TYPE "${doc}" design objects 0 seq entry)
if(NOT height EQUAL 5 OR NOT style STREQUAL "SatinFill" OR NOT spacing EQUAL 0.42 OR NOT entry STREQUAL "OBJECT")
  message(FATAL_ERROR "saved height ${height}, style ${style}, spacing ${spacing}, entry ${entry}")
endif()
