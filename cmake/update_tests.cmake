# The updater in the real window: a check against a loopback feed server and a
# failed swap reported at start (tests/app/update_test.sh), with a helper that
# signs the served feed with a key made for the run.
add_executable(update_sign_feed ${CMAKE_SOURCE_DIR}/tests/update/tools/sign_feed.cpp)
target_link_libraries(update_sign_feed PRIVATE update)
target_include_directories(update_sign_feed PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(update_sign_feed PRIVATE ${VELMORA_WARNINGS})
find_program(XVFB_RUN xvfb-run)
find_program(PYTHON3 python3)
if(XVFB_RUN AND PYTHON3)
  add_test(NAME UpdaterInTheWindow
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1000x24" sh ${CMAKE_SOURCE_DIR}/tests/app/update_test.sh
            $<TARGET_FILE:velmora> $<TARGET_FILE:update_sign_feed> ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/update-runs)
  set_tests_properties(UpdaterInTheWindow PROPERTIES TIMEOUT 240)
endif()
