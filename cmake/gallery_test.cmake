# Runs the widget gallery in a virtual display and checks its screenshots.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" ${GALLERY} --out ${OUT}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gallery failed with ${rc}")
endif()
foreach(page basic editors)
  foreach(theme light dark)
    if(NOT EXISTS ${OUT}/${page}-${theme}.png)
      message(FATAL_ERROR "missing screenshot ${page}-${theme}.png")
    endif()
  endforeach()
endforeach()
