# Tests of what makes a release: the support addresses the build takes, and scripts/release on the host. Only the
# i686 tree has them: a release is of the shipped exe.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

add_test(NAME release.support_address
  COMMAND "${CMAKE_COMMAND}" "-DMODULE=${CMAKE_SOURCE_DIR}/cmake/support_address.cmake"
    -P "${CMAKE_CURRENT_SOURCE_DIR}/support_address_test.cmake")

# scripts/release, unsigned, signed with a throw-away certificate, and refused; a few builds of the committed sources.
set(KESTROV_RELEASE_TEST "${CMAKE_CURRENT_BINARY_DIR}/release-test")
add_test(NAME release.script
  COMMAND ${KESTROV_HOST_PYTHON} "${CMAKE_CURRENT_SOURCE_DIR}/check_release_script.py" "${CMAKE_SOURCE_DIR}"
    "${KESTROV_RELEASE_TEST}" "${PROJECT_VERSION}")
set_tests_properties(release.support_address release.script PROPERTIES LABELS host)
set_tests_properties(release.script PROPERTIES TIMEOUT 600)
