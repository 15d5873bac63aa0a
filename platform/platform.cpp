// Start and end of the platform, the run directory and the binding of IsUserAnAdmin.
#include "platform/platform.h"
#include "platform/run_directory.h"
#include "platform/texts.h"
#include "platform/win32.h"

// After windows.h, which the lean build keeps from including it.
#include <ole2.h>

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

// The executable's full path, read into a buffer that grows until the path
// fits: a truncated path would give a wrong run directory. A path that fills
// the buffer but for one byte may still be cut short: the ANSI text stops
// before a double-byte character that does not fit whole.
char* ReadModulePath() {
  for (DWORD size = MAX_PATH;; size *= 2) {
    char* path = AllocateText(size);
    const DWORD length = GetModuleFileNameA(nullptr, path, size);
    if (length + 1 < size) {
      path[length] = '\0';
      return path;
    }
    FreeText(path);
  }
}

// Libraries that code in the tool's process loads by name once the tool has started and that are not KnownDLLs of
// Windows 7 SP1, so that the system would look for them in the tool's folder first. Windows 7's KnownDLLs (under
// Session Manager\KnownDLLs) hold the tool's own imports and the static imports of OLE and the shell, not what the
// shell delay-loads. Found by running the shipped exe under Wine with WINEDEBUG=+loaddll,+module through a whole run
// (its window, the help box, the support page through the desktop shell and through ShellExecuteA, a repair with
// stand-in components): there the tool loads uxtheme by name, from user32 when the first window is made, and nothing
// else that is not already loaded (COM takes the desktop shell's proxies by their full path). The others are what
// Windows 7's own libraries load by name where Wine's do not: user32 and uxtheme (dwmapi), OLE, CopyFileA and
// ShellExecuteA, shell32's delay-load of apphelp (the ShellExecuteA fallback runs shell32 in the tool's process), and
// oleacc, which the system loads when an accessibility client looks at a window. The leaves come first (dwmapi,
// cryptbase, profapi, version): a library loaded here may load the ones it needs by name as soon as it is in, and
// those must then be in memory already, not looked for in the tool's folder.
constexpr const char* kLibrariesLoadedByName[] = {
    "dwmapi.dll",  "cryptbase.dll", "profapi.dll", "version.dll", "uxtheme.dll",
    "propsys.dll", "userenv.dll",   "ntmarta.dll", "apphelp.dll", "oleacc.dll",
};

// Loads each of those libraries from the system folder, by its full path, and keeps it loaded: a later load by name
// then finds the module already in memory and searches no folder. LOAD_WITH_ALTERED_SEARCH_PATH makes the system look
// for a library's own dependencies beside it, not beside the tool. A library that this Windows lacks is skipped.
void LoadLibrariesFromSystemFolder() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, sizeof folder);
  if (!length || length >= sizeof folder) return;
  for (const char* name : kLibrariesLoadedByName) {
    char* path = JoinText({folder, "\\", name});
    LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    FreeText(path);
  }
}

// The tool runs elevated from a folder that other programs may have written to: from here on, a library loaded by
// name comes from the system folder only, not from the tool's folder nor from the current directory.
// SetDefaultDllDirectories is bound by name because Windows 7 without update KB2533623 lacks it. There
// SetDllDirectoryA("") only takes the current directory out, and the tool's folder stays first in the search: what
// the tool's run loads by name is then loaded from the system folder before anything can load it by name.
void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryA("");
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
  SetCurrentDirectoryA(current);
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
    HMODULE library = LoadLibraryA(kAdminLibrary);
    FARPROC function = library ? GetProcAddress(library, kAdminFunction) : nullptr;
    if (!function) {
      if (library) FreeLibrary(library);
      char message[128];
      wsprintfA(message, "无法找到指定DLL库文件“%s”中的输出命令“%s”", kAdminLibrary, kAdminFunction);
      RaiseFatalError(message);
    }
    g_isUserAnAdmin = {library, reinterpret_cast<IsUserAnAdminFunction>(reinterpret_cast<void*>(function))};
  }
  return g_isUserAnAdmin.function() == TRUE ? 1 : 0;
}
