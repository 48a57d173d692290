# Every shared library the program links is mapped and relocated at each start,
# which is most of the start-up of a short command. Libraries whose Debian
# development packages ship a static archive are linked from it instead, as
# velmora::<name> targets with the headers of the package's own target.
# Polyclipping ships no archive and stays shared.
function(velmora_static_dep name)
  cmake_parse_arguments(A "" "FROM" "ARCHIVES;LIBS" ${ARGN})
  set(paths)
  foreach(archive IN LISTS A_ARCHIVES)
    find_library(VELMORA_ARCHIVE_${archive} NAMES lib${archive}.a REQUIRED)
    list(APPEND paths "${VELMORA_ARCHIVE_${archive}}")
  endforeach()
  get_target_property(includes ${A_FROM} INTERFACE_INCLUDE_DIRECTORIES)
  add_library(velmora::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(velmora::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${paths};${A_LIBS}")
  if(includes)
    set_target_properties(velmora::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")
  endif()
endfunction()
