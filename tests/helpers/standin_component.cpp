// Stand-in for a COM component: its registration only appends to a log, so the tests see who registered what, how.
//
// Each registration appends two lines, "start" on entering DllRegisterServer and "end" on leaving it. When
// KESTROV_REGISTRATION_GATE names a file, the registration waits between them until that file exists: a driver that
// creates it only after some event of its own knows that every registration that had started ends after it.
// A line is tab-separated: the creation time of the registering process (FILETIME, 20 digits), the event, the file
// the component was loaded from, the registering program, its bitness (32 or 64, and "wow64" when a 32-bit process
// runs on 64-bit Windows), the dwFlags and wShowWindow of the STARTUPINFO it was started with, its current directory
// and its command line, in UTF-8. Lines are appended under an exclusive open,
// so their order in the file is the order in which the events happened.
//
// Built a second time with KESTROV_NEEDS_DEPENDENCY: that component imports kestrov_dependency.dll, so it loads only
// where the loader finds that library.
#include "platform/win32.h"
#include "tests/support/utf8.h"

#ifdef KESTROV_NEEDS_DEPENDENCY
extern "C" __declspec(dllimport) int KestrovDependency();
#endif

#include <cstdio>
#include <cstdlib>

namespace {

HMODULE g_module;

bool Log(const char* event) {
  const char* log = std::getenv("KESTROV_REGISTRATION_LOG");
  if (!log) return false;
  wchar_t dll[MAX_PATH] = {}, host[MAX_PATH] = {}, folder[MAX_PATH] = {};
  GetModuleFileNameW(g_module, dll, MAX_PATH);
  GetModuleFileNameW(nullptr, host, MAX_PATH);
  GetCurrentDirectoryW(MAX_PATH, folder);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const unsigned long long when =
      (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  char line[12 * MAX_PATH + 1024];
  const int length =
      std::snprintf(line, sizeof line, "%020llu\t%s\t%s\t%s\t%d%s\tflags=%lu show=%u\t%s\t%s\r\n", when, event,
                    Utf8(dll).c_str(), Utf8(host).c_str(), static_cast<int>(sizeof(void*) * 8), wow64 ? " wow64" : "",
                    static_cast<unsigned long>(startup.dwFlags), static_cast<unsigned>(startup.wShowWindow),
                    Utf8(folder).c_str(), Utf8(GetCommandLineW()).c_str());
  if (length <= 0 || length >= static_cast<int>(sizeof line)) return false;
  // Several registrations may run at once: take the log for the one write.
  for (int attempt = 0; attempt < 500; ++attempt) {
    HANDLE file = CreateFileA(log, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Sleep(10);
      continue;
    }
    DWORD written;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
    return true;
  }
  return false;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
#ifdef KESTROV_NEEDS_DEPENDENCY
  if (!KestrovDependency()) return E_FAIL;
#endif
  if (!Log("start")) return E_FAIL;
  if (const char* gate = std::getenv("KESTROV_REGISTRATION_GATE")) {
    // Bounded only so that a driver that died cannot leave registrations behind for good.
    for (int poll = 0; poll < 6000 && GetFileAttributesA(gate) == INVALID_FILE_ATTRIBUTES; ++poll) Sleep(10);
  }
  return Log("end") ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() { return S_OK; }
