# The build of a release from a commit's sources, sourced by scripts/release and scripts/verify-release.
# Both source the copy in the extract of the commit they build, so a commit is always built the way its own release
# built it, and a check of an older release does not depend on how later commits build.
#
# release_build SOURCE COMMIT ADDRESS LIBJPEG
#   Builds the win32 preset in SOURCE (a `git archive` extract of COMMIT, without .git) for the support address
#   ADDRESS, against the libjpeg-turbo of scripts/bootstrap under LIBJPEG, and tells the build COMMIT, which it
#   cannot ask git for. Sets build (the build folder, holding KestrovRepair.exe) and version; returns 1 with
#   release_build_error set to what went wrong (its output above it).
# release_tools LIBJPEG BUILD
#   What made BUILD, one line each: the libjpeg-turbo source and the compiler that built it, the tool's compiler and
#   the Debian package it comes from, cmake.

release_build() {
  local source=$1 commit=$2 address=$3 libjpeg=$4
  build="$source/build/win32" version='' release_build_error=''
  cmake --preset win32 -S "$source" -DKESTROV_RELEASE=ON -DKESTROV_SUPPORT_ADDRESS="$address" \
    -DKESTROV_SOURCE_COMMIT="$commit" -DKESTROV_LIBJPEG_PREFIX="$libjpeg" >/dev/null ||
    { release_build_error="the build refused its settings (above)"; return 1; }
  cmake --build "$build" --target KestrovRepair >/dev/null || { release_build_error="the build failed"; return 1; }
  version=$(sed -n 's/^KESTROV_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] ||
    { release_build_error="the build names no version (KESTROV_VERSION in $build/CMakeCache.txt)"; return 1; }
}

# A compiler's version and the Debian package it comes from: "12-posix" alone does not tell one build from another.
compiler_version() {
  echo "${1##*/} $("$1" -dumpfullversion) ($(dpkg-query -W -f='${Package} ${Version}' \
    "$(dpkg-query -S "$(readlink -f "$(command -v "$1")")" | cut -d: -f1)"))"
}

release_tools() {
  local libjpeg=$1 build=$2 compiler
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
  sed -n '1p; 2s/^compiler /  built by /p' "$libjpeg/.done"
  compiler_version "$compiler"
  cmake --version | head -n1
}
