# velmora_lib(name DIRS dir... [DEPS target...] [TEST_DEPS target...] [EXCLUDE file...]
#             [ALONE_TESTS gtest-filter])
# TEST_DEPS: what the library's tests need beyond the library itself.
# ALONE_TESTS: tests that plan designs built to be costly; they run with no
# other test beside them, so the time each reports is its own.
# Collects the .cpp files of the given folders (not recursive) into one static
# library; a folder without sources yet gives an interface library.
set(VELMORA_LIBS "" CACHE INTERNAL "")
function(velmora_lib name)
  cmake_parse_arguments(V "" "ALONE_TESTS" "DIRS;DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS V_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex IN LISTS V_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${V_DEPS})
    target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${V_DEPS})
  endif()
  set(VELMORA_LIBS ${VELMORA_LIBS} ${name} CACHE INTERNAL "")
  set(VELMORA_DIRS_${name} ${V_DIRS} CACHE INTERNAL "")
  set(VELMORA_TEST_DEPS_${name} ${V_TEST_DEPS} CACHE INTERNAL "")
  set(VELMORA_ALONE_TESTS_${name} "${V_ALONE_TESTS}" CACHE INTERNAL "")
endfunction()

# One test executable per library, from tests/<folder>/*.cpp mirroring src/.
function(velmora_tests)
  foreach(name IN LISTS VELMORA_LIBS)
    set(sources "")
    foreach(dir IN LISTS VELMORA_DIRS_${name})
      string(REGEX REPLACE "^src/" "tests/" tdir ${dir})
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${tdir}/*.cpp)
      list(APPEND sources ${found})
    endforeach()
    if(sources)
      add_executable(test_${name} ${sources})
      target_link_libraries(test_${name} PRIVATE ${name} ${VELMORA_TEST_DEPS_${name}} GTest::gtest GTest::gtest_main GTest::gmock)
      target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_compile_options(test_${name} PRIVATE ${VELMORA_WARNINGS})
      # The executable's absolute path goes only into the files that run it, so
      # the other test objects stay the same in every checkout and ccache shares them.
      foreach(src IN LISTS sources)
        file(STRINGS ${src} uses_binary REGEX "VELMORA_BINARY" LIMIT_COUNT 1)
        if(uses_binary AND name STREQUAL "cli")
          set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS VELMORA_BINARY="$<TARGET_FILE:velmora>")
        endif()
      endforeach()
      if(name STREQUAL "cli")
        add_dependencies(test_${name} velmora)
      endif()
      # The environment is a list, and a list value does not pass through
      # gtest_discover_tests whole (each entry after the first would be read
      # as a property name): every discovered test gets its properties from
      # a script read after the discovered tests.
      set(environment "VELMORA_DATA_DIR=${CMAKE_BINARY_DIR}/test-data;VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};OMP_THREAD_LIMIT=1")
      set(alone_environment "${environment}")
      # The sanitizer build bounds the costly tests' memory by its own
      # resident-memory limit (the release build's tests lower their
      # address-space limit themselves).
      if(VELMORA_ASAN)
        list(APPEND alone_environment "ASAN_OPTIONS=detect_leaks=0:hard_rss_limit_mb=1536")
      endif()
      set(alone "${VELMORA_ALONE_TESTS_${name}}")
      if(alone)
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${alone}" TEST_LIST test_${name}_together)
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${alone}" TEST_LIST test_${name}_alone)
      else()
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_LIST test_${name}_together)
      endif()
      set(properties ${CMAKE_BINARY_DIR}/test_${name}_properties.cmake)
      file(CONFIGURE OUTPUT ${properties} @ONLY CONTENT [=[
foreach(test IN LISTS test_@name@_together)
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "@environment@")
endforeach()
foreach(test IN LISTS test_@name@_alone)
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "@alone_environment@" RUN_SERIAL TRUE)
endforeach()
]=])
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
    endif()
  endforeach()
endfunction()

# velmora_embed(target SYMBOL file): compiles the file's bytes into the target as
# `extern const unsigned char SYMBOL[]` and `extern const std::size_t SYMBOL_size`.
function(velmora_embed target symbol file)
  set(out ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${file} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${file}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
