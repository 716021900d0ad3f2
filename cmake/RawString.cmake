# corvane_raw_string(out_var path marker): the text of `path` as a C++ raw
# string literal delimited by `marker`, for files built into the program or
# its tests as text. A change to the file makes CMake configure again; a text
# holding the literal's own end stops the configuration.
function(corvane_raw_string out_var path marker)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  file(READ "${path}" _text)
  string(FIND "${_text}" ")${marker}\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the raw string's end marker")
  endif()
  set(${out_var} "R\"${marker}(${_text})${marker}\"" PARENT_SCOPE)
endfunction()
