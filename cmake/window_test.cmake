# Starts the program's window in a virtual display with a fresh data folder,
# ends it from outside with SIGTERM and checks that it exited cleanly with the
# library written. The signal is sent once the program catches it (its main
# thread blocks TERM, bit 0x4000 of SigBlk) and has run a while, however slow
# the start.
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA})
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" sh -c
          "VELMORA_DATA_DIR='${DATA}' '${VELMORA}' & p=$!; i=0;
           while [ $i -lt 1200 ]; do
             blk=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$p/status 2>/dev/null);
             [ -n \"$blk\" ] && [ $(( 0x$blk & 0x4000 )) -ne 0 ] && break;
             sleep 0.1; i=$((i + 1));
           done;
           sleep 3; kill -TERM $p; wait $p"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window exited with ${rc}")
endif()
if(NOT EXISTS ${DATA}/library.json)
  message(FATAL_ERROR "library.json was not written at exit")
endif()
