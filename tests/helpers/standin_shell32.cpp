// Stand-in shell32.dll for the tests: IsUserAnAdmin answers what the driver asks, ShellExecuteW only records its call.
//
// Loaded into the tool's process only when the driver puts it beside the tool as shell32.dll and starts the tool
// with WINEDLLOVERRIDES=shell32=n,b. It must then export everything the tool imports from shell32, or the tool does
// not load at all. Built twice: once with IsUserAnAdmin, and once without it (KESTROV_WITHOUT_IS_USER_AN_ADMIN), for
// the tool's failed binding.
//
// Environment read:
//   KESTROV_IS_ADMIN_ANSWER  the decimal value IsUserAnAdmin returns; 1 when unset
//   KESTROV_SHELL_LOG        file to which each call appends one line, in UTF-8; no record when unset
//   KESTROV_SHELL_EXECUTE_ANSWER  the decimal value ShellExecuteW returns; 33 when unset
//   KESTROV_OLE_LOG          file to which each call appends whether OLE is initialised on the calling thread, and the
//                            process's exit whether COM still is on the exiting thread; no record when unset
//   KESTROV_CODE_PAGE_LOG    file to which IsUserAnAdmin appends the ANSI code page of the process it runs in (the
//                            tool's), one line; no record when unset
//   KESTROV_SHELL_LOADS      names, separated by commas, that each call loads by name with LoadLibraryA, as the real
//                            shell32 loads its delay-loaded libraries in the caller's process; each load is recorded
//                            to KESTROV_SHELL_LOG with the path it found, or "not found"
#include "platform/win32.h"
#include "tests/support/utf8.h"

// After windows.h, which the lean build keeps from including it.
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string Shown(const wchar_t* text) { return text ? Utf8(text) : "<null>"; }

void Record(const char* line, int length, const char* variable = "KESTROV_SHELL_LOG") {
  const char* log = std::getenv(variable);
  if (!log || length <= 0) return;
  HANDLE file =
      CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

// OleInitialize answers S_FALSE on a thread where OLE is initialised already; the count it took is given back.
void RecordOle(const char* call) {
  if (!std::getenv("KESTROV_OLE_LOG")) return;
  const HRESULT again = OleInitialize(nullptr);
  if (SUCCEEDED(again)) OleUninitialize();
  char line[128];
  Record(line,
         std::snprintf(line, sizeof line, "%s thread %lu: OLE %s\r\n", call, GetCurrentThreadId(),
                       again == S_FALSE ? "initialised" : "not initialised"),
         "KESTROV_OLE_LOG");
}

// Each library is left loaded, as a delay-load's is.
void LoadNamedLibraries() {
  const char* names = std::getenv("KESTROV_SHELL_LOADS");
  if (!names) return;
  while (*names) {
    const char* end = std::strchr(names, ',');
    const size_t length = end ? static_cast<size_t>(end - names) : std::strlen(names);
    char name[MAX_PATH] = {};
    wchar_t found[MAX_PATH] = {};
    if (length < sizeof name) {
      std::memcpy(name, names, length);
      HMODULE library = LoadLibraryA(name);
      if (library) GetModuleFileNameW(library, found, MAX_PATH);
      char line[6 * MAX_PATH];
      Record(line, std::snprintf(line, sizeof line, "LoadLibraryA %s -> %s\r\n", name,
                                 library ? Utf8(found).c_str() : "not found"));
    }
    names += length;
    if (*names == ',') ++names;
  }
}

}  // namespace

// At the process's exit the loader detaches this library before ole32, which it imports, on the thread that ends the
// process. CoGetApartmentType only reads that thread's state; bound by name, as older headers lack it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID ending) {
  if (reason != DLL_PROCESS_DETACH || !ending || !std::getenv("KESTROV_OLE_LOG")) return TRUE;
  using GetApartmentType = HRESULT(WINAPI*)(int*, int*);
  const auto get = reinterpret_cast<GetApartmentType>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ole32.dll"), "CoGetApartmentType")));
  int type = 0, qualifier = 0;
  const char* state = !get                                            ? "unknown"
                      : get(&type, &qualifier) == CO_E_NOTINITIALIZED ? "uninitialised"
                                                                      : "initialised";
  char line[128];
  Record(line, std::snprintf(line, sizeof line, "exit thread %lu: COM %s\r\n", GetCurrentThreadId(), state),
         "KESTROV_OLE_LOG");
  return TRUE;
}

#ifndef KESTROV_WITHOUT_IS_USER_AN_ADMIN
extern "C" __declspec(dllexport) BOOL WINAPI IsUserAnAdmin() {
  const char* asked = std::getenv("KESTROV_IS_ADMIN_ANSWER");
  const BOOL answer = asked ? static_cast<BOOL>(std::strtol(asked, nullptr, 10)) : 1;
  RecordOle("IsUserAnAdmin");
  char line[64];
  Record(line, std::snprintf(line, sizeof line, "IsUserAnAdmin -> %d\r\n", static_cast<int>(answer)));
  Record(line, std::snprintf(line, sizeof line, "%u\r\n", GetACP()), "KESTROV_CODE_PAGE_LOG");
  LoadNamedLibraries();
  return answer;
}
#endif

// Declared here rather than taken from shellapi.h, whose declaration is an import.
extern "C" __declspec(dllexport) HINSTANCE WINAPI
    ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
  RecordOle("ShellExecuteW");
  char line[12 * MAX_PATH];
  Record(line, std::snprintf(line, sizeof line,
                             "ShellExecuteW window=%llx verb=%s file=%s parameters=%s directory=%s "
                             "show=%d\r\n",
                             static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), Shown(verb).c_str(),
                             Shown(file).c_str(), Shown(parameters).c_str(), Shown(directory).c_str(), show));
  LoadNamedLibraries();
  // By default above 32: what the real shell answers when it has started the handler.
  const char* answer = std::getenv("KESTROV_SHELL_EXECUTE_ANSWER");
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(answer ? std::strtol(answer, nullptr, 10) : 33));
}
