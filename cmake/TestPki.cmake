# A throw-away certificate authority for host tests that talk HTTPS to a
# loopback server: made once per build folder with the openssl tool, and
# trusted by the HTTP client through CORVANE_TEST_CA_FILE. Only builds with
# tests and without CORVANE_RELEASE get it, and only when no CA file was named.
#
# Results: CORVANE_TEST_CA_FILE (when it was empty), CORVANE_TEST_SERVER_CERT,
# CORVANE_TEST_SERVER_KEY (127.0.0.1 and localhost, signed by the CA), and
# CORVANE_TEST_UNTRUSTED_CERT / _KEY (self-signed, for certificate failures).
if(NOT CORVANE_BUILD_TESTS OR CORVANE_RELEASE)
  return()
endif()

find_program(CORVANE_OPENSSL openssl REQUIRED)
set(_pki "${CMAKE_BINARY_DIR}/test-pki")
set(CORVANE_TEST_SERVER_CERT "${_pki}/server.pem")
set(CORVANE_TEST_SERVER_KEY "${_pki}/server.key")
set(CORVANE_TEST_UNTRUSTED_CERT "${_pki}/untrusted.pem")
set(CORVANE_TEST_UNTRUSTED_KEY "${_pki}/untrusted.key")

function(_corvane_openssl)
  execute_process(COMMAND "${CORVANE_OPENSSL}" ${ARGN} WORKING_DIRECTORY "${_pki}"
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed: ${_err}")
  endif()
endfunction()

if(NOT EXISTS "${CORVANE_TEST_UNTRUSTED_CERT}")
  file(MAKE_DIRECTORY "${_pki}")
  set(_ec -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  _corvane_openssl(req -x509 ${_ec} -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Corvane Test CA"
                   -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
  _corvane_openssl(req ${_ec} -keyout server.key -out server.csr -subj "/CN=127.0.0.1")
  file(WRITE "${_pki}/server.ext"
       "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
  _corvane_openssl(x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem
                   -days 3650 -extfile server.ext)
  _corvane_openssl(req -x509 ${_ec} -keyout untrusted.key -out untrusted.pem -days 3650 -subj "/CN=127.0.0.1"
                   -addext "subjectAltName=IP:127.0.0.1,DNS:localhost")
endif()

if(CORVANE_TEST_CA_FILE STREQUAL "")
  set(CORVANE_TEST_CA_FILE "${_pki}/ca.pem")
endif()
