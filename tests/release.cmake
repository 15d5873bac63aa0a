# Tests of what makes a release: the support address the build accepts, and scripts/release. Run on the host.

add_test(NAME release.support_address
  COMMAND "${CMAKE_COMMAND}" "-DMODULE=${CMAKE_SOURCE_DIR}/cmake/support_address.cmake"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/support_address_test.cmake")
