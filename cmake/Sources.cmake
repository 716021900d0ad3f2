# corvane_add_library(name): a static library of every .cpp in the current
# source folder and in its <platform>/ subfolder (linux/ or windows/), so
# platform code is chosen here, never by #ifdef in shared code. A platform's
# file is named for what it holds, like the shared header it implements.
function(corvane_add_library name)
  file(GLOB _sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${CORVANE_PLATFORM}/*.cpp")
  if(NOT _sources)
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_empty}" "")
    set(_sources "${_empty}")
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  corvane_warnings(${name})
endfunction()
