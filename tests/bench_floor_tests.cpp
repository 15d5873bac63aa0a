// The floors of the memory benchmark are what their names say: a floor that had silently become another would change
// every ratio the benchmark prints. Each is started as the benchmark starts it and looked at once its window shows,
// and its own imports are read from its file. Under Wine even the bare window has ole32 loaded and OLE's window on its
// thread, from Wine's X11 driver; that a floor initialises OLE itself shows in its imports.
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <tlhelp32.h>

namespace {

// The file names of the modules `processId` has loaded, in lower case.
std::set<std::string> ModulesOf(DWORD processId) {
  std::set<std::string> modules;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
    std::wstring name = entry.szModule;
    CharLowerBuffW(&name[0], static_cast<DWORD>(name.size()));
    modules.insert(Utf8(name));
  }
  CloseHandle(snapshot);
  return modules;
}

// The functions that the program at `path` imports from `library` by name, read from its file mapped as an image whose
// imports are not resolved.
std::set<std::string> ImportsOf(const std::string& path, const char* library) {
  std::set<std::string> names;
  HMODULE image = LoadLibraryExW(Wide(path).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!image) return names;
  auto* base = reinterpret_cast<BYTE*>(image);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       directory.VirtualAddress && import->Name; ++import) {
    if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), library) != 0) continue;
    for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk); thunk->u1.AddressOfData;
         ++thunk) {
      if (!IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal))
        names.insert(
            reinterpret_cast<char*>(reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name));
    }
  }
  FreeLibrary(image);
  return names;
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
  if (IsWindowVisible(child)) reinterpret_cast<std::multiset<std::string>*>(texts)->insert(WindowText(child));
  return TRUE;
}

// The texts of the visible controls of `window`.
std::multiset<std::string> ControlTexts(HWND window) {
  std::multiset<std::string> texts;
  EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

TEST(BenchFloors, InitialiseOleAndLoadShell32AsTheirNamesSay) {
  const struct {
    const char* exe;
    const char* caption;
    bool oleAndShell;
    std::multiset<std::string> controls;
  } floors[] = {
      {"bare_window.exe", "bare", false, {}},
      {"bare_window_ole_shell.exe", "bare", true, {}},
      {"bare_window_tool_texts.exe",
       "win7/10 Kestrov修复器",
       true,
       {"我确定引爆！", "你确定引爆GTX690么？", "帮助", "", "在线支持"}},
  };
  for (const auto& floor : floors) {
    SCOPED_TRACE(floor.exe);
    // The benchmark programs are built beside the tool, one folder above the tests.
    const std::string exe = OwnFolder() + "\\..\\" + floor.exe;
    ASSERT_TRUE(ImportsOf(exe, "user32.dll").count("CreateWindowExW")) << "its imports were not read";
    EXPECT_EQ(floor.oleAndShell, ImportsOf(exe, "ole32.dll").count("OleInitialize") == 1);
    Child child = StartChild("\"" + exe + "\"");
    ASSERT_NE(nullptr, child.process);
    HWND window = WaitForTopWindow(child.id, nullptr, floor.caption);
    ASSERT_NE(nullptr, window) << "no window captioned " << floor.caption;
    ASSERT_TRUE(WaitVisible(window));
    const std::set<std::string> modules = ModulesOf(child.id);
    EXPECT_TRUE(modules.count("user32.dll")) << "the module list was not read";
    EXPECT_EQ(floor.oleAndShell, modules.count("shell32.dll") == 1);
    EXPECT_EQ(floor.controls, ControlTexts(window));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, WaitChild(child));
    KillChild(child);
  }
}

}  // namespace
