# corvane_windows_resources(target): version information, icon group and
# manifest for the Windows executable, compiled by windres.
function(corvane_windows_resources target)
  set(CORVANE_ICON_FILE "${PROJECT_SOURCE_DIR}/icons/icon.ico")
  set(CORVANE_MANIFEST_FILE "${PROJECT_SOURCE_DIR}/packaging/windows/corvane.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/corvane.rc.in"
                 "${CMAKE_CURRENT_BINARY_DIR}/corvane.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/corvane.rc")
  # windres reads these files itself, so the build must be told about them.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/corvane.rc" PROPERTIES
                              OBJECT_DEPENDS "${CORVANE_ICON_FILE};${CORVANE_MANIFEST_FILE}")
endfunction()
