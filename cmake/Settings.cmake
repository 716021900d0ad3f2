# Build settings. Everything that shapes the launcher is fixed here, when the
# executable is built; nothing is read from a file or the environment at run time.

set(CORVANE_PRODUCT_NAME "Corvane")
set(CORVANE_IDENTIFIER "com.corvane.app")
set(CORVANE_SCHEME "corvane")

option(CORVANE_RELEASE "Release build: https service only, no development switches" OFF)

# The demo service's loopback origin is the development default.
set(CORVANE_SERVICE_BASE_URL "http://127.0.0.1:8787" CACHE STRING
    "Origin of the service (scheme and host, no trailing slash)")
# The page is built against the same origin: Vite reads this file (envDir in
# ui/vite.config.ts); a VITE_SERVICE_BASE_URL in the environment overrides it.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/page/.env" CONTENT
     "# Written by CMake from the build settings (cmake/Settings.cmake).\nVITE_SERVICE_BASE_URL=@CORVANE_SERVICE_BASE_URL@\n"
     @ONLY)

# Public half of the key that signs launcher updates (Base64 of a minisign
# public-key file, 152 characters). The default is the demo service's key.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../service/keys/update.pub.b64" _demo_pubkey)
string(STRIP "${_demo_pubkey}" _demo_pubkey)
set(CORVANE_UPDATE_PUBKEY "${_demo_pubkey}" CACHE STRING "Base64 minisign public key for updates")

# Transfer bounds (app downloads, update check, update download): a transfer
# ends with an error when no byte arrives for the stall time, and a connection
# attempt after the connect time. The update file may not exceed its size cap.
set(CORVANE_TRANSFER_STALL_SECONDS 60 CACHE STRING "Seconds without a received byte before a transfer fails")
set(CORVANE_CONNECT_TIMEOUT_SECONDS 30 CACHE STRING "Seconds a connection attempt may take")
set(CORVANE_UPDATE_MAX_BYTES 1073741824 CACHE STRING "Largest launcher update file, in bytes")
set(CORVANE_UPDATE_MANIFEST_MAX_BYTES 1048576 CACHE STRING "Largest update manifest, in bytes")

option(CORVANE_DEV_ALLOW_HTTP_UPDATER "Development only: allow plain-http updater endpoints" ON)
set(CORVANE_TEST_CA_FILE "" CACHE FILEPATH
    "Test builds only: an extra certificate authority the HTTP client trusts")
option(CORVANE_ALLOW_AUTOMATION "Test builds only: accept a WebDriver session" ON)

if(CORVANE_RELEASE)
  if(NOT CORVANE_SERVICE_BASE_URL MATCHES "^https://[^/]+$")
    message(FATAL_ERROR "A release build needs an https origin for CORVANE_SERVICE_BASE_URL, got '${CORVANE_SERVICE_BASE_URL}'")
  endif()
  set(CORVANE_DEV_ALLOW_HTTP_UPDATER OFF CACHE BOOL "" FORCE)
  set(CORVANE_TEST_CA_FILE "" CACHE FILEPATH "" FORCE)
  set(CORVANE_ALLOW_AUTOMATION OFF CACHE BOOL "" FORCE)
endif()
# What ships must not depend on where the checkout or the build folder lies,
# nor tell users where it was built: the debug information and any source
# path the compiler keeps then name sources relative to the checkout. A
# release packages a Windows build, and so do the tests of the release; a
# Linux build keeps absolute paths for its debugger.
if(CORVANE_RELEASE OR WIN32)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()

string(LENGTH "${CORVANE_UPDATE_PUBKEY}" _pubkey_len)
if(NOT _pubkey_len EQUAL 152)
  message(FATAL_ERROR "CORVANE_UPDATE_PUBKEY must be 152 Base64 characters, got ${_pubkey_len}")
endif()
if(CORVANE_SERVICE_BASE_URL MATCHES "/$")
  message(FATAL_ERROR "CORVANE_SERVICE_BASE_URL must not end in '/'")
endif()
