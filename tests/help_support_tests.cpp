// The help and support buttons of the real tool under Wine: the help box as the user reads it, the address as the
// browser gets it, and the call the tool makes itself where no desktop shell answers, as a stand-in shell32 sees it.
//
// ctest starts this driver with WINEDLLOVERRIDES=shell32=n,b, which the tools it starts inherit (see admin_tests.cpp):
// only a tool whose folder holds the stand-in shell32 takes it; every other process finds no shell32.dll in its own
// folder and gets Wine's.
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The harness's stand-in browser keeps its files beside the Wine prefix: browser.started gets a line when it starts,
// browser.log the address once it has gone on; while browser.hold exists it does not go on.
std::string BrowserFile(const char* name) {
  std::string prefix = std::getenv("WINEPREFIX") ? std::getenv("WINEPREFIX") : "";
  for (char& c : prefix)
    if (c == '/') c = '\\';
  return "Z:" + prefix + "\\..\\" + name;
}
std::string BrowserLog() { return BrowserFile("browser.log"); }

// The lines of one of those files (the browser runs on the host and ends them with LF alone).
size_t Lines(const std::string& path) {
  std::string bytes;
  ReadFileBytes(path, &bytes);
  return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Waits until `path` holds at least `lines` lines.
bool WaitForLines(const std::string& path, size_t lines) {
  return WaitUntil([&] { return Lines(path) >= lines; }, 15000);
}

// True when the tool answers a message within two seconds. While the browser is held, which it stays until the driver
// lets it go, a tool that waited for it would not answer at all; the limit stays for a tool that is busy for seconds
// after handing over the address, which only a clock can show, and it is generous since the tool may still be in
// the shell's call when the browser has started.
bool Responsive(const ToolRun& tool) {
  DWORD_PTR result;
  return SendMessageTimeoutW(tool.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

// Clicks help, and expects the help box to be the tool's only box. Clicks are taken in the order they were posted, so a
// box that an earlier click brought up would be there first, or hold the window so that the help click never comes.
void ExpectNoBoxBeforeHelp(const ToolRun& tool) {
  const HelpBoxSeen box = ClickHelpAndClose(tool);
  ASSERT_TRUE(box.shown) << "no help box";
  EXPECT_EQ(kHelpText, box.view.text) << "the tool showed a box of its own";
  ASSERT_TRUE(box.gone);
  EXPECT_EQ(nullptr, WaitForBox(tool.processId(), nullptr, 0)) << "the tool showed a box of its own";
}

class HelpSupportTest : public SimulatorFolderTest {
 protected:
  HelpSupportTest() : SimulatorFolderTest("help") {}
  void SetUp() override {
    SimulatorFolderTest::SetUp();
    LayOutSimulatorFolder(folder, Components::kMissing);
    for (const char* name : {"browser.log", "browser.started", "browser.hold"}) RemoveFile(BrowserFile(name));
  }
  void TearDown() override {
    RemoveFile(BrowserFile("browser.hold"));
    SimulatorFolderTest::TearDown();
  }
};

// The tool with the stand-in shell32 beside it, which records each ShellExecuteW of the tool in `shellLog` and opens
// nothing; the stand-in handler for https records a page opened by the desktop's shell.
class HelpSupportStandInShellTest : public StandInShellTest {
 protected:
  HelpSupportStandInShellTest() : StandInShellTest("help") {}
  void SetUp() override {
    ASSERT_TRUE(handler.registered());
    StandInShellTest::SetUp();
  }

  const std::string handlerLog = scratch / "handler.log";
  UrlHandlerRegistration handler{handlerLog};
};

TEST_F(HelpSupportTest, HelpShowsTheSameTextOnEveryClick) {
  ToolRun tool(folder + "\\KestrovRepair.exe");
  ASSERT_NE(nullptr, tool.window());
  for (int click = 1; click <= 2; ++click) {
    const HelpBoxSeen box = ClickHelpAndClose(
        tool, [&](HWND) { EXPECT_FALSE(IsWindowEnabled(tool.window())) << "the help box is task-modal"; });
    ASSERT_TRUE(box.shown) << "click " << click;
    const BoxView& view = box.view;
    EXPECT_EQ("信息：", view.caption);
    EXPECT_EQ(kHelpText, view.text) << "click " << click;
    EXPECT_FALSE(view.hasIcon);
    EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
    ASSERT_TRUE(box.gone);
    // The box's window goes before the tool's thread, leaving the box, enables the window again.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(tool.window()) != FALSE; }, 2000));
  }
}

TEST_F(HelpSupportTest, SupportHandsTheAddressToTheBrowserWithoutWaiting) {
  ToolRun tool(folder + "\\KestrovRepair.exe");
  ASSERT_NE(nullptr, tool.window());
  for (size_t click = 1; click <= 2; ++click) {
    // The browser gets the address and is held there until the driver lets it go; the tool answers meanwhile.
    ASSERT_TRUE(WriteFileBytes(BrowserFile("browser.hold"), "hold"));
    PostMessageW(tool.control(kSupportButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitForLines(BrowserFile("browser.started"), click)) << "click " << click;
    EXPECT_TRUE(Responsive(tool)) << "click " << click;
    EXPECT_EQ(click - 1, Lines(BrowserLog())) << "the browser went on while held";
    ASSERT_TRUE(RemoveFile(BrowserFile("browser.hold")));
    ASSERT_TRUE(WaitForLines(BrowserLog(), click)) << "click " << click;
    std::string log;
    ASSERT_TRUE(ReadFileBytes(BrowserLog(), &log));
    std::string expected;
    for (size_t i = 0; i < click; ++i) expected += std::string(kTestTreeSupportAddress) + "\n";
    EXPECT_EQ(expected, log) << "click " << click;
  }
  ExpectNoBoxBeforeHelp(tool);
}

// The elevated tool asks the desktop's shell to open the page, so the browser does not inherit its rights: the handler
// for https is started by the shell's process. Where no desktop shell answers, the tool opens the page itself.
TEST_F(HelpSupportTest, SupportHasTheDesktopShellOpenTheAddressOrElseOpensItItself) {
  const struct {
    const char* name;
    std::string tool;
    bool byDesktopShell;
  } cases[] = {
      {"the desktop shell answers", BuiltTool(), true},
      {"no desktop shell answers", HelperPath("KestrovRepairWithoutDesktopShell.exe"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = scratch / c.name;
    LayOutSimulatorFolder(home, Components::kMissing, c.tool);
    const std::string log = scratch / (std::string(c.name) + ".log");
    UrlHandlerRegistration handler(log);
    ASSERT_TRUE(handler.registered());
    ToolRun tool(home + "\\KestrovRepair.exe");
    ASSERT_NE(nullptr, tool.window());
    PostMessageW(tool.control(kSupportButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !UrlHandlerStarts(log).empty(); }, 15000)) << "no handler started";
    const std::vector<UrlHandlerStart> starts = UrlHandlerStarts(log);
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(kTestTreeSupportAddress, starts[0].address);
    EXPECT_EQ(SW_SHOWNORMAL, starts[0].show);
    if (c.byDesktopShell) {
      EXPECT_STRCASEEQ("explorer.exe", starts[0].parentExe.c_str());
      EXPECT_NE(tool.processId(), starts[0].parentId);
    } else {
      EXPECT_EQ("KestrovRepair.exe", starts[0].parentExe);
      EXPECT_EQ(tool.processId(), starts[0].parentId);
    }
    ExpectNoBoxBeforeHelp(tool);
  }
}

// The processes that a process and whatever it starts start from now on, as a job object around it reports them: a
// process started by one in a job is in the job too, and the job posts a message for each to its completion port.
class StartedProcesses {
 public:
  explicit StartedProcesses(DWORD processId) : processId_(processId) {
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT port = {job_, port_};
    watching_ = process && job_ && port_ &&
                SetInformationJobObject(job_, JobObjectAssociateCompletionPortInformation, &port, sizeof port) &&
                AssignProcessToJobObject(job_, process);
    if (process) CloseHandle(process);
  }
  ~StartedProcesses() {
    if (job_) CloseHandle(job_);
    if (port_) CloseHandle(port_);
  }
  StartedProcesses(const StartedProcesses&) = delete;
  StartedProcesses& operator=(const StartedProcesses&) = delete;
  bool watching() const { return watching_; }

  // Waits up to `timeoutMs` for the next process started in the job; its id, or 0 when none was. The watched process
  // itself, reported as it joins the job, is no start.
  DWORD next(int timeoutMs) {
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED id = nullptr;
    while (GetQueuedCompletionStatus(port_, &message, &key, &id, static_cast<DWORD>(timeoutMs))) {
      const auto processId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(id));
      if (message == JOB_OBJECT_MSG_NEW_PROCESS && processId != processId_) return processId;
    }
    return 0;
  }

 private:
  DWORD processId_;
  HANDLE job_ = CreateJobObjectA(nullptr, nullptr);
  HANDLE port_ = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  bool watching_ = false;
};

// The call the tool makes itself, as the stand-in shell32 records it, with `window` as the window it hands over.
std::string SupportCall(HWND window) {
  char handle[32];
  std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return std::string("ShellExecuteW window=") + handle + " verb=open file=" + kTestTreeSupportAddress +
         " parameters=<null> directory=<null> show=1";
}

// Where no browser can be started, a click on support shows nothing and leaves the window as it was. The tool is the
// build where no desktop shell answers, so that the shell runs in the tool's own process, its failure comes back to
// the tool's own call, and the click is seen to reach it: the stand-in shell32 answers as Windows's shell does where
// no program is registered for the address, and records the call; Wine's shell32 finds its browser to be a path that
// does not exist, after it has started its handler for web addresses (winebrowser) as the tool's child.
TEST_F(HelpSupportTest, SupportShowsNothingWhenNoBrowserCanBeStarted) {
  ASSERT_TRUE(StartedWithDllOverrides("shell32=n,b"));
  // Wine's browser for the shell's web addresses, in place of the harness's stand-in browser.
  ScopedRegistryValue browser(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", "Browsers", "/nonexistent/browser");
  ASSERT_TRUE(browser.set());
  const std::string shellLog = scratch / "shell.log";
  const struct {
    const char* name;
    bool standInShell;
  } cases[] = {
      {"the stand-in shell32 finds no program for the address", true},
      {"Wine's shell32 finds no browser", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = scratch / c.name;
    LayOutSimulatorFolder(home, Components::kMissing, HelperPath("KestrovRepairWithoutDesktopShell.exe"));
    if (c.standInShell) PlaceStandInShell(home);
    // SE_ERR_NOASSOC: no program is registered for the address.
    const std::string environment = StandInShellEnvironment("1", shellLog, {"KESTROV_SHELL_EXECUTE_ANSWER=31"});
    ToolRun tool(home + "\\KestrovRepair.exe", environment.c_str());
    ASSERT_NE(nullptr, tool.window());
    StartedProcesses started(tool.processId());
    ASSERT_TRUE(started.watching());
    PostMessageW(tool.control(kSupportButton), BM_CLICK, 0, 0);
    if (c.standInShell) {
      EXPECT_TRUE(WaitUntil([&] { return ReadLogLines(shellLog).size() >= 2; }, 5000)) << "the call did not come";
      EXPECT_EQ(SupportCall(nullptr), ReadLogLines(shellLog).back());
    } else {
      EXPECT_NE(0u, started.next(15000)) << "the shell started nothing";
    }
    ExpectNoBoxBeforeHelp(tool);
    EXPECT_TRUE(Responsive(tool));
    EXPECT_TRUE(IsWindowEnabled(tool.window()));
  }
  EXPECT_FALSE(FileExists(BrowserLog()));
}

// Where no desktop shell answers, the tool opens the page itself, with the call it always made: ShellExecuteW with the
// verb "open", no parameters, no folder, a normally shown window. Its window is the one titled "Microsoft Internet
// Explorer" when there is one, here one of the driver's, and none otherwise; looked for at each click.
TEST_F(HelpSupportStandInShellTest, WhereNoDesktopShellAnswersSupportCallsShellExecuteItself) {
  LayOutSimulatorFolder(folder, Components::kMissing, HelperPath("KestrovRepairWithoutDesktopShell.exe"));
  PlaceStandInShell(folder);
  const std::string environment = Environment("1");
  ToolRun tool(exe, environment.c_str());
  ASSERT_NE(nullptr, tool.window());
  const struct {
    const char* name;
    bool browserWindow;
  } clicks[] = {
      {"no Internet Explorer window", false},
      {"an Internet Explorer window", true},
      {"that window gone again", false},
  };
  size_t lines = 1;  // IsUserAnAdmin's
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.name);
    HWND browser = click.browserWindow
                       ? CreateWindowExA(0, "STATIC", "Microsoft Internet Explorer", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                         100, nullptr, nullptr, nullptr, nullptr)
                       : nullptr;
    ASSERT_EQ(click.browserWindow, browser != nullptr);
    PostMessageW(tool.control(kSupportButton), BM_CLICK, 0, 0);
    std::vector<std::string> log;
    WaitUntil([&] { return (log = ReadLogLines(shellLog)).size() > lines; }, 5000);
    if (browser) DestroyWindow(browser);
    ASSERT_EQ(++lines, log.size());
    EXPECT_EQ(SupportCall(browser), log.back());
  }
  EXPECT_TRUE(UrlHandlerStarts(handlerLog).empty()) << "the stand-in shell32 opens nothing";
}

}  // namespace
