# Starts the program's window in a virtual display with a fresh data folder,
# ends it from outside with SIGTERM and checks that it exited cleanly with the
# library written.
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" sh -c
          "VELMORA_DATA_DIR='${DATA}' '${VELMORA}' & p=$!; sleep 3; kill -TERM $p; wait $p"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window exited with ${rc}")
endif()
if(NOT EXISTS ${DATA}/library.json)
  message(FATAL_ERROR "library.json was not written at exit")
endif()
