// The fixture of a test that runs the real tool in a throw-away simulator folder.
#include "tests/support/simulator_folder_test.h"

// Base names only, in the order the tool registers them.
const std::vector<std::string> kRegistrationOrder = {"msstdfmt", "MSCOMCTL", "COMDLG32"};

// Leftover system copies are removed before anything runs. The log paths go into this process's
// environment as UTF-16, so every tool started afterwards inherits them.
void SimulatorFolderTest::SetUp() {
  RemoveSystemCopies();
  SetEnvironmentVariableW(L"KESTROV_REGISTRATION_LOG", Wide(registrationLog).c_str());
  SetEnvironmentVariableW(L"KESTROV_SIMULATOR_LOG", Wide(simulatorLog).c_str());
}

void SimulatorFolderTest::TearDown() { RemoveSystemCopies(); }

// Every check runs while the notice is open; only then is OK pressed. simulatorStartsBefore is set
// by the test beforehand.
void SimulatorFolderTest::ConfirmNotice(const ToolRun& tool, size_t registrationsBefore) {
  HWND notice = WaitForBox(tool.processId(), "信息：");
  ASSERT_NE(nullptr, notice);
  const BoxView view = ReadBox(notice);
  EXPECT_EQ("将尝试打开模拟器，", view.text);
  EXPECT_FALSE(view.hasIcon);
  EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
  EXPECT_FALSE(IsWindowEnabled(tool.window())) << "the notice is task-modal";
  EXPECT_EQ(simulatorStartsBefore, SimulatorStarts(simulatorLog).size())
      << "simulator started before the notice closed";
  EXPECT_TRUE(WaitForRegistrations(registrationsBefore))
      << "the registrations did not all start while the notice was open";
  PressBoxButton(notice, IDOK);
  WaitWindowGone(notice);
}

void SimulatorFolderTest::Repair(const ToolRun& tool) {
  const size_t simulatorStarts = SimulatorStarts(simulatorLog).size();
  // Posted, not sent, so this thread is not held up while the tool opens its modal notice.
  PostMessageW(tool.control(kRepairButton), BM_CLICK, 0, 0);
  HWND notice = WaitForBox(tool.processId(), "信息：");
  ASSERT_NE(nullptr, notice);
  PressBoxButton(notice, IDOK);
  ASSERT_TRUE(WaitWindowGone(notice));
  ASSERT_TRUE(WaitProcessesGone("regsvr32.exe"));
  // There must be strictly more starts than before the click.
  ASSERT_LT(simulatorStarts, WaitForSimulator(simulatorStarts + 1).size());
}

bool SimulatorFolderTest::WaitForRegistrations(size_t count) {
  return WaitUntil([&] { return Registrations(registrationLog).size() >= count; }, 10000);
}

std::vector<SimulatorStart> SimulatorFolderTest::WaitForSimulator(size_t count) {
  // The wait's result is dropped; the caller judges by the size of what is returned.
  WaitUntil([&] { return SimulatorStarts(simulatorLog).size() >= count; }, 10000);
  return SimulatorStarts(simulatorLog);
}

void SimulatorFolderTest::ExpectSystemCopiesEqual(const std::string& simulatorFolder) {
  for (const Component& component : kComponents) {
    std::string source, copy;
    ASSERT_TRUE(ReadFileBytes(SourceOf(simulatorFolder, component), &source)) << component.fileName;
    ASSERT_TRUE(ReadFileBytes(SystemCopyOf(component), &copy)) << component.fileName;
    EXPECT_EQ(source, copy) << component.fileName;
  }
}
