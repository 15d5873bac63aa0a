# Runs cmake/support_address.cmake on addresses it must take and addresses it must refuse, each in a cmake of its own.
# Usage: cmake -DMODULE=cmake/support_address.cmake -P tests/support_address_test.cmake
cmake_minimum_required(VERSION 3.25)

# Each case: the address, ON for a release build, and what must come of it: ok, or refused for its form, for being
# the placeholder (in any case) or for a host in a reserved domain that never resolves.
set(form "must be https://HOST/kestrov")
set(placeholder "is the placeholder")
set(reserved "is in the reserved domain")
set(cases
  "https://feiyuan-sim.example/kestrov|OFF|ok"
  "https://kestrov.example/kestrov|OFF|ok"
  "https://kestrov.example.net/kestrov|OFF|ok"
  "https://kestrov.contest/kestrov|ON|ok"
  "https://test.kestrov.cn/kestrov|ON|ok"
  "https://myexample.com/kestrov|ON|ok"
  "https://example.community/kestrov|ON|ok"
  "https://example.com.cn/kestrov|ON|ok"
  "https://example.kestrov.cn/kestrov|ON|ok"
  "https://feiyuan-sim.example/kestrov|ON|placeholder"
  "https://feiyuan-sim.example:443/kestrov|ON|placeholder"
  "https://Feiyuan-Sim.EXAMPLE/kestrov|ON|placeholder"
  "https://kestrov.example/kestrov|ON|reserved"
  "https://Kestrov.Example:8443/kestrov|ON|reserved"
  "https://support.invalid/kestrov|ON|reserved"
  "https://kestrov.TEST/kestrov|ON|reserved"
  "https://kestrov.localhost/kestrov|ON|reserved"
  "https://localhost/kestrov|ON|reserved"
  "https://example.com/kestrov|ON|reserved"
  "https://kestrov.example.net/kestrov|ON|reserved"
  "https://support.example.org:8443/kestrov|ON|reserved"
  "https://Kestrov.Support.EXAMPLE.Com/kestrov|ON|reserved"
  "http://feiyuan-sim.example/kestrov|OFF|form"
  "https://feiyuan-sim.example/kestrov?lang=zh|OFF|form"
  "https://feiyuan-sim.example/kestrov#top|OFF|form"
  "https://feiyuan-sim.example/kestrov/|OFF|form"
  "https://feiyuan-sim.example/help|OFF|form"
  "https://feiyuan-sim.example|OFF|form"
  "https:///kestrov|OFF|form"
  "https://user@feiyuan-sim.example/kestrov|OFF|form"
  "https://feiyuan-sim.example/kestrov\"|OFF|form"
  "|OFF|form")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 address)
  list(GET fields 1 release)
  list(GET fields 2 expected)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DKESTROV_SUPPORT_ADDRESS=${address}" "-DKESTROV_RELEASE=${release}" -P "${MODULE}"
    RESULT_VARIABLE result ERROR_VARIABLE message)
  # CMake folds its messages; unfold them before looking for the expected piece.
  string(REGEX REPLACE "[ \n]+" " " message "${message}")
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "refused \"${address}\" (release ${release}): ${message}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(result EQUAL 0 OR NOT message MATCHES "${${expected}}")
    message(SEND_ERROR "\"${address}\" (release ${release}): expected a refusal that says \"${${expected}}\", "
      "got ${result}: ${message}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH cases count)
message(STATUS "support address: ${count} cases, ${failures} wrong")
