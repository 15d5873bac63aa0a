// A library planted where the tool must not take it from: every load of it is logged, so a test sees who loaded it.
//
// Built as kestrov_dependency.dll, which the needy stand-in component imports, and placed as other libraries' names
// too (uxtheme.dll). Each load appends "<the library's path>\t<the loading program>\r\n" to KESTROV_PLANTED_LOG.
#include "platform/win32.h"
#include "tests/support/utf8.h"

#include <cstdio>
#include <cstdlib>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const char* log = std::getenv("KESTROV_PLANTED_LOG");
  if (!log) return TRUE;
  wchar_t self[MAX_PATH] = {}, host[MAX_PATH] = {};
  GetModuleFileNameW(instance, self, MAX_PATH);
  GetModuleFileNameW(nullptr, host, MAX_PATH);
  char line[6 * MAX_PATH + 8];
  const int length = std::snprintf(line, sizeof line, "%s\t%s\r\n", Utf8(self).c_str(), Utf8(host).c_str());
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
  }
  return TRUE;
}

// What the needy component calls, so that it really imports this library.
extern "C" __declspec(dllexport) int KestrovDependency() { return 1; }
