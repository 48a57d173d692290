# Heavy work keeps the window answering: a small document whose one motif fill
# covers a 10 m square takes seconds to plan, opened from outside and as a
# recovery copy; two hundred recovery copies open their dialog. A step that
# waited for the heavy plan would take as long as the plan; every step must
# answer within half of what the same plan takes here from the command line
# (and never needs to within 3 s), so a slow or busy machine slows both
# alike. OUT keeps the reports.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/samples)
execute_process(COMMAND ${VELMORA} fixtures ${OUT}/samples RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the samples were not written: ${rc}")
endif()
set(corners "{\"p\":{\"x\":-5000,\"y\":-5000},\"kind\":\"Corner\"},{\"p\":{\"x\":5000,\"y\":-5000},\"kind\":\"Corner\"},{\"p\":{\"x\":5000,\"y\":5000},\"kind\":\"Corner\"},{\"p\":{\"x\":-5000,\"y\":5000},\"kind\":\"Corner\"}")
file(WRITE ${OUT}/heavy.vlm
     "{\"format\":\"orvanta\",\"version\":3,\"app\":\"0.2.0\",\"design\":{\"name\":\"Heavy\",\"objects\":[{\"id\":1,"
     "\"name\":\"Square\",\"shape\":{\"Area\":{\"rings\":[[${corners}]]}},\"style\":\"Motif\","
     "\"params\":{\"spacing\":0.1,\"motif_scale\":1.0},\"color\":0}],\"threads\":[],"
     "\"hoop\":{\"name\":\"A\",\"width\":100,\"height\":100,\"shape\":\"Rect\"},\"backdrop\":null,"
     "\"fabric\":[233,230,223],\"info\":{},\"sewing\":{},\"next_id\":2}}\n")

# The heavy plan's own time on this machine, in whole seconds.
string(TIMESTAMP before "%s")
execute_process(COMMAND ${VELMORA} export ${OUT}/heavy.vlm ${OUT}/heavy.dst RESULT_VARIABLE rc OUTPUT_QUIET)
string(TIMESTAMP after "%s")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the heavy design was not exported: ${rc}")
endif()
math(EXPR limit_cs "(${after} - ${before}) * 50")
if(limit_cs LESS 300)
  set(limit_cs 300)
endif()

# run(name data): runs SCRIPTS/name.txt with the data folder; then checks the
# time of every step from the line that begins with `from` in the report.
function(run name data from)
  execute_process(
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" env VELMORA_DATA_DIR=${data}
            VELMORA_WORKFLOW=${SCRIPTS}/${name}.txt VELMORA_WORKFLOW_LOG=${OUT}/${name}.log
            VELMORA_WORKFLOW_OUT=${OUT} ${VELMORA}
    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  file(READ ${OUT}/${name}.log log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: exit status ${rc}\n${err}\n${log}")
  endif()
  string(FIND "${log}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: the report has no step ${from}\n${log}")
  endif()
  string(SUBSTRING "${log}" ${at} -1 timed)
  string(REGEX MATCHALL "\\[[0-9]+\\.[0-9][0-9] s\\]" times "${timed}")
  foreach(t IN LISTS times)
    string(REGEX REPLACE "^\\[([0-9]+)\\.([0-9][0-9]) s\\]$" "\\1\\2" cs "${t}")
    math(EXPR cs "${cs}")
    if(cs GREATER_EQUAL limit_cs)
      message(FATAL_ERROR "${name}: a step took ${t}, not under ${limit_cs} hundredths of a second\n${log}")
    endif()
  endforeach()
endfunction()

file(MAKE_DIRECTORY ${OUT}/open-data)
run(heavy-open ${OUT}/open-data "open-in-finder")

file(MAKE_DIRECTORY ${OUT}/recovered-data/Recovery)
file(COPY_FILE ${OUT}/heavy.vlm ${OUT}/recovered-data/Recovery/1000000000000000-0001.vlm)
run(heavy-recovered ${OUT}/recovered-data "wait \"Restore")

file(MAKE_DIRECTORY ${OUT}/many-data/Recovery)
foreach(i RANGE 1 200)
  string(LENGTH "${i}" digits)
  math(EXPR pad "4 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  file(COPY_FILE ${OUT}/samples/routed-logo.vlm ${OUT}/many-data/Recovery/1000000000000000-${zeros}${i}.vlm)
endforeach()
run(many-recovered ${OUT}/many-data "wait \"Restore")
