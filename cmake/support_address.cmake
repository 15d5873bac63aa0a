# The support page's address, a build setting: https://HOST[:PORT]/kestrov; a release build refuses the placeholder.
# CMakeLists.txt includes this before project(), so a wrong address fails at once. It also runs on its own:
#   cmake -DKESTROV_SUPPORT_ADDRESS=ADDRESS [-DKESTROV_RELEASE=ON] -P cmake/support_address.cmake
set(KESTROV_PLACEHOLDER_SUPPORT_HOST "feiyuan-sim.example")
if(NOT CMAKE_SCRIPT_MODE_FILE)
  # The makers choose the host; the placeholder never resolves and serves development builds only.
  set(KESTROV_SUPPORT_ADDRESS "https://${KESTROV_PLACEHOLDER_SUPPORT_HOST}/kestrov" CACHE STRING
    "The support page the tool opens: https://HOST/kestrov")
  option(KESTROV_RELEASE "A build to publish (scripts/release): refuses the placeholder support host" OFF)
endif()

# A host, an optional port and the path, nothing else: no query, no fragment, no user, and no character that a C
# string literal or a shell would read otherwise, since the address ends up in both.
if(NOT KESTROV_SUPPORT_ADDRESS MATCHES "^https://([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?)(:[0-9]+)?/kestrov$")
  message(FATAL_ERROR "KESTROV_SUPPORT_ADDRESS is \"${KESTROV_SUPPORT_ADDRESS}\": the support address must be "
    "https://HOST/kestrov (an optional :PORT after the host), with no query and no fragment")
endif()
# Host names are case-insensitive: FEIYUAN-SIM.Example is the placeholder too. The reserved names (RFC 2606, RFC 6761)
# never resolve or never reach the makers either: the top-level domains and the three second-level example domains.
string(TOLOWER "${CMAKE_MATCH_1}" kestrov_support_host)
if(KESTROV_RELEASE AND kestrov_support_host STREQUAL KESTROV_PLACEHOLDER_SUPPORT_HOST)
  message(FATAL_ERROR "KESTROV_SUPPORT_ADDRESS is the placeholder \"${KESTROV_SUPPORT_ADDRESS}\", which never "
    "resolves: a release needs the makers' own host (-DKESTROV_SUPPORT_ADDRESS=https://HOST/kestrov)")
endif()
if(KESTROV_RELEASE AND kestrov_support_host MATCHES "(^|\\.)(example|invalid|test|localhost|example\\.(com|net|org))$")
  message(FATAL_ERROR "KESTROV_SUPPORT_ADDRESS \"${KESTROV_SUPPORT_ADDRESS}\" is in the reserved domain "
    ".${CMAKE_MATCH_2}, which belongs to no publisher: a release needs the makers' own host")
endif()
