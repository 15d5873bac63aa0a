// The test-only tool that leaves the library search as the system has it: the control for what is planted beside it.
//
// Linked together with without_loader_update.cpp, which hides SetDefaultDllDirectories: the tool then takes the path
// it takes on Windows 7 without its loader update, and this makes both steps of that path do nothing, so that no
// library is loaded from the system folder beforehand and the search keeps the tool's folder and the current
// directory. A library planted beside this tool is loaded whenever the process asks for it by name: an empty log of
// the plant proves something about the shipped tool only when this tool, in the same Wine environment, fills it.
#include "platform/win32.h"
#include "tests/support/iat_hook.h"

namespace {

BOOL WINAPI SetDllDirectoryUnchanged(LPCWSTR) { return TRUE; }

// Only the tool's own code calls LoadLibraryExW through the exe's import table: the system's libraries keep theirs.
HMODULE WINAPI LoadLibraryExRefused(LPCWSTR, HANDLE, DWORD) {
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Static initialisation runs before wWinMain, so StartPlatform already calls through the redirected imports.
const bool g_hooked =
    HookImport("kernel32.dll", "SetDllDirectoryW", reinterpret_cast<void*>(SetDllDirectoryUnchanged)) &&
    HookImport("kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(LoadLibraryExRefused));

}  // namespace
