// The fixture of a test that runs the real tool in a throw-away simulator folder, with the stand-ins' logs set.
#pragma once

#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The order the tool registers the components in, by base name.
extern const std::vector<std::string> kRegistrationOrder;

// A scratch folder with the simulator folder `folder` in it (laid out by each test), the tool `exe` there, and the
// logs the stand-in components and simulator write to, named to them through the environment that every tool this
// driver starts inherits. No copy of a component is left in the system folder before or after a test.
class SimulatorFolderTest : public ::testing::Test {
 protected:
  explicit SimulatorFolderTest(const char* scratchName, const char* folderName = "模拟器")
      : scratch(scratchName), folder(scratch / folderName) {}
  void SetUp() override;
  void TearDown() override;

  // Waits for the launch notice, checks it and what has happened by then, and closes it.
  void ConfirmNotice(const ToolRun& tool, size_t registrationsBefore = 3);
  // One repair to its end: the click, the notice closed, every registration it started ended and the simulator
  // started (a simulator still starting when the test removes its folder would outlive the test).
  void Repair(const ToolRun& tool);
  bool WaitForRegistrations(size_t count);
  // The simulator's starts, once there are `count` or the wait has given up.
  std::vector<SimulatorStart> WaitForSimulator(size_t count);
  // Expects each component's copy in the system folder to hold its source's bytes in `simulatorFolder`.
  void ExpectSystemCopiesEqual(const std::string& simulatorFolder);

  ScratchFolder scratch;
  const std::string registrationLog = scratch / "registrations.log";
  const std::string simulatorLog = scratch / "simulator.log";
  const std::string folder;
  const std::string exe = folder + "\\KestrovRepair.exe";
  size_t simulatorStartsBefore = 0;  // starts that ConfirmNotice finds before its notice is closed
};

// The same, for a tool with the stand-in shell32 beside it (PlaceStandInShell), which Wine loads in place of its own
// only with WINEDLLOVERRIDES=shell32=n,b: ctest starts such a driver with it, and the tool inherits it. The stand-in
// records the tool's calls into it in `shellLog`.
class StandInShellTest : public SimulatorFolderTest {
 protected:
  using SimulatorFolderTest::SimulatorFolderTest;
  void SetUp() override {
    ASSERT_TRUE(StartedWithDllOverrides("shell32=n,b"));
    SimulatorFolderTest::SetUp();
  }

  // The tool's environment: the stand-in shell32 in place of Wine's, answering `answer`; `more` settings besides.
  std::string Environment(const char* answer, const std::vector<std::string>& more = {}) const {
    return StandInShellEnvironment(answer, shellLog, more);
  }

  const std::string shellLog = scratch / "shell.log";
};
