// The test-only tool as on Windows 7 without its loader update: kernel32 seems to lack SetDefaultDllDirectories.
//
// Before wWinMain runs, this redirects the exe's own import of GetProcAddress: a lookup of SetDefaultDllDirectories
// finds nothing, every other lookup is the system's. Nothing else of the tool changes.
#include <cstring>

#include "platform/win32.h"
#include "tests/support/iat_hook.h"

namespace {

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFunction g_getProcAddress = nullptr;

FARPROC WINAPI GetProcAddressWithoutLoaderUpdate(HMODULE module, LPCSTR name) {
  // A name below 0x10000 is an ordinal, not a text.
  if (!IS_INTRESOURCE(name) && std::strcmp(name, "SetDefaultDllDirectories") == 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return g_getProcAddress(module, name);
}

// Static initialisation runs before wWinMain, so StartPlatform already binds through the redirected import.
const bool g_hooked = [] {
  g_getProcAddress = reinterpret_cast<GetProcAddressFunction>(
      HookImport("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(GetProcAddressWithoutLoaderUpdate)));
  return g_getProcAddress != nullptr;
}();

}  // namespace
