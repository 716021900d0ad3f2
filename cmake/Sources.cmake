# corvane_add_library(name [DIR dir]): a static library of every .cpp in the
# current source folder and in its <platform>/ subfolder. Files named
# *_linux.cpp or *_windows.cpp are only built for that platform, so platform
# code is chosen here, never by #ifdef in shared code.
function(corvane_add_library name)
  file(GLOB _all CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${CORVANE_PLATFORM}/*.cpp")
  set(_sources "")
  foreach(f IN LISTS _all)
    get_filename_component(_stem "${f}" NAME_WE)
    if(_stem MATCHES "_(linux|windows)$" AND NOT _stem MATCHES "_${CORVANE_PLATFORM}$")
      continue()
    endif()
    list(APPEND _sources "${f}")
  endforeach()
  if(NOT _sources)
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_empty}" "")
    set(_sources "${_empty}")
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  corvane_warnings(${name})
endfunction()
