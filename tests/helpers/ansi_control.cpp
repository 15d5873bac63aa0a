// The control of the import-table check: a program that calls an ANSI function of Windows and one of the C runtime, so
// that the check is seen to name both. Never run.
#include <cstdio>

#include "platform/win32.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES) return 1;
  FILE* file = std::fopen(argv[1], "rb");
  if (file) std::fclose(file);
  return file ? 0 : 1;
}
