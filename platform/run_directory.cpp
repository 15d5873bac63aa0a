// Derivation of the run directory from the executable's path.
#include "platform/run_directory.h"

#include <cstring>

int RunDirectoryLength(const char* path) {
  // In UTF-8 every byte of a character beyond ASCII is 0x80 or above: a 0x5C byte is always a backslash.
  const char* last = std::strrchr(path, '\\');
  return last ? static_cast<int>(last - path) : 0;
}

void CurrentDirectoryFor(const char* runDirectory, char* out) {
  const size_t length = std::strlen(runDirectory);
  std::memcpy(out, runDirectory, length + 1);
  if (length == 2 && runDirectory[1] == ':') {
    out[2] = '\\';
    out[3] = '\0';
  }
}
