// The real KestrovRepair.exe under Wine, looked at only from outside: its window, frame, place and controls, the keys
// it answers and those it ignores, the focus, and how it ends.
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class WindowKeysTest : public SimulatorFolderTest {
 protected:
  WindowKeysTest() : SimulatorFolderTest("window") {}
};

TEST_F(WindowKeysTest, MainWindowIsAFixedDialogFrameCentredOnTheScreen) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  HWND window = tool.window();
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(kCaption, WindowText(window));
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_EQ(WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_VISIBLE, style & ~(WS_CLIPSIBLINGS));
  EXPECT_EQ(0, GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE);
  EXPECT_EQ(nullptr, GetWindow(window, GW_OWNER));
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_FALSE(IsIconic(window) || IsZoomed(window));
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(293, outer.right - outer.left);
  EXPECT_EQ(237, outer.bottom - outer.top);
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 293) / 2, outer.left);
  EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 237) / 2, outer.top);
  EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(768, GetSystemMetrics(SM_CYSCREEN));
}

// Each screen size runs the tool on a Wine desktop of its own, which Wine sizes by the value of its name under
// HKCU\Software\Wine\Explorer\Desktops: the 1024x768 desktop that the other tests share stays as it is. The place
// is the tool's. The outer size on the screen smaller than the window is the system's: it clamps every overlapped
// window to its largest tracking size there (SM_CXMAXTRACK x SM_CYMAXTRACK: the screen, 4 pixels and two sizing
// frames), and the tool's own resize to 293 x 237 cannot undo that. This driver makes no window of its own on those
// desktops to compare with: under Wine 8 such a window made the driver's next window on its own desktop hang, a few
// seconds later, once the other desktop had closed.
TEST_F(WindowKeysTest, MainWindowIsCentredOnScreensOfOtherSizes) {
  LayOutSimulatorFolder(folder);
  const struct {
    const char* desktop;
    const char* size;
    POINT place;
    SIZE outer;
  } screens[] = {
      {"KestrovScreen1920x1080", "1920x1080", {813, 421}, {293, 237}},
      {"KestrovScreen200x150", "200x150", {-46, -43}, {212, 162}},
  };
  HKEY desktops;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0,
                                           KEY_SET_VALUE, nullptr, &desktops, nullptr));
  for (const auto& screen : screens) {
    RegSetValueExA(desktops, screen.desktop, 0, REG_SZ, reinterpret_cast<const BYTE*>(screen.size),
                   static_cast<DWORD>(std::strlen(screen.size) + 1));
    Child tool = StartChild("\"" + exe + "\"", nullptr, nullptr, screen.desktop);
    HWND window = WaitForShownWindowOnDesktop(screen.desktop, tool.id, kCaption);
    EXPECT_NE(nullptr, window) << screen.size;
    if (window) {
      RECT outer;
      GetWindowRect(window, &outer);
      EXPECT_EQ(screen.place.x, outer.left) << screen.size;
      EXPECT_EQ(screen.place.y, outer.top) << screen.size;
      EXPECT_EQ(screen.outer.cx, outer.right - outer.left) << screen.size;
      EXPECT_EQ(screen.outer.cy, outer.bottom - outer.top) << screen.size;
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(0u, WaitChild(tool)) << screen.size;
    KillChild(tool);
    RegDeleteValueA(desktops, screen.desktop);
  }
  RegCloseKey(desktops);
}

TEST_F(WindowKeysTest, ControlsAreCreatedAsDefinedAndStackedInDefinitionOrder) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  constexpr LONG kChild = WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE;
  constexpr LONG kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;
  const struct {
    int id;
    const char* className;
    RECT place;  // in the main window's client area
    const char* text;
    LONG style;
  } controls[] = {
      // Top of the stack first.
      {kSupportButton, "Button", {256, 176, 288, 208}, "在线支持", kButton},
      {kFooterLabel, "KestrovRepairLabel", {56, 208, 352, 224}, "", kChild},
      {kHelpButton, "Button", {224, 184, 256, 208}, "帮助", kButton},
      {kPromptLabel, "KestrovRepairLabel", {72, 8, 232, 40}, "你确定引爆GTX690么？", kChild},
      {kRepairButton, "Button", {64, 176, 216, 208}, "我确定引爆！", kButton},
  };
  HWND stacked = GetWindow(tool.window(), GW_CHILD);
  for (const auto& c : controls) {
    HWND control = tool.control(c.id);
    ASSERT_NE(nullptr, control) << c.id;
    EXPECT_EQ(control, stacked) << c.id << " is not next in the stack";
    stacked = GetWindow(stacked, GW_HWNDNEXT);
    EXPECT_STRCASEEQ(c.className, ClassName(control).c_str()) << c.id;
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, tool.window(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(c.place.left, place.left) << c.id;
    EXPECT_EQ(c.place.top, place.top) << c.id;
    EXPECT_EQ(c.place.right, place.right) << c.id;
    EXPECT_EQ(c.place.bottom, place.bottom) << c.id;
    EXPECT_EQ(c.text, WindowText(control)) << c.id;
    EXPECT_EQ(c.style, GetWindowLongW(control, GWL_STYLE)) << c.id;
    EXPECT_EQ(0, GetWindowLongW(control, GWL_EXSTYLE)) << c.id;
  }
  EXPECT_EQ(nullptr, stacked) << "no other control";
}

// A control that cannot be made leaves no window without it: the tool ends through its fatal report and exits with
// -1 once the report is closed. The test-only build refuses the control whose id KESTROV_FAIL_CONTROL_ID names: the
// first one made, when no other stands yet; a label; the last one made, when all the others stand.
TEST_F(WindowKeysTest, AControlThatCannotBeMadeEndsTheToolThroughItsFatalReport) {
  LayOutSimulatorFolder(folder, Components::kLaidOut, HelperPath("KestrovRepairFailingControl.exe"));
  const struct {
    const char* control;
    int id;
  } controls[] = {{"repair button", kRepairButton}, {"prompt label", kPromptLabel}, {"support button", kSupportButton}};
  for (const auto& c : controls) {
    SCOPED_TRACE(c.control);
    const std::string environment = EnvironmentWith({"KESTROV_FAIL_CONTROL_ID=" + std::to_string(c.id)});
    ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).NotWaitingForTheWindow());
    HWND report = WaitForBox(tool.processId(), "错误");
    ASSERT_NE(nullptr, report);
    const BoxView view = ReadBox(report);
    EXPECT_EQ("运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n", view.text);
    EXPECT_TRUE(view.hasIcon);
    EXPECT_EQ(std::vector<int>{IDOK}, view.buttonIds);
    HWND window = WaitForTopWindow(tool.processId(), nullptr, kCaption, 0);
    EXPECT_FALSE(window && IsWindowVisible(window)) << "the window is shown without the control";
    PressBoxButton(report, IDOK);
    EXPECT_EQ(0xFFFFFFFFu, tool.waitExit());
  }
}

TEST_F(WindowKeysTest, TabAndShiftTabCycleTheFocusOverTheButtons) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  tool.bringToFront();
  EXPECT_EQ(tool.control(kRepairButton), tool.focus()) << "focus at start";
  const struct {
    const char* keys;
    unsigned modifiers;
    int focus;
  } steps[] = {
      {"Tab", kNoModifiers, kHelpButton},    {"Tab", kNoModifiers, kSupportButton},
      {"Tab", kNoModifiers, kRepairButton},  {"Shift+Tab", kShift, kSupportButton},
      {"Shift+Tab", kShift, kHelpButton},    {"Shift+Tab", kShift, kRepairButton},
      {"Shift+Tab", kShift, kSupportButton}, {"Tab", kNoModifiers, kRepairButton},
  };
  for (const auto& step : steps) {
    PressKey(VK_TAB, step.modifiers);
    EXPECT_EQ(tool.control(step.focus), tool.waitFocus(tool.control(step.focus)))
        << step.keys << " should reach " << step.focus;
  }
  // Enter and the arrows leave the focus where it is, and nothing is clicked: the Tab after them still moves the focus
  // from the repair button to the help button, which a click's box (task-modal, it holds the window) or a focus that
  // had moved would not let it do.
  PressKey(VK_RETURN);
  PressKey(VK_RIGHT);
  PressKey(VK_DOWN);
  PressKey(VK_TAB);
  EXPECT_EQ(tool.control(kHelpButton), tool.waitFocus(tool.control(kHelpButton)));
  EXPECT_EQ(nullptr, WaitForBox(tool.processId(), nullptr, 0));
}

TEST_F(WindowKeysTest, FocusReturnsToTheButtonThatHadItAfterAnotherWindowWasActive) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  tool.bringToFront();
  PressKey(VK_TAB);
  ASSERT_EQ(tool.control(kHelpButton), tool.waitFocus(tool.control(kHelpButton)));
  HWND other = CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  WaitUntil([&] { return GetForegroundWindow() == other; }, 2000);
  ASSERT_EQ(other, GetForegroundWindow());
  tool.bringToFront();
  EXPECT_EQ(tool.control(kHelpButton), tool.focus());
  DestroyWindow(other);
}

// Keys that mean nothing in this window, each pressed on the focused repair button. Keys are taken in the order
// they are pressed: once the Tab after a key has moved the focus, the key has been handled, and a click it made
// would have run its copies and be waiting in its notice, which holds the window so that the Tab could not have
// moved the focus. Ctrl+Tab and Ctrl+Shift+Tab, which cycle pages in other programs, move no focus here: the Tab
// after one that had moved it would not reach the help button. So one look for copies, registrations, starts and
// boxes after the last key is enough; the space bar at the end shows that the same look does see a repair.
TEST_F(WindowKeysTest, EnterF1CtrlTabAndAltWithALetterOrDigitDoNothing) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  tool.bringToFront();
  HWND repair = tool.control(kRepairButton), help = tool.control(kHelpButton);
  ASSERT_EQ(repair, tool.waitFocus(repair));
  const struct {
    const char* keys;
    WORD key;
    unsigned modifiers;
  } keys[] = {
      {"Enter", VK_RETURN, kNoModifiers},         {"F1", VK_F1, kNoModifiers}, {"Ctrl+Tab", VK_TAB, kCtrl},
      {"Ctrl+Shift+Tab", VK_TAB, kCtrl | kShift}, {"Alt+K", 'K', kAlt},        {"Alt+1", '1', kAlt},
  };
  for (const auto& k : keys) {
    PressKey(k.key, k.modifiers);
    PressKey(VK_TAB);
    EXPECT_EQ(help, tool.waitFocus(help)) << k.keys << " moved the focus, or the Tab after it did not";
    EXPECT_EQ(nullptr, WaitForBox(tool.processId(), nullptr, 0)) << k.keys << " brought up a box";
    PressKey(VK_TAB, kShift);
    ASSERT_EQ(repair, tool.waitFocus(repair)) << "after " << k.keys;
  }
  auto copies = [&] {
    int count = 0;
    for (const Component& component : kComponents) count += FileExists(SystemCopyOf(component));
    return count;
  };
  auto anySign = [&] {
    return copies() || !RegistrationEvents(registrationLog).empty() || !SimulatorStarts(simulatorLog).empty() ||
           WaitForBox(tool.processId(), nullptr, 0);
  };
  EXPECT_FALSE(anySign()) << "something happened";
  EXPECT_EQ(0, copies());
  EXPECT_TRUE(RegistrationEvents(registrationLog).empty()) << "registered";
  EXPECT_TRUE(SimulatorStarts(simulatorLog).empty()) << "started the simulator";
  EXPECT_TRUE(IsWindowEnabled(tool.window()));
  EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0));

  PressKey(VK_SPACE);
  EXPECT_TRUE(WaitUntil(anySign, 10000)) << "the watch did not see the space bar's repair either";
  ConfirmNotice(tool);
  ExpectSystemCopiesEqual(folder);
}

TEST_F(WindowKeysTest, SpaceBarOnTheFocusedButtonClicksIt) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  tool.bringToFront();
  ASSERT_EQ(tool.control(kRepairButton), tool.waitFocus(tool.control(kRepairButton)));
  PressKey(VK_SPACE);
  ConfirmNotice(tool);
  // The whole repair ran, not only its notice.
  ExpectSystemCopiesEqual(folder);
  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  EXPECT_EQ(1u, WaitForSimulator(1).size());
}

TEST_F(WindowKeysTest, EscAndTheCloseBoxEndTheToolWithExitCodeZero) {
  LayOutSimulatorFolder(folder);
  const struct {
    const char* how;
    bool withSpareKeys;  // Esc with Shift, Ctrl or Alt first, which must not close
    void (*close)(const ToolRun&);
  } cases[] = {
      {"Esc", true, [](const ToolRun&) { PressKey(VK_ESCAPE); }},
      {"Esc on another button", false,
       [](const ToolRun&) {
         PressKey(VK_TAB);
         PressKey(VK_ESCAPE);
       }},
      {"close box", false, [](const ToolRun& tool) { PostMessageW(tool.window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Alt+F4", false, [](const ToolRun&) { PressKey(VK_F4, kAlt); }},
  };
  for (const auto& c : cases) {
    ToolRun tool(exe);
    ASSERT_NE(nullptr, tool.window()) << c.how;
    tool.bringToFront();
    if (c.withSpareKeys) {
      // Once the Tab after them has moved the focus, these keys have been handled, and a close they made would
      // have destroyed the window before it.
      HWND help = tool.control(kHelpButton), repair = tool.control(kRepairButton);
      PressKey(VK_ESCAPE, kShift);
      PressKey(VK_ESCAPE, kCtrl);
      PressKey(VK_ESCAPE, kAlt);
      tool.bringToFront();
      PressKey(VK_TAB);
      EXPECT_EQ(help, tool.waitFocus(help)) << "Esc with a modifier closed the tool";
      EXPECT_TRUE(IsWindow(tool.window()));
      EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0)) << "Esc with a modifier ended the tool";
      PressKey(VK_TAB, kShift);
      ASSERT_EQ(repair, tool.waitFocus(repair)) << c.how;
    }
    c.close(tool);
    EXPECT_EQ(0u, tool.waitExit()) << c.how;
  }
}

TEST_F(WindowKeysTest, FeedbackMessageToThePromptLabelReturnsZero) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  const WPARAM values[][2] = {{0, 0}, {1, 2}, {0xFFFFFFFF, 0x7FFFFFFF}};
  for (const auto& v : values) {
    DWORD_PTR result = 99;
    ASSERT_TRUE(SendMessageTimeoutW(tool.control(kPromptLabel), 0x8075, v[0], static_cast<LPARAM>(v[1]),
                                    SMTO_ABORTIFHUNG, 5000, &result));
    EXPECT_EQ(0u, result);
  }
  // The answer comes back once the message has been handled; a box it brought up would have held the answer.
  EXPECT_EQ(nullptr, WaitForBox(tool.processId(), nullptr, 0));
  EXPECT_EQ("你确定引爆GTX690么？", WindowText(tool.control(kPromptLabel)));
}

// Asked at log-off whether it may end, the tool says yes and goes on as it was. A click posted after the question
// still brings up its box, so a close that the question had queued would have been handled first.
TEST_F(WindowKeysTest, AgreesToEndTheSessionAndStaysAsItWas) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  RECT before, after;
  GetWindowRect(tool.window(), &before);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(
      SendMessageTimeoutW(tool.window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer));
  EXPECT_EQ(static_cast<DWORD_PTR>(TRUE), answer);
  const HelpBoxSeen help = ClickHelpAndClose(tool, [&](HWND) {
    EXPECT_TRUE(IsWindowVisible(tool.window()));
    GetWindowRect(tool.window(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "moved or resized";
  });
  ASSERT_TRUE(help.shown) << "the window no longer answers a click";
  EXPECT_EQ("信息：", help.view.caption);
  EXPECT_TRUE(help.gone);
  EXPECT_EQ(STILL_ACTIVE, tool.waitExit(0));
}

}  // namespace
