# The WebView2 SDK for the Windows shell: its headers (no import or static
# library: WebView2Loader.dll is loaded at run time) and the loader DLL that
# ships beside corvane.exe. scripts/windows/webview2-sdk fetches the package
# and scripts/build-windows passes its folder as CORVANE_WEBVIEW2_SDK.
set(CORVANE_WEBVIEW2_SDK "" CACHE PATH "Folder of the Microsoft.Web.WebView2 package (holding build/native)")
set(_wv2_include "${CORVANE_WEBVIEW2_SDK}/build/native/include")
if(NOT EXISTS "${_wv2_include}/WebView2.h")
  message(FATAL_ERROR "WebView2 SDK not found in '${CORVANE_WEBVIEW2_SDK}': run scripts/build-windows, "
                      "or set CORVANE_WEBVIEW2_SDK to the folder scripts/windows/webview2-sdk prints")
endif()

# The runtime version the SDK was released for, from its own header: the
# environment asks for at least that.
file(STRINGS "${_wv2_include}/WebView2EnvironmentOptions.h" _wv2_target
     REGEX "define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
string(REGEX REPLACE ".*L\"([0-9.]+)\".*" "\\1" _wv2_target "${_wv2_target}")
if(NOT _wv2_target)
  message(FATAL_ERROR "WebView2 SDK: no CORE_WEBVIEW_TARGET_PRODUCT_VERSION in WebView2EnvironmentOptions.h")
endif()

add_library(corvane_webview2 INTERFACE)
target_include_directories(corvane_webview2 SYSTEM INTERFACE "${_wv2_include}"
                           "${PROJECT_SOURCE_DIR}/src/shell/windows/webview2_compat")
target_compile_definitions(corvane_webview2 INTERFACE CORVANE_WEBVIEW2_TARGET_VERSION=L"${_wv2_target}")
target_link_libraries(corvane_webview2 INTERFACE ole32 shlwapi uuid)

# Puts WebView2Loader.dll beside the executable `target` builds.
function(corvane_copy_webview2_loader target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CORVANE_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll"
            "$<TARGET_FILE_DIR:${target}>")
endfunction()
