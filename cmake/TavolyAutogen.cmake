# With globbed sources, CMake re-runs when a file is added, but the Qt code generator of an
# existing build folder may keep its old list of headers and skip moc for a new Q_OBJECT class
# ("undefined reference to vtable"). Forget the generator's stamp whenever the list changes.
function(tavoly_refresh_moc_on_new_files target sources)
  set(_list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(REPLACE ";" "\n" _list "${sources}")
  set(_old "")
  if(EXISTS "${_list_file}")
    file(READ "${_list_file}" _old)
  endif()
  if(NOT _old STREQUAL _list)
    file(WRITE "${_list_file}" "${_list}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()
