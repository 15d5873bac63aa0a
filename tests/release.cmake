# Tests of what makes a release: the support addresses the build takes, scripts/release on the host, and the signed
# exe it writes under Wine. Only the i686 tree has them: a release is of the shipped exe.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

add_test(NAME release.support_address
  COMMAND "${CMAKE_COMMAND}" "-DMODULE=${CMAKE_SOURCE_DIR}/cmake/support_address.cmake"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/support_address_test.cmake")

# scripts/release, unsigned, signed with a throw-away chain (in a PKCS#12 file, also one with legacy encryption) and
# with a key on a SoftHSM token (each twice, to compare), time-stamped by a throw-away authority on 127.0.0.1, raced
# and refused; some fifteen builds of the committed sources. The signed release stays in release-test/signed for the test that starts it.
set(KESTROV_RELEASE_TEST "${CMAKE_CURRENT_BINARY_DIR}/release-test")
add_test(NAME release.script
  COMMAND ${KESTROV_HOST_PYTHON} "${CMAKE_CURRENT_SOURCE_DIR}/check_release_script.py" "${CMAKE_SOURCE_DIR}"
    "${KESTROV_RELEASE_TEST}" "${PROJECT_VERSION}")
set_tests_properties(release.support_address release.script PROPERTIES LABELS host)
set_tests_properties(release.script PROPERTIES TIMEOUT 600 FIXTURES_SETUP signed_release)

# scripts/verify-release on the signed release, on it with a byte changed, on it with an osslsigncode that names no
# digest, on a release of an older commit (whose successor builds otherwise) in a copy of the checkout, and on files it
# must refuse.
add_test(NAME release.verify
  COMMAND ${KESTROV_HOST_PYTHON} "${CMAKE_CURRENT_SOURCE_DIR}/check_verify_release.py" "${CMAKE_SOURCE_DIR}"
    "${KESTROV_RELEASE_TEST}" "${CMAKE_CURRENT_BINARY_DIR}/verify-test" "$<TARGET_FILE:probe>")
set_tests_properties(release.verify PROPERTIES LABELS host TIMEOUT 600 FIXTURES_REQUIRED signed_release)

# The signed exe starts under Wine and ends with exit code 0 on Esc.
kestrov_test(signed_release_tests SOURCES signed_release_tests.cpp DEPENDS standin_simulator)
string(REPLACE "/" "\\" signed_exe "Z:${KESTROV_RELEASE_TEST}/signed/KestrovRepair.exe")
set_tests_properties(signed_release_tests PROPERTIES FIXTURES_REQUIRED "wine;signed_release"
  ENVIRONMENT "KESTROV_SIGNED_EXE=${signed_exe}")
