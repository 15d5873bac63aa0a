# The commit the exe is built from and its support address, written as a header for the version block of the .rc.
# CMakeLists.txt includes this; the build runs it again before each build of a git checkout, so a new commit or a
# changed file reaches the exe without a new configure. It also runs on its own:
#   cmake -DSOURCE_DIR=DIR [-DCOMMIT=SHA] [-DADDRESS=URL -DOUTPUT=FILE] -P cmake/source_commit.cmake
# writes OUTPUT, or prints the value without OUTPUT.
#
# The value: the 40 hex digits of the commit, with "-modified" after them when tracked files differ from it; "unknown"
# for sources outside any git checkout of their own, such as a `git archive` extract, whose builder must say the
# commit (-DKESTROV_SOURCE_COMMIT, as scripts/release does).
function(kestrov_source_commit source_dir given result)
  if(given)
    # CMake's regular expressions count no repeats: the digits' number is checked apart.
    string(REGEX REPLACE "-modified$" "" digits "${given}")
    string(LENGTH "${digits}" length)
    if(NOT digits MATCHES "^[0-9a-f]+$" OR NOT length EQUAL 40)
      message(FATAL_ERROR "KESTROV_SOURCE_COMMIT is \"${given}\": give the 40 hex digits of a commit, in lower case, "
        "with -modified after them for a tree that differs from it")
    endif()
    set(${result} "${given}" PARENT_SCOPE)
    return()
  endif()
  # Only a checkout whose top is this very folder counts: an extract inside another checkout (a temporary folder under
  # a build tree) must not take that checkout's commit.
  execute_process(COMMAND git -C "${source_dir}" rev-parse --show-toplevel OUTPUT_VARIABLE top
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  file(REAL_PATH "${source_dir}" source_dir)
  if(failed OR NOT top STREQUAL source_dir)
    set(${result} "unknown" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND git -C "${source_dir}" rev-parse --verify HEAD OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(${result} "unknown" PARENT_SCOPE)
    return()
  endif()
  # --no-optional-locks: the build only reads, and never fights a git command the user runs at the same time over
  # the index.
  execute_process(COMMAND git --no-optional-locks -C "${source_dir}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT changes STREQUAL "")
    string(APPEND commit "-modified")
  endif()
  set(${result} "${commit}" PARENT_SCOPE)
endfunction()

# Written only when it changes, so that an unchanged commit builds nothing again. The value written is also set in
# `result`, when given.
function(kestrov_write_source_commit source_dir given address output)
  kestrov_source_commit("${source_dir}" "${given}" commit)
  if(ARGC GREATER 4)
    set(${ARGV4} "${commit}" PARENT_SCOPE)
  endif()
  set(text "// Written by cmake/source_commit.cmake for the version block.\n"
    "#define KESTROV_SOURCE_COMMIT \"${commit}\"\n#define KESTROV_SUPPORT_ADDRESS_TEXT \"${address}\"\n")
  string(JOIN "" text ${text})
  if(EXISTS "${output}")
    file(READ "${output}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(OUTPUT)
    kestrov_write_source_commit("${SOURCE_DIR}" "${COMMIT}" "${ADDRESS}" "${OUTPUT}")
  else()
    kestrov_source_commit("${SOURCE_DIR}" "${COMMIT}" commit)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${commit}")
  endif()
endif()
