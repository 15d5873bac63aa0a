// The real KestrovRepair.exe under Wine with a stand-in shell32 beside it: the administrator warning before the
// window, and the fatal reports when IsUserAnAdmin cannot be bound and when memory for a text runs out.
//
// Wine answers "administrator" to everyone, so each test puts the stand-in in the tool's folder as shell32.dll; its
// IsUserAnAdmin answers KESTROV_IS_ADMIN_ANSWER, and every call to it, and to ShellExecuteW, is appended to
// KESTROV_SHELL_LOG. WINEDLLOVERRIDES=shell32=n,b makes the tool take it. The tool has the desktop's shell open the
// support page, which the stand-in does not see: a stand-in handler for https records that. Wine 8 reads the load
// order from the Unix environment a process was started with, and a Wine program started by another inherits its
// parent's, whatever the block given to CreateProcess says; so ctest sets it on this driver, and the block repeats it
// for a Wine that reads it from there. With the override, a process takes shell32.dll from its own folder first; only
// the tool's folder holds one, so nothing else gets the stand-in.
#include "tests/support/screen.h"
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Waits until the thread of the box `box` has taken the messages queued to it before this call, with the box still
// open: a press on its OK button, posted behind them, shows once it is handled (the button is drawn pressed), and is
// let go again without a click.
bool QueueTakenWhileOpen(HWND box) {
  HWND ok = GetDlgItem(box, IDOK);
  if (!PostMessageW(ok, BM_SETSTATE, TRUE, 0)) return false;
  const bool taken = WaitUntil(
      [&] {
        DWORD_PTR state = 0;
        return SendMessageTimeoutW(ok, BM_GETSTATE, 0, 0, SMTO_NORMAL, 5000, &state) && (state & BST_PUSHED);
      },
      5000);
  PostMessageW(ok, BM_SETSTATE, FALSE, 0);
  return taken && IsWindow(box);
}

class AdminTest : public StandInShellTest {
 protected:
  AdminTest() : StandInShellTest("admin") {}
  void SetUp() override {
    ASSERT_TRUE(handler.registered());
    StandInShellTest::SetUp();
  }

  std::vector<std::string> AdminQueries() const {
    std::vector<std::string> queries;
    for (const std::string& line : ReadLogLines(shellLog))
      if (line.compare(0, 13, "IsUserAnAdmin") == 0) queries.push_back(line);
    return queries;
  }

  // Waits for `window` of `tool` to be shown, checks it comes up as without a warning (centred, the focus on the
  // repair button), then clicks each of the three buttons and checks what it does.
  void ExpectWindowShownAndButtonsWork(ToolRun& tool, HWND window) {
    ASSERT_TRUE(WaitVisible(window));
    EXPECT_TRUE(IsWindowEnabled(window));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2, outer.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2, outer.top);
    HWND repair = GetDlgItem(window, kRepairButton);
    EXPECT_EQ(repair, WaitForFocus(window, repair, 1000)) << "focus once the window is shown";

    const size_t simulatorStarts = SimulatorStarts(simulatorLog).size();
    PostMessageW(repair, BM_CLICK, 0, 0);
    HWND notice = WaitForBox(tool.processId(), "信息：");
    ASSERT_NE(nullptr, notice) << "repair";
    EXPECT_EQ("将尝试打开模拟器，", ReadBox(notice).text);
    PressBoxButton(notice, IDOK);
    ASSERT_TRUE(WaitWindowGone(notice));
    // The simulator starts once the notice is closed; one still starting when the test removes its folder would
    // outlive the test.
    EXPECT_LT(simulatorStarts, WaitForSimulator(simulatorStarts + 1).size());

    const HelpBoxSeen help = ClickHelpAndClose(window, tool.processId());
    ASSERT_TRUE(help.shown) << "help";
    EXPECT_EQ("信息：", help.view.caption);
    EXPECT_NE(std::string::npos, help.view.text.find("以管理员身份运行"));
    ASSERT_TRUE(help.gone);

    const size_t pagesOpened = UrlHandlerStarts(handlerLog).size();
    PostMessageW(GetDlgItem(window, kSupportButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return UrlHandlerStarts(handlerLog).size() > pagesOpened; }, 15000)) << "support";
    EXPECT_EQ(kTestTreeSupportAddress, UrlHandlerStarts(handlerLog).back().address);
    EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0));
  }

  const std::string handlerLog = scratch / "handler.log";
  UrlHandlerRegistration handler{handlerLog};
};

TEST_F(AdminTest, AnAdministratorGetsNoWarningAndTheWindowDirectly) {
  LayOutSimulatorFolder(folder);
  PlaceStandInShell(folder);
  const std::string environment = Environment("1");
  ToolRun tool(exe, environment.c_str());
  ASSERT_NE(nullptr, tool.window());
  EXPECT_TRUE(IsWindowVisible(tool.window()));
  // Asked once, of the stand-in: the check did run, and did not go to Wine's own shell32.
  EXPECT_EQ(std::vector<std::string>{"IsUserAnAdmin -> 1"}, AdminQueries());
  // The window is shown only once the check is over: a warning it brought up would have come before.
  EXPECT_EQ(nullptr, WaitForBox(tool.processId(), nullptr, 0));
  ExpectWindowShownAndButtonsWork(tool, tool.window());
}

TEST_F(AdminTest, AnyAnswerButOneWarnsOnceBeforeTheWindowIsShown) {
  LayOutSimulatorFolder(folder);
  PlaceStandInShell(folder);
  // 2 is not TRUE: only exactly 1 counts as an administrator.
  for (const char* answer : {"0", "2", "-1"}) {
    SCOPED_TRACE(std::string("IsUserAnAdmin answers ") + answer);
    RemoveFile(shellLog);
    const std::string environment = Environment(answer);
    ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).NotWaitingForTheWindow());
    HWND warning = WaitForBox(tool.processId(), kWarningCaption);
    ASSERT_NE(nullptr, warning);
    const BoxView view = ReadBox(warning);
    EXPECT_EQ(kWarningText, view.text);
    EXPECT_TRUE(view.hasIcon);
    EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
    EXPECT_EQ(nullptr, GetWindow(warning, GW_OWNER));
    // The main window is built but not yet shown, and the task-modal box holds it.
    HWND window = WaitForTopWindow(tool.processId(), nullptr, kCaption, 2000);
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(IsWindowEnabled(window));
    // Whatever the tool's thread had queued for itself before the warning, such as a request to show the window, it
    // has taken once a message queued behind it has been.
    ASSERT_TRUE(QueueTakenWhileOpen(warning));
    EXPECT_FALSE(IsWindowVisible(window)) << "shown while the warning is open";

    PressBoxButton(warning, IDOK);
    ASSERT_TRUE(WaitWindowGone(warning));
    // The window is shown only once the check is over: a second warning would have come before.
    ASSERT_TRUE(WaitVisible(window));
    EXPECT_EQ(nullptr, WaitForBox(tool.processId(), kWarningCaption, 0)) << "warned twice";
    EXPECT_EQ(1u, AdminQueries().size());
    ExpectWindowShownAndButtonsWork(tool, window);
  }
}

// The pixels of a box's icon as the screen shows them, once two captures in a row agree.
Capture IconPixels(HWND icon) {
  RECT area;
  GetWindowRect(icon, &area);
  Capture last, now;
  for (int attempt = 0; attempt < 10; ++attempt) {
    Sleep(100);
    if (CaptureScreen(area, &now) && now.width == last.width && now.rgb == last.rgb) break;
    last = now;
  }
  return now;
}

// The icon the system draws in a box of `style`, in a box this driver shows itself.
Capture SystemBoxIcon(unsigned style) {
  std::thread shower([style] { MessageBoxW(nullptr, Wide(kWarningText).c_str(), L"system icon", style); });
  Capture icon;
  if (HWND box = WaitForBox(GetCurrentProcessId(), "system icon")) {
    if (HWND shown = ReadBox(box).icon) icon = IconPixels(shown);
    PressBoxButton(box, IDOK);
  }
  shower.join();
  return icon;
}

// Not merely some icon: the warning's icon is, pixel for pixel, the one the system draws for MB_ICONEXCLAMATION, and
// the fatal report's (here for a binding that fails) the stop sign of MB_ICONHAND (MB_ICONERROR). The four icons
// differ from each other, so the comparison tells them apart.
TEST_F(AdminTest, TheWarningAndTheFatalReportShowTheirSystemIcons) {
  const struct {
    const char* name;
    unsigned style;
  } icons[] = {{"exclamation mark", MB_ICONEXCLAMATION},
               {"hand", MB_ICONHAND},
               {"question mark", MB_ICONQUESTION},
               {"asterisk", MB_ICONASTERISK}};
  std::vector<Capture> drawn;
  for (const auto& icon : icons) {
    drawn.push_back(SystemBoxIcon(icon.style));
    ASSERT_GT(drawn.back().width, 0) << icon.name;
  }
  for (size_t i = 1; i < drawn.size(); ++i) ASSERT_NE(drawn[0].rgb, drawn[i].rgb) << icons[i].name;

  const struct {
    const char* box;
    IsUserAnAdminExport isUserAnAdmin;  // in the stand-in shell32
    const char* answer;
    const char* caption;
    size_t icon;  // in `icons`
  } boxes[] = {
      {"administrator warning", IsUserAnAdminExport::kPresent, "0", kWarningCaption, 0},
      {"fatal report", IsUserAnAdminExport::kMissing, "1", "错误", 1},
  };
  LayOutSimulatorFolder(folder);
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    PlaceStandInShell(folder, b.isUserAnAdmin);
    const std::string environment = Environment(b.answer);
    ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).NotWaitingForTheWindow());
    HWND box = WaitForBox(tool.processId(), b.caption);
    ASSERT_NE(nullptr, box);
    HWND icon = ReadBox(box).icon;
    ASSERT_NE(nullptr, icon);
    size_t match = drawn.size();  // none of the four
    WaitUntil(
        [&] {
          const Capture shown = IconPixels(icon);
          match = std::find_if(drawn.begin(), drawn.end(),
                               [&](const Capture& d) { return d.width == shown.width && d.rgb == shown.rgb; }) -
                  drawn.begin();
          return match == b.icon;
        },
        5000);
    EXPECT_STREQ(icons[b.icon].name, match < drawn.size() ? icons[match].name : "none of the four");
    PressBoxButton(box, IDOK);
    EXPECT_TRUE(WaitWindowGone(box));
  }
}

// The tool built with an allocator that refuses blocks of one size (KESTROV_FAIL_ALLOCATION_BYTES): here 520, MAX_PATH
// units of UTF-16, the first block the tool asks for, to read its own path as it starts. With memory left, the report
// names the size; when memory stays out (KESTROV_FAIL_ALLOCATION_FOR_GOOD), the report cannot have its own and still
// shows its header. With one block left, the report's own text, it still names the size: its UTF-16 form needs none.
TEST_F(AdminTest, MemoryThatCannotBeHadAtTheStartEndsTheToolThroughItsReportEvenWithoutMemoryForIt) {
  const struct {
    const char* memory;
    const char* forGood;
    const char* spareBlocks;
    const char* text;
  } cases[] = {
      {"left for the report", "0", "0", "运行时出错!\r\n\r\n错误信息：分配 520 字节内存失败!\r\n"},
      {"left for the report's text alone", "1", "1", "运行时出错!\r\n\r\n错误信息：分配 520 字节内存失败!\r\n"},
      {"gone for good", "1", "0", "运行时出错!\r\n\r\n"},
  };
  LayOutSimulatorFolder(folder, Components::kLaidOut, HelperPath("KestrovRepairFailingAllocation.exe"));
  PlaceStandInShell(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("memory ") + c.memory);
    const std::string environment = Environment(
        "1", {"KESTROV_FAIL_ALLOCATION_BYTES=520", std::string("KESTROV_FAIL_ALLOCATION_FOR_GOOD=") + c.forGood,
              std::string("KESTROV_FAIL_ALLOCATION_SPARE_BLOCKS=") + c.spareBlocks});
    ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).NotWaitingForTheWindow());
    HWND report = WaitForBox(tool.processId(), "错误");
    ASSERT_NE(nullptr, report);
    const BoxView view = ReadBox(report);
    EXPECT_EQ(c.text, view.text);
    EXPECT_TRUE(view.hasIcon);
    EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
    PressBoxButton(report, IDOK);
    EXPECT_EQ(0xFFFFFFFFu, tool.waitExit());
  }
}

TEST_F(AdminTest, WithoutIsUserAnAdminTheToolReportsAndExitsWithMinusOne) {
  LayOutSimulatorFolder(folder);
  PlaceStandInShell(folder, IsUserAnAdminExport::kMissing);
  const std::string environment = Environment("1");
  ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).NotWaitingForTheWindow());
  HWND report = WaitForBox(tool.processId(), "错误");
  ASSERT_NE(nullptr, report);
  const BoxView view = ReadBox(report);
  EXPECT_EQ("运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件“shell32.DLL”中的输出命令“IsUserAnAdmin”\r\n",
            view.text);
  EXPECT_TRUE(view.hasIcon);
  EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
  // The binding is asked for once the main window is built, before it is shown.
  HWND window = WaitForTopWindow(tool.processId(), nullptr, kCaption, 2000);
  ASSERT_NE(nullptr, window) << "no main window behind the report";
  EXPECT_FALSE(IsWindowVisible(window)) << "the window was shown before the binding failed";
  // The report's text was read from the tool's thread, which is in the report: the tool still runs with it open.
  EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0)) << "ended before the report was closed";
  PressBoxButton(report, IDOK);
  EXPECT_EQ(0xFFFFFFFFu, tool.waitExit());
}

BOOL CALLBACK CountBox(HWND window, LPARAM param) {
  auto* count = reinterpret_cast<std::pair<DWORD, int>*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == count->first && ClassName(window) == "#32770" && IsWindowVisible(window)) ++count->second;
  return TRUE;
}

// The message boxes `processId` shows.
int BoxesOf(DWORD processId) {
  std::pair<DWORD, int> count = {processId, 0};
  EnumWindows(CountBox, reinterpret_cast<LPARAM>(&count));
  return count.second;
}

// The tool built with an allocator that refuses blocks of one size (KESTROV_FAIL_ALLOCATION_BYTES): here the size
// of the first path a repair joins, the run directory and "\手动安装\COMDLG32\COMDLG32.OCX". The report comes up
// over the main window, which stays on screen and enabled, the report not being task-modal, while its buttons do
// nothing. Each click is sent, so it has been handled when SendMessageTimeoutA returns: a handler it reached would
// have shown its box, made its copies or started its program by then.
TEST_F(AdminTest, MemoryThatCannotBeHadDuringARepairEndsTheToolThroughItsReport) {
  const std::string source = "\\手动安装\\COMDLG32\\COMDLG32.OCX";
  std::string home = scratch / "模拟器";
  // An odd size, which no structure of the tool or of libjpeg has: only the path is refused.
  if ((home.size() + source.size() + 1) % 2 == 0) home += "1";
  const size_t bytes = home.size() + source.size() + 1;
  LayOutSimulatorFolder(home, Components::kLaidOut, HelperPath("KestrovRepairFailingAllocation.exe"));
  PlaceStandInShell(home);
  const std::string environment = Environment("1", {"KESTROV_FAIL_ALLOCATION_BYTES=" + std::to_string(bytes)});
  ToolRun tool(home + "\\KestrovRepair.exe", environment.c_str());
  HWND window = tool.window();
  ASSERT_NE(nullptr, window) << "no main window: memory ran out before the repair";
  ASSERT_EQ(std::vector<std::string>{"IsUserAnAdmin -> 1"}, AdminQueries()) << "the stand-in shell32 records here";

  PostMessageW(GetDlgItem(window, kRepairButton), BM_CLICK, 0, 0);
  HWND report = WaitForBox(tool.processId(), "错误");
  ASSERT_NE(nullptr, report);
  const BoxView view = ReadBox(report);
  EXPECT_EQ("运行时出错!\r\n\r\n错误信息：分配 " + std::to_string(bytes) + " 字节内存失败!\r\n", view.text);
  EXPECT_TRUE(view.hasIcon);
  EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
  EXPECT_TRUE(IsWindowVisible(window)) << "the main window is no longer on screen";
  ASSERT_TRUE(IsWindowEnabled(window)) << "the report disabled the main window: a click could not tell";

  for (int id : {kRepairButton, kHelpButton, kSupportButton}) {
    DWORD_PTR ignored = 0;
    EXPECT_TRUE(SendMessageTimeoutW(GetDlgItem(window, id), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored))
        << "button " << id << " is still busy with its click";
  }
  EXPECT_EQ(1, BoxesOf(tool.processId())) << "a box besides the report";
  for (const Component& component : kComponents)
    EXPECT_FALSE(FileExists(SystemCopyOf(component))) << component.fileName << " copied";
  EXPECT_FALSE(FileExists(registrationLog)) << "registered";
  EXPECT_FALSE(FileExists(simulatorLog)) << "the simulator started";
  EXPECT_EQ(1u, ReadLogLines(shellLog).size()) << "the support page was opened by the tool";
  // The desktop's shell creates the page's handler before the call that asks for it returns, so before the click
  // did: once no handler runs, one that the click caused has written its line.
  EXPECT_TRUE(WaitProcessesGone("url_handler.exe"));
  EXPECT_TRUE(UrlHandlerStarts(handlerLog).empty()) << "the support page was opened by the desktop's shell";
  EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0)) << "ended before the report was closed";

  PressBoxButton(report, IDOK);
  EXPECT_EQ(0xFFFFFFFFu, tool.waitExit());
}

}  // namespace
