# Shared part of the two cross toolchains: mingw-w64 with posix threads (GoogleTest needs std::mutex).
# The including file sets CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(TOOLCHAIN_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_TRIPLE}-windres)
# gcc-ar and gcc-ranlib load the LTO plugin: an archive of LTO objects (libjpeg's)
# made with the plain ar has no symbol index, and nothing links from it.
set(CMAKE_AR /usr/bin/${TOOLCHAIN_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB /usr/bin/${TOOLCHAIN_TRIPLE}-gcc-ranlib-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
