# Screenshot mode in a virtual display: a sample design in both themes gives a
# picture of the whole window and exit status 0, the session file and the
# recovery copies are left as they were, and an unwritable path gives status 1.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/data/Recovery)
file(WRITE ${OUT}/data/session.json "{\"files\": []}\n")
file(WRITE ${OUT}/data/Recovery/kept.vlm "kept\n")
file(SHA256 ${OUT}/data/session.json session_before)
file(SHA256 ${OUT}/data/Recovery/kept.vlm recovery_before)

function(snapshot out theme expect)
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" env VELMORA_DATA_DIR=${OUT}/data VELMORA_WINDOW=1600x1000
            VELMORA_SNAPSHOT=${out} VELMORA_SAMPLE=routed-logo VELMORA_APPEARANCE=${theme} ${VELMORA}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL expect)
    message(FATAL_ERROR "the ${theme} snapshot to ${out} exited with ${rc}, not ${expect}: ${err}")
  endif()
endfunction()

foreach(theme light dark)
  snapshot(${OUT}/${theme}.png ${theme} 0)
  # The PNG header holds the width and height as big-endian words at byte 16.
  file(READ ${OUT}/${theme}.png size HEX OFFSET 16 LIMIT 8)
  if(NOT size STREQUAL "00000640000003e8")
    message(FATAL_ERROR "the ${theme} picture is not 1600 x 1000: ${size}")
  endif()
endforeach()
snapshot(${OUT}/no-such-folder/out.png light 1)

file(SHA256 ${OUT}/data/session.json session_after)
file(SHA256 ${OUT}/data/Recovery/kept.vlm recovery_after)
file(GLOB recovery LIST_DIRECTORIES true ${OUT}/data/Recovery/*)
list(LENGTH recovery recovery_count)
if(NOT session_before STREQUAL session_after OR NOT recovery_before STREQUAL recovery_after
   OR NOT recovery_count EQUAL 1)
  message(FATAL_ERROR "screenshot mode changed session.json or the Recovery folder")
endif()
