# The options bar in the real window: two satins drawn at their own widths and
# given one spacing together; the saved design keeps the widths and the spacing.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/workflow_run.cmake)

run(options-satins 0)
file(READ ${OUT}/satins.vlm saved)
string(JSON count LENGTH "${saved}" design objects)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the saved design holds ${count} objects, not 2")
endif()
# The numbers compare as floating-point values.
set(want_widths 5 2)
foreach(i 0 1)
  string(JSON width GET "${saved}" design objects ${i} params width)
  string(JSON spacing GET "${saved}" design objects ${i} params spacing)
  list(GET want_widths ${i} want)
  if(NOT width EQUAL want OR NOT spacing EQUAL 0.6)
    message(FATAL_ERROR "satin ${i}: width ${width} and spacing ${spacing}, not ${want} and 0.6")
  endif()
endforeach()
