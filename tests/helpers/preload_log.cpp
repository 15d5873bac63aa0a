// Linked into the test-only tool that takes the Windows 7 path: records each library the tool's own code loads by its
// path, so that a test sees the whole preload, names Wine's own libraries would load anyway included.
//
// Before wWinMain runs, this redirects the exe's own import of LoadLibraryExW: each call appends
// "<flags in hex>\t<path>\r\n" (UTF-8) to KESTROV_PRELOAD_LOG, then loads as asked. Libraries that the system's own
// code loads keep their import tables and are not seen.
#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"
#include "tests/support/iat_hook.h"
#include "tests/support/utf8.h"

namespace {

using LoadLibraryExWFunction = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);
LoadLibraryExWFunction g_loadLibraryExW = nullptr;

HMODULE WINAPI RecordingLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  if (const char* log = std::getenv("KESTROV_PRELOAD_LOG")) {
    if (FILE* out = std::fopen(log, "ab")) {
      std::fprintf(out, "%lx\t%s\r\n", static_cast<unsigned long>(flags), Utf8(path).c_str());
      std::fclose(out);
    }
  }
  return g_loadLibraryExW(path, file, flags);
}

// Static initialisation runs before wWinMain, so StartPlatform already loads through the redirected import.
const bool g_hooked = [] {
  g_loadLibraryExW = reinterpret_cast<LoadLibraryExWFunction>(
      HookImport("kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(RecordingLoadLibraryExW)));
  return g_loadLibraryExW != nullptr;
}();

}  // namespace
