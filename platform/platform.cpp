// Start and end of the platform, the run directory and the binding of IsUserAnAdmin.
#include "platform/platform.h"
#include "platform/run_directory.h"
#include "platform/texts.h"
#include "platform/wide.h"

// After windows.h, which the lean build keeps from including it.
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char* g_runDirectory = nullptr;  // never ends in a backslash; null when empty

using IsUserAnAdminFunction = BOOL(WINAPI*)();
struct Binding {
  HMODULE library;
  IsUserAnAdminFunction function;
};
Binding g_isUserAnAdmin = {};

constexpr char kAdminLibrary[] = "shell32.DLL";
constexpr char kAdminFunction[] = "IsUserAnAdmin";

// The executable's full path, read into a buffer that grows until the path fits: a truncated path would give a wrong
// run directory.
char* ReadModulePath() {
  for (DWORD units = MAX_PATH;; units *= 2) {
    auto* path = static_cast<wchar_t*>(AllocateBlock(units * sizeof(wchar_t)));
    const DWORD length = GetModuleFileNameW(nullptr, path, units);
    char* text = length + 1 < units ? TextFromWide(path, static_cast<int>(length)) : nullptr;
    std::free(path);
    if (text) return text;
  }
}

// Libraries that code in the tool's process loads by name once the tool has started and that are not KnownDLLs of
// Windows 7 SP1, so that the system would look for them in the tool's folder first. Windows 7's KnownDLLs (under
// Session Manager\KnownDLLs) hold the tool's own imports and the static imports of OLE and the shell, not what the
// shell delay-loads. Found by running the shipped exe under Wine with WINEDEBUG=+loaddll,+module through a whole run
// (its window, the help box, the support page through the desktop shell and through ShellExecuteW, a repair with
// stand-in components): there the tool loads uxtheme by name, from user32 when the first window is made, and nothing
// else that is not already loaded (COM takes the desktop shell's proxies by their full path). The others are what
// Windows 7's own libraries load by name where Wine's do not: user32 and uxtheme (dwmapi), OLE, CopyFileW and
// ShellExecuteW, shell32's delay-load of apphelp (the ShellExecuteW fallback runs shell32 in the tool's process), and
// oleacc, which the system loads when an accessibility client looks at a window. The leaves come first (dwmapi,
// cryptbase, profapi, version): a library loaded here may load the ones it needs by name as soon as it is in, and
// those must then be in memory already, not looked for in the tool's folder.
constexpr const char* kLibrariesLoadedByName[] = {
    "dwmapi.dll",  "cryptbase.dll", "profapi.dll", "version.dll", "uxtheme.dll",
    "propsys.dll", "userenv.dll",   "ntmarta.dll", "apphelp.dll", "oleacc.dll",
};

// Loads each of those libraries from the system folder and keeps it loaded: a later load by name then finds the module
// already in memory and searches no folder. A library that this Windows lacks is skipped.
void LoadLibrariesFromSystemFolder() {
  for (const char* name : kLibrariesLoadedByName) LoadFromSystemFolder(name);
}

// The tool runs elevated from a folder that other programs may have written to: from here on, a library loaded by
// name comes from the system folder only, not from the tool's folder nor from the current directory.
// SetDefaultDllDirectories is bound by name because Windows 7 without update KB2533623 lacks it. There
// SetDllDirectoryW(L"") only takes the current directory out, and the tool's folder stays first in the search: what
// the tool's run loads by name is then loaded from the system folder before anything can load it by name.
void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryW(L"");
  LoadLibrariesFromSystemFolder();
}

}  // namespace

void StartPlatform() {
  RestrictLibrarySearch();  // before OLE and before the first window, which load libraries of their own
  OleInitialize(nullptr);
  char* path = ReadModulePath();
  const int length = RunDirectoryLength(path);
  if (length > 0) {
    path[length] = '\0';
    g_runDirectory = JoinText({path});
  }
  FreeText(path);
  const char* runDirectory = g_runDirectory ? g_runDirectory : "";
  char* current = AllocateText(std::strlen(runDirectory) + 2);
  CurrentDirectoryFor(runDirectory, current);
  SetCurrentDirectoryW(WideText(current).get());
  FreeText(current);
}

void EndPlatform() {
  if (g_isUserAnAdmin.library) {
    FreeLibrary(g_isUserAnAdmin.library);
    g_isUserAnAdmin = {};
  }
  OleUninitialize();
}

char* GetRunDirectory() { return g_runDirectory ? JoinText({g_runDirectory}) : nullptr; }

int QueryUserIsAdmin() {
  if (!g_isUserAnAdmin.function) {
    HMODULE library = LoadLibraryW(WideText(kAdminLibrary).get());
    FARPROC function = library ? GetProcAddress(library, kAdminFunction) : nullptr;
    if (!function) {
      if (library) FreeLibrary(library);
      char message[128];
      _snprintf(message, sizeof message, "无法找到指定DLL库文件“%s”中的输出命令“%s”", kAdminLibrary, kAdminFunction);
      message[sizeof message - 1] = '\0';
      RaiseFatalError(message);
    }
    g_isUserAnAdmin = {library, reinterpret_cast<IsUserAnAdminFunction>(reinterpret_cast<void*>(function))};
  }
  return g_isUserAnAdmin.function() == TRUE ? 1 : 0;
}
