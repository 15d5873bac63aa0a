// The real KestrovRepair.exe under Wine, looked at only from outside: one click's copies, registrations, notice and
// launch, the programs it starts, and the folders it may find itself in.
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class RepairTest : public SimulatorFolderTest {
 protected:
  RepairTest() : SimulatorFolderTest("repair") {}

  // Clicks the button as the mouse would, without waiting for the handler.
  static void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
};

TEST_F(RepairTest, OneClickCopiesRegistersNotifiesAndThenLaunches) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  ExpectSystemCopiesEqual(folder);
  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  // Each program started with its first window shown normally.
  for (const RegistrationEvent& start : RegistrationStarts(registrationLog))
    EXPECT_EQ(kShownNormally, start.startup) << start.baseName();
  const auto starts = WaitForSimulator(1);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(folder + "\\" + kSimulatorName, starts[0].exe);
  EXPECT_EQ(folder, starts[0].currentDirectory);
  EXPECT_EQ("\"" + folder + "\\" + kSimulatorName + "\"", starts[0].commandLine);
  EXPECT_EQ(kShownNormally, starts[0].startup);
  // The window stays open and usable: the second click below shows it.
  EXPECT_TRUE(IsWindowEnabled(tool.window()));
  EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0));

  // A second click runs the whole sequence again.
  simulatorStartsBefore = 1;
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool, 6);
  Names twice = kRegistrationOrder;
  twice.insert(twice.end(), kRegistrationOrder.begin(), kRegistrationOrder.end());
  EXPECT_EQ(twice, Registrations(registrationLog));
  EXPECT_EQ(2u, WaitForSimulator(2).size());
}

// The simulator that a repair starts stays up here until the driver opens its gate. Meanwhile the window answers a
// click on help, which a tool that waited for the simulator to end could not do: on Windows its window would hang
// until the simulator closed.
TEST_F(RepairTest, TheWindowAnswersWhileTheSimulatorItStartedRunsOn) {
  LayOutSimulatorFolder(folder);
  const std::string gate = scratch / "simulator.gate";
  ToolRun tool(exe, EnvironmentWith({"KESTROV_SIMULATOR_GATE=" + gate}).c_str());
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  ASSERT_EQ(1u, WaitForSimulator(1).size());

  const HelpBoxSeen help = ClickHelpAndClose(tool, [&](HWND) {
    EXPECT_FALSE(SimulatorStarts(simulatorLog)[0].ended) << "the gate was opened by someone else";
  });
  ASSERT_TRUE(help.shown) << "the window does not answer while the simulator runs";
  EXPECT_EQ("信息：", help.view.caption);
  EXPECT_TRUE(help.gone);

  ASSERT_TRUE(WriteFileBytes(gate, ""));
  EXPECT_TRUE(WaitUntil([&] { return SimulatorStarts(simulatorLog)[0].ended; }, 10000)) << "the simulator ran on";
  EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0));
}

// The tool is started holding an inheritable handle of the driver's: the write end of a pipe. Once the tool has
// ended, the pipe's reader sees its end while the simulator that the tool started still runs (its gate is shut), so
// neither the simulator nor the registrations, gone by then, got the tool's handles. The handle is not the tool's
// standard output: Wine hands a parent's standard handles on to a child started to inherit nothing (seen with
// console programs), so such a handle would reach the simulator whatever the tool asked for.
TEST_F(RepairTest, ProgramsTheToolStartsInheritNoneOfItsHandles) {
  LayOutSimulatorFolder(folder);
  const std::string gate = scratch / "simulator.gate";
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, &inheritable, 0));
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  const std::string environment = EnvironmentWith({"KESTROV_SIMULATOR_GATE=" + gate});
  ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).InheritingHandles());
  CloseHandle(writer);  // the tool holds the only write end now
  ASSERT_NE(nullptr, tool.window());
  auto pipeEnded = [&] {
    DWORD available = 0;
    return !PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
  };
  EXPECT_FALSE(pipeEnded()) << "the tool did not get the handle";

  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  ASSERT_EQ(1u, WaitForSimulator(1).size());
  EXPECT_TRUE(WaitProcessesGone("regsvr32.exe")) << "the registrations ran on";
  PostMessageW(tool.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, tool.waitExit());

  EXPECT_TRUE(WaitUntil(pipeEnded, 10000)) << "a program that the tool started holds the tool's handle";
  EXPECT_FALSE(SimulatorStarts(simulatorLog)[0].ended) << "the simulator ended first: the order tells nothing";
  CloseHandle(reader);
  ASSERT_TRUE(WriteFileBytes(gate, ""));
  EXPECT_TRUE(WaitUntil([&] { return SimulatorStarts(simulatorLog)[0].ended; }, 10000)) << "the simulator ran on";
}

// Here each registration waits, between its "start" and its "end", for a gate that the driver opens only once it has
// seen the notice. The repair waits at most a second for each regsvr32 to be ready for input and never for one to
// end, so the three run side by side and the notice comes up while they all still run; a tool that waited for a
// registration to end would never show it. The driver writes "notice" into the same log when it sees the notice, so
// the log's order is the order of the events; nothing is timed.
TEST_F(RepairTest, RegistrationsOverlapAndTheNoticeComesBeforeTheFirstHasEnded) {
  LayOutSimulatorFolder(folder);
  const std::string gate = scratch / "registrations.gate";
  ToolRun tool(exe, EnvironmentWith({"KESTROV_REGISTRATION_GATE=" + gate}).c_str());
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  // The limit only ends the wait for a tool that never shows the notice; the gate opens either way.
  const HWND notice = WaitForBox(tool.processId(), "信息：", 30000);
  const bool noted = notice && AppendDriverEvent(registrationLog, "notice");
  ASSERT_TRUE(WriteFileBytes(gate, "open"));
  ASSERT_NE(nullptr, notice) << "no notice while the registrations were held";
  ASSERT_TRUE(noted);

  // "start msstdfmt", "notice", "end msstdfmt", ... in the order they happened.
  std::vector<std::string> order;
  auto readOrder = [&] {
    order.clear();
    for (const RegistrationEvent& event : RegistrationEvents(registrationLog))
      order.push_back(event.event == "notice" ? event.event : event.event + " " + event.baseName());
    return std::count_if(order.begin(), order.end(), [](const std::string& e) { return e.rfind("end ", 0) == 0; });
  };
  EXPECT_TRUE(WaitUntil([&] { return readOrder() == 3; }, 30000)) << "three registrations ended";
  ConfirmNotice(tool);
  std::string seen;
  for (const std::string& event : order) seen += event + "; ";
  auto at = [&](const std::string& event) {
    const auto found = std::find(order.begin(), order.end(), event);
    EXPECT_NE(order.end(), found) << event << " missing from " << seen;
    return found - order.begin();
  };
  for (size_t i = 1; i < kRegistrationOrder.size(); ++i)
    EXPECT_LT(at("start " + kRegistrationOrder[i]), at("end " + kRegistrationOrder[i - 1]))
        << kRegistrationOrder[i] << " started only after " << kRegistrationOrder[i - 1] << " had ended: " << seen;
  for (const std::string& name : kRegistrationOrder)
    EXPECT_LT(at("notice"), at("end " + name)) << "the notice came only after " << name << " had ended: " << seen;
}

// The tool has the system's regsvr32 of its own bitness register the copies. For the shipped 32-bit tool on 64-bit
// Windows (WoW64) its copies to "C:\\Windows\\System32" land in SysWOW64 and its regsvr32 is SysWOW64's; the files and
// the programs are looked at from the 64-bit side, with the file-system redirection of this 32-bit driver turned off.
TEST_F(RepairTest, CopiesAndRegistrationsUseTheSystemFolderOfTheToolsBitness) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  char system[MAX_PATH] = {}, systemWow64[MAX_PATH] = {};
  GetWindowsDirectoryA(system, sizeof system);
  lstrcatA(system, "\\system32");  // the real one, as a 64-bit program sees it
  ASSERT_NE(0u, GetSystemWow64DirectoryA(systemWow64, sizeof systemWow64)) << "a 64-bit Windows has SysWOW64";
  const std::string copiesIn = SystemProgramFolder(), notIn = wow64 ? system : systemWow64;
  const std::string bits = sizeof(void*) == 4 ? "32 wow64" : "64";
  std::printf("the tool under test is %s-bit%s\n", sizeof(void*) == 4 ? "32" : "64", wow64 ? ", under WoW64" : "");

  LayOutSimulatorFolder(folder);
  {
    const NativeFileView native;
    for (const Component& component : kComponents) RemoveFile(notIn + "\\" + component.fileName);
  }
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  {
    const NativeFileView native;
    for (const Component& component : kComponents) {
      std::string source, copy;
      EXPECT_TRUE(ReadFileBytes(SourceOf(folder, component), &source)) << component.fileName;
      EXPECT_TRUE(ReadFileBytes(copiesIn + "\\" + component.fileName, &copy))
          << component.fileName << " in " << copiesIn;
      EXPECT_TRUE(source == copy) << component.fileName << " differs from its source";
      EXPECT_FALSE(FileExists(notIn + "\\" + component.fileName)) << component.fileName << " in " << notIn;
    }
  }

  const std::vector<RegistrationEvent> starts = RegistrationStarts(registrationLog);
  ASSERT_EQ(3u, starts.size());
  for (const RegistrationEvent& start : starts) {
    ExpectSystemRegsvr32(start);
    EXPECT_EQ(bits, start.bits) << start.baseName();
  }
  EXPECT_EQ(1u, WaitForSimulator(1).size());
}

TEST_F(RepairTest, WithoutTheComponentFolderOnlyTheCopiesFail) {
  // Copies of an earlier run are in the system folder; they are registered again as they are.
  LayOutSimulatorFolder(folder, Components::kMissing);
  std::string earlier;
  ASSERT_TRUE(ReadFileBytes(HelperPath("standin_component.dll"), &earlier));
  earlier += "earlier run";
  for (const Component& component : kComponents) ASSERT_TRUE(WriteFileBytes(SystemCopyOf(component), earlier));
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  for (const Component& component : kComponents) {
    std::string copy;
    ASSERT_TRUE(ReadFileBytes(SystemCopyOf(component), &copy));
    EXPECT_EQ(earlier, copy) << component.fileName;
  }
  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  EXPECT_EQ(1u, WaitForSimulator(1).size());
}

TEST_F(RepairTest, DestinationHeldOpenIsLeftAsItWasAndStillRegistered) {
  LayOutSimulatorFolder(folder);
  const Component& held = kComponents[1];
  ASSERT_TRUE(CopyFileOver(HelperPath("standin_component.dll"), SystemCopyOf(held)));
  // The source differs from what the system folder holds.
  std::string source;
  ASSERT_TRUE(ReadFileBytes(SourceOf(folder, held), &source));
  ASSERT_TRUE(WriteFileBytes(SourceOf(folder, held), source + "newer"));
  HANDLE open =
      CreateFileW(Wide(SystemCopyOf(held)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, open);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  CloseHandle(open);
  std::string copy;
  ASSERT_TRUE(ReadFileBytes(SystemCopyOf(held), &copy));
  EXPECT_EQ(source, copy) << "the held destination changed";
  for (const Component& other : {kComponents[0], kComponents[2]}) {
    std::string expected, actual;
    ReadFileBytes(SourceOf(folder, other), &expected);
    ReadFileBytes(SystemCopyOf(other), &actual);
    EXPECT_EQ(expected, actual) << other.fileName;
  }
  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  EXPECT_EQ(1u, WaitForSimulator(1).size());
}

TEST_F(RepairTest, FolderWithBlanksLaunchesTheSimulatorNotAPlantedPrefix) {
  const std::string blanks = scratch / "My Tools";
  LayOutSimulatorFolder(blanks);
  // What an unquoted "...\My Tools\Kestrov汉化版.exe" would start.
  ASSERT_TRUE(CopyFileOver(HelperPath("standin_simulator.exe"), scratch / "My.exe"));
  ToolRun tool(blanks + "\\KestrovRepair.exe");
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  ExpectSystemCopiesEqual(blanks);
  const auto starts = WaitForSimulator(1);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(blanks + "\\" + kSimulatorName, starts[0].exe);
  EXPECT_EQ(blanks, starts[0].currentDirectory);
}

TEST_F(RepairTest, ToolInADriveRootJoinsPathsWithOneBackslash) {
  // K: is mapped by the test harness to a folder of its own.
  const std::string root = "K:";
  LayOutSimulatorFolder(root);
  ToolRun tool(root + "\\KestrovRepair.exe");
  ASSERT_NE(nullptr, tool.window());
  Click(tool.control(kRepairButton));
  ConfirmNotice(tool);
  ExpectSystemCopiesEqual(root);
  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  const auto starts = WaitForSimulator(1);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ("\"K:\\Kestrov汉化版.exe\"", starts[0].commandLine);
  EXPECT_EQ("K:\\", starts[0].currentDirectory);
  tool.bringToFront();
  PressKey(VK_ESCAPE);
  EXPECT_EQ(0u, tool.waitExit());
  RemoveTree(root + "\\" + kComponentFolder);
  RemoveFile("K:\\KestrovRepair.exe");
  RemoveFile(root + "\\" + kSimulatorName);
}

}  // namespace
