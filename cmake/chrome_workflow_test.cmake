# The editor's bars in the real window: a two-colour design is stepped through
# by colour in the sew-out, the view zoomed, fitted and taken back, a fill
# drawn from the rail, undone and redone, then saved. The saved file must hold
# the three objects. Then the sew-out's read-out is shown beside the hoop's
# caption and the opened-file message at the smallest and a large window.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

# The first two fills of the fixtures, in two colours.
fixture_objects(fills-with-holes 2 doc)
set(vlm ${OUT}/colours.vlm)
file(WRITE ${vlm} "${doc}")

run(chrome-bars 0 VELMORA_CHROME_VLM=${vlm})

file(READ ${vlm} saved)
string(JSON count LENGTH "${saved}" design objects)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the saved design holds ${count} objects, not 3")
endif()
foreach(shot sewn-first.png)
  if(NOT EXISTS ${OUT}/${shot})
    message(FATAL_ERROR "no picture ${shot}")
  endif()
endforeach()

# The read-out, caption and message at the smallest and a large window; their
# rectangles are checked headless, the pictures are to look at.
file(WRITE ${OUT}/cards/colours.vlm "${doc}")
foreach(size 980x640 1600x1000)
  file(REMOVE_RECURSE ${OUT}/chrome-sewout-cards-data)
  run(chrome-sewout-cards 0 VELMORA_CHROME_VLM=${OUT}/cards/colours.vlm VELMORA_WINDOW=${size}
      VELMORA_CARDS_SHOT=sewout-${size}.png)
endforeach()
