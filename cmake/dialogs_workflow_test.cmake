# The question, threads and library dialogs in the real window, driven by
# workflow scripts in a virtual display: a quit with two edited tabs, the
# removal of a thread in use, and a chart CSV dropped on the window.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

fixture_path(routed-logo logo)

# The first tab is saved to its file, the second is thrown away.
set(quit_logo ${OUT}/quit-logo.vlm)
file(COPY_FILE ${logo} ${quit_logo})
file(READ ${quit_logo} before)
run(dialogs-quit 0 VELMORA_DLG_LOGO=${quit_logo})
file(READ ${quit_logo} after)
if(after STREQUAL before)
  message(FATAL_ERROR "the first tab was not saved on quitting")
endif()

# routed-logo: its threads, its objects and how many of them sew thread 1.
file(READ ${logo} doc)
string(JSON objects LENGTH "${doc}" design objects)
string(JSON threads LENGTH "${doc}" design threads)
set(uses 0)
math(EXPR last "${objects} - 1")
foreach(i RANGE ${last})
  string(JSON colour GET "${doc}" design objects ${i} color)
  if(colour EQUAL 0)
    math(EXPR uses "${uses} + 1")
  endif()
endforeach()
set(removal_logo ${OUT}/removal/quit-logo.vlm)
file(MAKE_DIRECTORY ${OUT}/removal)
file(COPY_FILE ${logo} ${removal_logo})
run(dialogs-thread-removal 0 VELMORA_DLG_LOGO=${removal_logo} VELMORA_DLG_THREADS=${threads}
    VELMORA_DLG_USES=${uses} VELMORA_DLG_OBJECTS=${objects})

# A chart dropped on the window is added under its file's name and saved.
set(csv ${OUT}/spools.csv)
file(WRITE ${csv} "code,name,hex\n1001,Snow,#ffffff\n1002,Coal,#1a1a1a\n1003,Poppy,#d02020\n")
run(dialogs-csv-drop 0 VELMORA_DLG_CSV=${csv})
file(READ ${OUT}/dialogs-csv-drop-data/library.json library)
if(NOT library MATCHES "Poppy")
  message(FATAL_ERROR "the added chart is not in the saved library")
endif()

# The wizard on a fresh data folder saves the setup and the units chosen.
run(dialogs-setup 0)
file(READ ${OUT}/dialogs-setup-data/library.json setup)
if(NOT setup MATCHES "\"setup_done\": *true" OR NOT setup MATCHES "\"Inches\"")
  message(FATAL_ERROR "the wizard did not save the setup: ${setup}")
endif()

# A patch added from the dialog and taken away by one undo.
run(dialogs-patch 0)

# A dropped SVG imported at a width.
set(svg ${OUT}/two-boxes.svg)
file(WRITE ${svg} "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\">\n<rect x=\"0\" y=\"0\" width=\"40\" height=\"50\" fill=\"#c03030\"/>\n<rect x=\"60\" y=\"0\" width=\"40\" height=\"50\" fill=\"#3050c0\"/>\n</svg>\n")
run(dialogs-svg 0 VELMORA_DLG_SVG=${svg})
