# Tests of what makes a release: the support address the build accepts, and scripts/release. Run on the host.

add_test(NAME release.support_address
  COMMAND "${CMAKE_COMMAND}" "-DMODULE=${CMAKE_SOURCE_DIR}/cmake/support_address.cmake"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/support_address_test.cmake")

# scripts/release, unsigned, signed with a throw-away certificate, and refused; a few builds of the committed sources.
# The signed release stays in release-test/signed for the tests that start it.
add_test(NAME release.script
  COMMAND ${KESTROV_HOST_PYTHON} "${CMAKE_CURRENT_SOURCE_DIR}/check_release_script.py" "${CMAKE_SOURCE_DIR}"
    "${CMAKE_CURRENT_BINARY_DIR}/release-test" "${PROJECT_VERSION}")
set_tests_properties(release.script PROPERTIES TIMEOUT 600 FIXTURES_SETUP signed_release)
