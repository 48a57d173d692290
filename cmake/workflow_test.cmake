# Runs the program's window in a virtual display with each workflow script of
# SCRIPTS and checks its exit status, report and screenshots. OUT keeps the
# reports and PNG files for a person to look at.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

function(expect_in file text)
  file(READ ${file} body)
  string(FIND "${body}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} lacks \"${text}\":\n${body}")
  endif()
endfunction()

run(passing 0)
expect_in(${OUT}/passing.log "\nPASSED after ")
expect_in(${OUT}/passing.log "ok     17  expect file \${VELMORA_WORKFLOW_OUT}/window.png  (")
if(NOT EXISTS ${OUT}/window.png)
  message(FATAL_ERROR "the screenshot step wrote nothing")
endif()

run(failing 1)
expect_in(${OUT}/failing.log "\nFAILED at line 4 after ")
expect_in(${OUT}/failing.log "FAIL    4  expect shown \"Export design\"\n      \"Export design\" isn't on screen\n\nControls on screen:\n  ")
expect_in(${OUT}/failing.log "Button \"Skip\"")
if(NOT EXISTS ${OUT}/failing.log.fail.png)
  message(FATAL_ERROR "the failure left no screenshot")
endif()

run(broken 2)
string(FIND "${err}" "${SCRIPTS}/broken.txt: line 2: click: missing argument" at)
if(at EQUAL -1)
  message(FATAL_ERROR "broken: the error stream says: ${err}")
endif()
if(EXISTS ${OUT}/broken.log)
  message(FATAL_ERROR "an unparseable script wrote a report")
endif()

run(missing 2)
string(FIND "${err}" "${SCRIPTS}/missing.txt: No such file or directory" at)
if(at EQUAL -1)
  message(FATAL_ERROR "missing: the error stream says: ${err}")
endif()

run(quit 0)
expect_in(${OUT}/quit.log "\nPASSED after ")
expect_in(${OUT}/quit.log "ok         the app quit, as expected\n")

run(menus 0)
expect_in(${OUT}/menus.log "\nPASSED after ")
expect_in(${OUT}/menus.log "ok     11  expect shown \"Export for machine…\"")
expect_in(${OUT}/menus-data/library.json "\"appearance\": \"Dark\"")
foreach(shot view-menu-light view-menu-dark)
  if(NOT EXISTS ${OUT}/${shot}.png)
    message(FATAL_ERROR "the menus script wrote no ${shot}.png")
  endif()
endforeach()
