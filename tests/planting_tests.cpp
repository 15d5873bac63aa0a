// The real KestrovRepair.exe under Wine with programs and libraries planted where an elevated tool must not take them
// from: its own folder, which other programs may write to, and the folder it was started from.
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, sizeof folder);
  return folder;
}

class PlantingTest : public SimulatorFolderTest {
 protected:
  PlantingTest() : SimulatorFolderTest("planting") {}
  void SetUp() override {
    ASSERT_TRUE(StartedWithDllOverrides("uxtheme=n,b"));
    SimulatorFolderTest::SetUp();
    SetEnvironmentVariableA("KESTROV_PLANTED_LOG", plantedLog.c_str());
  }
  void TearDown() override {
    SimulatorFolderTest::TearDown();
    DeleteFileA(systemDependency.c_str());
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
    ASSERT_TRUE(CopyFileA(HelperPath("standin_simulator.exe").c_str(), planted.c_str(), FALSE)) << planted;
  ToolRun tool(exe, ToolStart().StartedIn(launchedFrom.c_str()));
  ASSERT_NE(nullptr, tool.window());
  Repair(tool);

  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  for (const RegistrationEvent& start : RegistrationStarts(registrationLog)) {
    ExpectSystemRegsvr32(start);
    EXPECT_STRCASEEQ(SystemFolder().c_str(), start.currentDirectory.c_str()) << start.baseName();
  }
  // Only the simulator itself.
  const std::vector<SimulatorStart> starts = SimulatorStarts(simulatorLog);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(folder + "\\" + kSimulatorName, starts[0].exe);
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(registrationLog.c_str());
    DeleteFileA(plantedLog.c_str());
    LayOutSimulatorFolder(folder);
    const Component& needy = kComponents[2];
    ASSERT_TRUE(CopyFileA(HelperPath("standin_component_needy.dll").c_str(), SourceOf(folder, needy).c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileA(HelperPath("kestrov_dependency.dll").c_str(), (folder + "\\kestrov_dependency.dll").c_str(), FALSE));
    if (c.dependencyInSystemFolder) {
      ASSERT_TRUE(CopyFileA(HelperPath("kestrov_dependency.dll").c_str(), systemDependency.c_str(), FALSE));
    }
    ToolRun tool(exe);
    ASSERT_NE(nullptr, tool.window());
    Repair(tool);
    EXPECT_EQ(c.registered, Registrations(registrationLog));
    for (const std::string& line : ReadLogLines(plantedLog))
      EXPECT_EQ(std::string::npos, line.find(folder)) << "loaded from the tool's folder: " << line;
    DeleteFileA(systemDependency.c_str());
  }
}

// Also where the system lacks SetDefaultDllDirectories, as Windows 7 without its loader update does: there the tool's
// folder stays first in the search, and only what the tool loaded from the system folder beforehand keeps the planted
// copy out.
TEST_F(PlantingTest, AUxthemePlantedBesideTheToolIsNotLoaded) {
  const struct {
    const char* name;
    std::string tool;
  } cases[] = {
      {"the loader takes SetDefaultDllDirectories", BuiltTool()},
      {"the loader lacks SetDefaultDllDirectories", HelperPath("KestrovRepairWithoutLoaderUpdate.exe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(plantedLog.c_str());
    const std::string home = scratch / c.name;
    LayOutSimulatorFolder(home, Components::kMissing, c.tool);
    // A library that user32 loads by name when the tool makes its windows, after the tool's entry point.
    const std::string planted = home + "\\uxtheme.dll";
    ASSERT_TRUE(CopyFileA(HelperPath("kestrov_dependency.dll").c_str(), planted.c_str(), FALSE));
    ToolRun tool(home + "\\KestrovRepair.exe");
    ASSERT_NE(nullptr, tool.window());
    // A box makes more windows, of another class.
    const HelpBoxSeen box = ClickHelpAndClose(tool);
    ASSERT_TRUE(box.shown);
    ASSERT_TRUE(box.gone);
    PostMessageA(tool.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, tool.waitExit());
    EXPECT_EQ(std::vector<std::string>{}, ReadLogLines(plantedLog));
  }
}

}  // namespace
