// The real KestrovRepair.exe under Wine with programs and libraries planted where an elevated tool must not take them
// from: its own folder, which other programs may write to, and the folder it was started from. Each plant is also shown
// to be run or loaded by a program without the tool's care, in the same Wine environment: without that control an
// empty log would also follow from a plant that nothing could ever load.
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Wine prefers its builtin libraries to a copy in the program's folder; with n,b it searches for these as Windows does
// for a library that is not a KnownDLL. ctest starts the driver with it, and every program started here inherits it.
constexpr char kOverrides[] = "shell32,dwmapi,cryptbase,profapi,uxtheme,propsys,userenv,ntmarta,apphelp,oleacc=n,b";

// What code in the tool's process loads by name once the tool has started on Windows 7, and that Windows 7 does not
// keep among its KnownDLLs: user32 and uxtheme load dwmapi, OLE, the copies and the shell load cryptbase, profapi,
// version, propsys, userenv and ntmarta, shell32 delay-loads apphelp, and an accessibility client has oleacc loaded.
const std::vector<std::string> kLoadedByName = {"dwmapi.dll",  "cryptbase.dll", "profapi.dll", "version.dll",
                                                "uxtheme.dll", "propsys.dll",   "userenv.dll", "ntmarta.dll",
                                                "apphelp.dll", "oleacc.dll"};
// Those that can be planted under Wine: Wine's own libraries import version.dll, so every process has it in memory
// before its entry point, from the first folder the loader searches. That the tool loads it beforehand all the same
// shows in the list of what it loads (OnTheWindows7PathTheToolLoadsEachNameFromTheSystemFolderFirst).
std::vector<std::string> Plantable() {
  std::vector<std::string> names;
  for (const std::string& name : kLoadedByName)
    if (name != "version.dll") names.push_back(name);
  return names;
}

std::string SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return Utf8(folder);
}

// While it lives, the system folder holds a stand-in (the planted library, which logs where it was loaded from) for
// each of `names` that Wine's prefix lacks and Windows 7 has, such as cryptbase, profapi and ntmarta, so that the
// tool has a system copy to take; each goes again at the end.
class SystemCopies {
 public:
  SystemCopies(const std::vector<std::string>& names, const std::string& standIn) {
    for (const std::string& name : names) {
      const std::string path = SystemFolder() + "\\" + name;
      if (!FileExists(path) && CopyFileOver(standIn, path)) placed_.push_back(path);
    }
  }
  ~SystemCopies() {
    for (const std::string& path : placed_) RemoveFile(path);
  }
  SystemCopies(const SystemCopies&) = delete;
  SystemCopies& operator=(const SystemCopies&) = delete;

 private:
  std::vector<std::string> placed_;
};

class PlantingTest : public SimulatorFolderTest {
 protected:
  PlantingTest() : SimulatorFolderTest("planting") {}
  void SetUp() override {
    ASSERT_TRUE(StartedWithDllOverrides(kOverrides));
    SimulatorFolderTest::SetUp();
    SetEnvironmentVariableW(L"KESTROV_PLANTED_LOG", Wide(plantedLog).c_str());
  }
  void TearDown() override {
    SimulatorFolderTest::TearDown();
    RemoveFile(systemDependency);
  }

  // The libraries planted beside a tool in `home` that some program loaded, as their file names.
  std::set<std::string> LoadedFrom(const std::string& home) const {
    std::set<std::string> loaded;
    for (const std::string& line : ReadLogLines(plantedLog)) {
      const std::string library = line.substr(0, line.find('\t'));
      const size_t slash = library.rfind('\\');
      if (slash != std::string::npos && lstrcmpiA(library.substr(0, slash).c_str(), home.c_str()) == 0)
        loaded.insert(library.substr(slash + 1));
    }
    return loaded;
  }

  const std::string plantedLog = scratch / "planted.log";
  const std::string systemDependency = SystemCopyOf({"", "kestrov_dependency.dll"});
};

TEST_F(PlantingTest, RegistrationsRunTheSystemsRegsvr32NotOnePlantedBesideTheToolOrWhereItWasStarted) {
  LayOutSimulatorFolder(folder);
  // The planted regsvr32 is the stand-in simulator: each start of it is logged like the simulator's.
  const std::string launchedFrom = scratch / "下载";
  ASSERT_TRUE(MakeFolders(launchedFrom));
  for (const std::string& planted : {folder + "\\regsvr32.exe", launchedFrom + "\\regsvr32.exe"})
    ASSERT_TRUE(CopyFileOver(HelperPath("standin_simulator.exe"), planted)) << planted;
  {
    ToolRun tool(exe, ToolStart().StartedIn(launchedFrom.c_str()));
    ASSERT_NE(nullptr, tool.window());
    Repair(tool);
    PostMessageW(tool.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.waitExit());
  }

  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  for (const RegistrationEvent& start : RegistrationStarts(registrationLog)) {
    ExpectSystemRegsvr32(start);
    EXPECT_STRCASEEQ(SystemFolder().c_str(), start.currentDirectory.c_str()) << start.baseName();
  }
  // Only the simulator itself.
  const std::vector<SimulatorStart> starts = SimulatorStarts(simulatorLog);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(folder + "\\" + kSimulatorName, starts[0].exe);

  // The control: a program that names regsvr32 without its folder, started from the same folder, runs each plant.
  const std::string probeBesideThePlant = folder + "\\probe.exe";
  ASSERT_TRUE(CopyFileOver(HelperPath("probe.exe"), probeBesideThePlant));
  const struct {
    const char* name;
    std::string probe;
    std::string planted;  // the regsvr32 it runs
  } controls[] = {
      {"a program in the tool's folder", probeBesideThePlant, folder + "\\regsvr32.exe"},
      {"a program elsewhere, started in the same folder", HelperPath("probe.exe"), launchedFrom + "\\regsvr32.exe"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    RemoveFile(simulatorLog);
    Child probe = StartChild("\"" + c.probe + "\" run regsvr32 /s msstdfmt.dll", launchedFrom.c_str());
    ASSERT_EQ(0u, WaitChild(probe));
    const std::vector<SimulatorStart> ran = SimulatorStarts(simulatorLog);
    ASSERT_EQ(1u, ran.size());
    EXPECT_EQ(c.planted, ran[0].exe);
  }
}

TEST_F(PlantingTest, AComponentDoesNotGetALibraryFromTheToolsFolder) {
  const struct {
    const char* name;
    bool dependencyInSystemFolder;  // as well as beside the tool
    std::vector<std::string> registered;
  } cases[] = {
      {"library only beside the tool", false, {"MSCOMCTL", "COMDLG32"}},
      // The needy component does register where the system folder holds what it needs.
      {"library in the system folder too", true, kRegistrationOrder},
  };
  const Component& needy = kComponents[2];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveFile(registrationLog);
    RemoveFile(plantedLog);
    LayOutSimulatorFolder(folder);
    ASSERT_TRUE(CopyFileOver(HelperPath("standin_component_needy.dll"), SourceOf(folder, needy)));
    ASSERT_TRUE(CopyFileOver(HelperPath("kestrov_dependency.dll"), folder + "\\kestrov_dependency.dll"));
    if (c.dependencyInSystemFolder) {
      ASSERT_TRUE(CopyFileOver(HelperPath("kestrov_dependency.dll"), systemDependency));
    }
    ToolRun tool(exe);
    ASSERT_NE(nullptr, tool.window());
    Repair(tool);
    EXPECT_EQ(c.registered, Registrations(registrationLog));
    for (const std::string& line : ReadLogLines(plantedLog))
      EXPECT_EQ(std::string::npos, line.find(folder)) << "loaded from the tool's folder: " << line;
    RemoveFile(systemDependency);
  }

  // The control: the same regsvr32 on the same copy of the component, started in the tool's folder, loads the plant
  // and registers the component.
  RemoveFile(registrationLog);
  RemoveFile(plantedLog);
  ASSERT_TRUE(FileExists(SystemCopyOf(needy)));
  Child control =
      StartChild("\"" + SystemProgramFolder() + "\\regsvr32.exe\" /s " + SystemCopyOf(needy), folder.c_str());
  EXPECT_EQ(0u, WaitChild(control));
  EXPECT_EQ(std::set<std::string>{"kestrov_dependency.dll"}, LoadedFrom(folder));
  EXPECT_EQ(std::vector<std::string>{needy.baseName}, Registrations(registrationLog));
}

// The tool as the shipped exe, as on Windows 7 without its loader update (the tool's folder stays first in the search,
// and only what the tool loaded from the system folder beforehand keeps a planted copy out), and the control without
// either step, which shows that the plant is loaded where nothing keeps it out.
struct ToolBuild {
  const char* name;
  std::string tool;
};
const ToolBuild kShipped = {"the loader takes SetDefaultDllDirectories", BuiltTool()};
const ToolBuild kWithoutLoaderUpdate = {"the loader lacks SetDefaultDllDirectories",
                                        HelperPath("KestrovRepairWithoutLoaderUpdate.exe")};
const ToolBuild kUnrestricted = {"control: no step on the library search",
                                 HelperPath("KestrovRepairWithoutLibraryRestriction.exe")};

TEST_F(PlantingTest, AUxthemePlantedBesideTheToolIsNotLoaded) {
  const struct {
    ToolBuild build;
    bool loaded;
  } cases[] = {{kShipped, false}, {kWithoutLoaderUpdate, false}, {kUnrestricted, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build.name);
    RemoveFile(plantedLog);
    const std::string home = scratch / c.build.name;
    LayOutSimulatorFolder(home, Components::kMissing, c.build.tool);
    // A library that user32 loads by name when the tool makes its windows, after the tool's entry point.
    ASSERT_TRUE(CopyFileOver(HelperPath("kestrov_dependency.dll"), home + "\\uxtheme.dll"));
    ToolRun tool(home + "\\KestrovRepair.exe");
    ASSERT_NE(nullptr, tool.window());
    // A box makes more windows, of another class.
    const HelpBoxSeen box = ClickHelpAndClose(tool);
    ASSERT_TRUE(box.shown);
    ASSERT_TRUE(box.gone);
    PostMessageW(tool.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.waitExit());
    EXPECT_EQ(c.loaded ? std::set<std::string>{"uxtheme.dll"} : std::set<std::string>{}, LoadedFrom(home));
  }
}

// Code in the tool's process that loads a library by name once the tool runs: the stand-in shell32 does so when the
// tool asks it whether the user is an administrator, as the real shell32 loads apphelp, which it delay-loads, when the
// tool's ShellExecuteW runs it, and as the system loads oleacc when an accessibility client looks at a window. Each
// name that Windows 7 loads so is planted, and one that no Windows loads.
TEST_F(PlantingTest, ALibraryLoadedByNameInTheToolsProcessIsNotTakenFromTheToolsFolder) {
  std::vector<std::string> planted = {"kestrov_dependency.dll"};
  const std::vector<std::string> plantable = Plantable();
  planted.insert(planted.end(), plantable.begin(), plantable.end());
  const SystemCopies windows7(kLoadedByName, HelperPath("kestrov_dependency.dll"));
  const struct {
    ToolBuild build;
    std::set<std::string> loaded;
  } cases[] = {
      {kShipped, {}},
      // Without SetDefaultDllDirectories nothing takes the tool's folder out of the search: a name that the tool did
      // not load beforehand is found there, as it is on Windows 7 without its loader update. Expected here, so that
      // this row shows the tool really took that path, and the names it does load beforehand are kept out by that
      // alone.
      {kWithoutLoaderUpdate, {"kestrov_dependency.dll"}},
      {kUnrestricted, std::set<std::string>(planted.begin(), planted.end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build.name);
    RemoveFile(plantedLog);
    const std::string home = scratch / c.build.name;
    const std::string shellLog = scratch / (std::string(c.build.name) + ".shell.log");
    LayOutSimulatorFolder(home, Components::kMissing, c.build.tool);
    PlaceStandInShell(home);
    std::string names;
    for (const std::string& name : planted) {
      ASSERT_TRUE(CopyFileOver(HelperPath("kestrov_dependency.dll"), home + "\\" + name));
      names += (names.empty() ? "" : ",") + name;
    }
    const std::string environment = EnvironmentWith({"KESTROV_SHELL_LOG=" + shellLog, "KESTROV_SHELL_LOADS=" + names});
    ToolRun tool(home + "\\KestrovRepair.exe", environment.c_str());
    ASSERT_NE(nullptr, tool.window());
    PostMessageW(tool.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.waitExit());
    // The stand-in was called, and loaded each name: the plant's log is read only once that is known.
    const std::vector<std::string> calls = ReadLogLines(shellLog);
    ASSERT_EQ(1 + planted.size(), calls.size());
    EXPECT_EQ("IsUserAnAdmin -> 1", calls[0]);
    EXPECT_EQ(c.loaded, LoadedFrom(home));
  }
}

// The tool as on Windows 7 without its loader update lists each library its own code loads, with the flags it passes,
// and the moment it initialises OLE: every name Windows 7 loads by name into its process, by its path in the system
// folder, loaded before OLE or a window could ask for one, and each library before those that load it (the table's
// order).
TEST_F(PlantingTest, OnTheWindows7PathTheToolLoadsEachNameFromTheSystemFolderFirst) {
  const SystemCopies windows7(kLoadedByName, HelperPath("kestrov_dependency.dll"));
  const std::string home = scratch / "windows7", preloadLog = scratch / "preload.log";
  LayOutSimulatorFolder(home, Components::kMissing, kWithoutLoaderUpdate.tool);
  {
    const std::string environment = EnvironmentWith({"KESTROV_PRELOAD_LOG=" + preloadLog});
    ToolRun tool(home + "\\KestrovRepair.exe", environment.c_str());
    ASSERT_NE(nullptr, tool.window());
    PostMessageW(tool.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.waitExit());
  }
  std::vector<std::string> names;
  bool oleInitialised = false;
  for (const std::string& line : ReadLogLines(preloadLog)) {
    if (line == "OleInitialize") {
      oleInitialised = true;
      continue;
    }
    const size_t tab = line.find('\t'), end = line.rfind('\t');
    ASSERT_NE(tab, end) << line;
    const std::string flags = line.substr(0, tab), path = line.substr(tab + 1, end - tab - 1);
    const size_t slash = path.rfind('\\');
    EXPECT_FALSE(oleInitialised) << path << " loaded only after OLE was initialised";
    // LOAD_WITH_ALTERED_SEARCH_PATH: what a library imports is looked for beside it, not beside the tool.
    EXPECT_EQ("8", flags) << path;
    EXPECT_EQ("loaded", line.substr(end + 1)) << path;
    EXPECT_STRCASEEQ(SystemFolder().c_str(), path.substr(0, slash).c_str());
    std::string name = path.substr(slash + 1);
    CharLowerBuffA(&name[0], static_cast<DWORD>(name.size()));
    names.push_back(name);
  }
  EXPECT_TRUE(oleInitialised) << "the log shows no OleInitialize: it tells nothing of the order";
  EXPECT_EQ(kLoadedByName, names);
}

// A library the tool loads from the system folder beforehand may import another by name. Here the system's profapi is
// a library that imports kestrov_dependency.dll, which lies in the system folder and is also planted beside the tool:
// the tool, as on Windows 7 without its loader update, takes the system's. The control, a program in the same folder
// that loads the same profapi with no flags, takes the plant.
TEST_F(PlantingTest, ALibraryTheToolLoadsBeforehandGetsItsOwnImportsFromTheSystemFolder) {
  const SystemCopies importing({"profapi.dll"}, HelperPath("standin_component_needy.dll"));
  const std::string home = scratch / "windows7";
  LayOutSimulatorFolder(home, Components::kMissing, kWithoutLoaderUpdate.tool);
  ASSERT_TRUE(CopyFileOver(HelperPath("kestrov_dependency.dll"), home + "\\kestrov_dependency.dll"));
  ASSERT_TRUE(CopyFileOver(HelperPath("kestrov_dependency.dll"), systemDependency));
  {
    ToolRun tool(home + "\\KestrovRepair.exe");
    ASSERT_NE(nullptr, tool.window());
    PostMessageW(tool.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.waitExit());
  }
  const std::vector<std::string> loads = ReadLogLines(plantedLog);
  ASSERT_EQ(1u, loads.size()) << "the tool did not load profapi's import, or loaded it twice";
  EXPECT_STRCASEEQ(systemDependency.c_str(), loads[0].substr(0, loads[0].find('\t')).c_str());
  EXPECT_EQ(std::set<std::string>{}, LoadedFrom(home));

  RemoveFile(plantedLog);
  ASSERT_TRUE(CopyFileOver(HelperPath("probe.exe"), home + "\\probe.exe"));
  Child control = StartChild("\"" + home + "\\probe.exe\" load " + SystemFolder() + "\\profapi.dll");
  EXPECT_EQ(0u, WaitChild(control));
  EXPECT_EQ(std::set<std::string>{"kestrov_dependency.dll"}, LoadedFrom(home));
}

}  // namespace
