# A crashed window's work comes back: a crash-recovery copy left in the data
# folder is restored in a first window, which is then killed outright; the next
# start offers the restored work again (the killed run's lock is gone), brings
# it back, and a close from the window manager asks before dropping it. Run at
# two window widths for pictures of eight tabs. OUT keeps logs and screenshots.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/samples)
execute_process(COMMAND ${VELMORA} fixtures ${OUT}/samples RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the samples were not written: ${rc}")
endif()

function(copies data out)
  file(GLOB found RELATIVE ${data}/Recovery ${data}/Recovery/*.vlm)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(width 1600 1000)
  set(data ${OUT}/data-${width})
  file(MAKE_DIRECTORY ${data}/Recovery)
  file(COPY_FILE ${OUT}/samples/routed-logo.vlm ${data}/Recovery/1000000000000000-0001.vlm)
  # The first window is killed outright once its script has restored the copy.
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" sh -c
            "VELMORA_DATA_DIR='${data}' VELMORA_WINDOW=${width}x900 VELMORA_WORKFLOW='${SCRIPTS}/recovery-killed.txt' VELMORA_WORKFLOW_LOG='${OUT}/killed-${width}.log' VELMORA_WORKFLOW_OUT='${OUT}' '${VELMORA}' & p=$!; for i in $(seq 240); do [ -e '${data}/Recovery/1000000000000000-0001.vlm' ] || break; sleep 0.25; done; sleep 1; kill -9 $p; wait $p; exit 0"
    RESULT_VARIABLE rc TIMEOUT 120)
  copies(${data} left)
  list(LENGTH left n)
  if(NOT n EQUAL 1 OR left MATCHES "^1000000000000000-")
    message(FATAL_ERROR "after the kill the Recovery folder holds: ${left}")
  endif()
  file(GLOB locks ${data}/Recovery/*.lock)
  if(NOT locks)
    message(FATAL_ERROR "the killed run left no lock file behind")
  endif()
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" env VELMORA_DATA_DIR=${data} VELMORA_WINDOW=${width}x900
            VELMORA_STRIP=${width} VELMORA_WORKFLOW=${SCRIPTS}/recovery-back.txt
            VELMORA_WORKFLOW_LOG=${OUT}/back-${width}.log VELMORA_WORKFLOW_OUT=${OUT} ${VELMORA}
    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    file(READ ${OUT}/back-${width}.log log)
    message(FATAL_ERROR "recovery-back at ${width}: exit status ${rc}\n${err}\n${log}")
  endif()
  copies(${data} left)
  file(GLOB locks ${data}/Recovery/*.lock)
  if(left OR locks)
    message(FATAL_ERROR "after \"Don't save\" the Recovery folder holds: ${left} ${locks}")
  endif()
endforeach()

# Ended by SIGTERM (a logout), the window leaves a copy of its unsaved work
# through the exit hook and lets its lock go.
set(data ${OUT}/data-term)
file(MAKE_DIRECTORY ${data}/Recovery)
file(COPY_FILE ${OUT}/samples/routed-logo.vlm ${data}/Recovery/1000000000000000-0001.vlm)
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" sh -c
          "VELMORA_DATA_DIR='${data}' VELMORA_WORKFLOW='${SCRIPTS}/recovery-term.txt' VELMORA_WORKFLOW_LOG='${OUT}/term.log' VELMORA_WORKFLOW_OUT='${OUT}' '${VELMORA}' & p=$!; for i in $(seq 240); do [ -e '${data}/Recovery/1000000000000000-0001.vlm' ] || break; sleep 0.25; done; sleep 1; kill -TERM $p; wait $p; exit 0"
  RESULT_VARIABLE rc TIMEOUT 120)
copies(${data} left)
list(LENGTH left n)
file(GLOB locks ${data}/Recovery/*.lock)
if(NOT n EQUAL 1 OR left MATCHES "^1000000000000000-" OR locks)
  message(FATAL_ERROR "after SIGTERM the Recovery folder holds: ${left} ${locks}")
endif()
