# Embedding the page into the launcher. Everything about the page embedder
# lives in this file: how the tool is built (natively, also in a cross build)
# and how it is run.
#
# CORVANE_UI_DIST names the page's build output folder. Until the page has
# been built, a small placeholder page is embedded instead so the launcher
# still starts and shows something.

set(_corvane_root "${CMAKE_CURRENT_LIST_DIR}/..")
set(CORVANE_UI_DIST "${PROJECT_SOURCE_DIR}/ui/dist" CACHE PATH "The page's build output folder")
set(CORVANE_PLACEHOLDER_UI "${PROJECT_SOURCE_DIR}/packaging/placeholder-ui")

if(CMAKE_CROSSCOMPILING)
  # The tool must run on the build machine, so it is built as a separate
  # native project with the build machine's compiler. Its build runs every
  # time (a no-op when nothing changed), so that a change to the tool reaches
  # an existing build folder too.
  include(ExternalProject)
  set(CORVANE_HOST_CXX "c++" CACHE STRING "Native C++ compiler for build-time tools in a cross build")
  set(_tool_dir "${CMAKE_BINARY_DIR}/host-tools")
  set(CORVANE_EMBED_TOOL "${_tool_dir}/corvane_embed_assets")
  ExternalProject_Add(corvane_embed_assets_host
    SOURCE_DIR "${_corvane_root}/tools/embed_assets"
    BINARY_DIR "${_tool_dir}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CORVANE_HOST_CXX}
    CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH=
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS "${CORVANE_EMBED_TOOL}")
  set(CORVANE_EMBED_TOOL_TARGET corvane_embed_assets_host)
else()
  add_subdirectory("${_corvane_root}/tools/embed_assets" "${CMAKE_BINARY_DIR}/tools/embed_assets")
  set(CORVANE_EMBED_TOOL "$<TARGET_FILE:corvane_embed_assets>")
  set(CORVANE_EMBED_TOOL_TARGET corvane_embed_assets)
endif()

# corvane_embed_assets(target input_dir function): generates a source holding
# every file under input_dir and adds it to target; `function` is the name of
# the accessor the source defines.
function(corvane_embed_assets target input_dir function)
  file(GLOB_RECURSE _inputs CONFIGURE_DEPENDS "${input_dir}/*")
  string(MAKE_C_IDENTIFIER "${function}" _stem)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${_stem}_assets.cpp")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND ${CORVANE_EMBED_TOOL} "${input_dir}" "${_out}" "${function}"
    DEPENDS ${_inputs} ${CORVANE_EMBED_TOOL_TARGET} ${CORVANE_EMBED_TOOL}
    COMMENT "Embedding ${input_dir}"
    VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()

# The launcher's own page: the page build when there is one, else the placeholder.
function(corvane_embed_page target)
  if(IS_DIRECTORY "${CORVANE_UI_DIST}")
    set(_dir "${CORVANE_UI_DIST}")
  else()
    message(STATUS "No page build at ${CORVANE_UI_DIST}; embedding the placeholder page")
    set(_dir "${CORVANE_PLACEHOLDER_UI}")
  endif()
  corvane_embed_assets(${target} "${_dir}" "corvane::app::assets::embedded")
endfunction()
