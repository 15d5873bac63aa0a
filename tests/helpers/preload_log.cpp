// Linked into the test-only tool that takes the Windows 7 path: records each library the tool's own code loads by its
// path, so that a test sees the whole preload, names Wine's own libraries would load anyway included.
//
// Before wWinMain runs, this redirects the exe's own imports of LoadLibraryExW and OleInitialize: each load appends
// "<flags in hex>\t<path>\t<loaded or failed>\r\n" (UTF-8) to KESTROV_PRELOAD_LOG, and OLE's initialisation the line
// "OleInitialize", so that the log shows what was loaded before OLE could load anything by name. Libraries that the
// system's own code loads keep their import tables and are not seen.
#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"
#include "tests/support/iat_hook.h"
#include "tests/support/utf8.h"

// After windows.h, which the lean build keeps from including it.
#include <ole2.h>

namespace {

using LoadLibraryExWFunction = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);
LoadLibraryExWFunction g_loadLibraryExW = nullptr;
using OleInitializeFunction = HRESULT(WINAPI*)(LPVOID);
OleInitializeFunction g_oleInitialize = nullptr;

void Log(const std::string& line) {
  if (const char* log = std::getenv("KESTROV_PRELOAD_LOG")) {
    if (FILE* out = std::fopen(log, "ab")) {
      std::fprintf(out, "%s\r\n", line.c_str());
      std::fclose(out);
    }
  }
}

HMODULE WINAPI RecordingLoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  HMODULE library = g_loadLibraryExW(path, file, flags);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(flags));
  Log(std::string(hex) + "\t" + Utf8(path) + (library ? "\tloaded" : "\tfailed"));
  return library;
}

HRESULT WINAPI RecordingOleInitialize(LPVOID reserved) {
  Log("OleInitialize");
  return g_oleInitialize(reserved);
}

// Static initialisation runs before wWinMain, so StartPlatform already loads through the redirected import.
const bool g_hooked = [] {
  g_loadLibraryExW = reinterpret_cast<LoadLibraryExWFunction>(
      HookImport("kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(RecordingLoadLibraryExW)));
  g_oleInitialize = reinterpret_cast<OleInitializeFunction>(
      HookImport("ole32.dll", "OleInitialize", reinterpret_cast<void*>(RecordingOleInitialize)));
  return g_loadLibraryExW && g_oleInitialize;
}();

}  // namespace
