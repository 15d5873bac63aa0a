// The whole path a user takes through the real tool, in the ANSI code page that this run is for, and from a folder
// whose name that code page cannot spell: the window's texts, a repair, help, support, the administrator warning and
// the fatal report.
//
// ctest runs this program once per code page: Wine takes the code page from the locale that scripts/wine-run gives it
// (KESTROV_LOCALE), and KESTROV_CODE_PAGE names the code page that locale must give. The tool and what it starts
// inherit the locale. Every text is read back through the wide functions and compared with the characters written
// here; nothing is read through the code page under test.
#include "tests/support/simulator_folder_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Chinese, Hangul and a character beyond the Basic Multilingual Plane (two UTF-16 units), with a blank: neither 936,
// 950 nor 1252 spells it whole, and a command line that names it must be quoted.
constexpr char kFolderName[] = "模拟器 한글 𠀋";

UINT ExpectedCodePage() {
  const char* given = std::getenv("KESTROV_CODE_PAGE");
  return given ? static_cast<UINT>(std::strtoul(given, nullptr, 10)) : 0;
}

// Whether the ANSI code page of this process spells `text` whole, with no character replaced by a default one.
bool CodePageSpells(const std::string& text) {
  const std::wstring wide = Wide(text);
  BOOL replaced = FALSE;
  const UINT codePage = GetACP();
  // UTF-8 has no default character to put in, and spells everything.
  if (codePage == CP_UTF8) return true;
  return WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &replaced) > 0 &&
         !replaced;
}

class CodePageTest : public StandInShellTest {
 protected:
  CodePageTest() : StandInShellTest("codepage", kFolderName) {}
  void SetUp() override {
    StandInShellTest::SetUp();
    ASSERT_NE(0u, ExpectedCodePage()) << "KESTROV_CODE_PAGE names no code page: run under ctest";
    ASSERT_EQ(ExpectedCodePage(), GetACP()) << "Wine was not given the locale of this code page";
  }
};

TEST_F(CodePageTest, TheFolderIsOneThisCodePageCannotSpell) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "UTF-8 spells every name";
  EXPECT_FALSE(CodePageSpells(kFolderName));
  // 950 lacks the simplified characters of the component folder as well.
  std::printf("code page %u spells the component folder %s: %s\n", GetACP(), kComponentFolder,
              CodePageSpells(kComponentFolder) ? "yes" : "no");
}

TEST_F(CodePageTest, TheWindowAndItsControlsReadAsWritten) {
  LayOutSimulatorFolder(folder, Components::kMissing);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window()) << "no window captioned " << kCaption;
  EXPECT_EQ(kCaption, WindowText(tool.window()));
  const struct {
    int id;
    const char* text;
  } controls[] = {
      {kRepairButton, "我确定引爆！"}, {kPromptLabel, "你确定引爆GTX690么？"},
      {kHelpButton, "帮助"},           {kFooterLabel, ""},
      {kSupportButton, "在线支持"},
  };
  for (const auto& c : controls) EXPECT_EQ(c.text, WindowText(tool.control(c.id))) << c.id;
}

// A repair finds its components under the folder's Unicode name, copies them, has them registered with the command
// lines as they stand, shows its notice, then starts the simulator from that folder, in it, in this code page.
TEST_F(CodePageTest, ARepairCopiesRegistersNotifiesAndLaunchesFromTheFolder) {
  LayOutSimulatorFolder(folder);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  PostMessageW(tool.control(kRepairButton), BM_CLICK, 0, 0);
  ConfirmNotice(tool);
  ExpectSystemCopiesEqual(folder);
  const std::vector<RegistrationEvent> starts = RegistrationStarts(registrationLog);
  EXPECT_EQ(kRegistrationOrder, Registrations(registrationLog));
  for (const RegistrationEvent& start : starts) ExpectSystemRegsvr32(start);
  EXPECT_TRUE(WaitProcessesGone("regsvr32.exe"));
  const std::vector<SimulatorStart> simulator = WaitForSimulator(1);
  ASSERT_EQ(1u, simulator.size()) << "the simulator was not started";
  EXPECT_EQ(folder + "\\" + kSimulatorName, simulator[0].exe);
  EXPECT_EQ(folder, simulator[0].currentDirectory);
  EXPECT_EQ("\"" + folder + "\\" + kSimulatorName + "\"", simulator[0].commandLine);
  EXPECT_EQ(std::to_string(ExpectedCodePage()), simulator[0].codePage) << "the simulator ran in another code page";
}

TEST_F(CodePageTest, HelpShowsItsText) {
  LayOutSimulatorFolder(folder, Components::kMissing);
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  const HelpBoxSeen help = ClickHelpAndClose(tool);
  ASSERT_TRUE(help.shown);
  EXPECT_EQ(kPlainCaption, help.view.caption);
  EXPECT_EQ(kHelpText, help.view.text);
  EXPECT_TRUE(help.gone);
}

TEST_F(CodePageTest, SupportHasTheDesktopShellOpenThePage) {
  LayOutSimulatorFolder(folder, Components::kMissing);
  const std::string handlerLog = scratch / "handler.log";
  UrlHandlerRegistration handler(handlerLog);
  ASSERT_TRUE(handler.registered());
  ToolRun tool(exe);
  ASSERT_NE(nullptr, tool.window());
  PostMessageW(tool.control(kSupportButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !UrlHandlerStarts(handlerLog).empty(); }, 15000)) << "no handler started";
  const std::vector<UrlHandlerStart> starts = UrlHandlerStarts(handlerLog);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(kTestTreeSupportAddress, starts[0].address);
  EXPECT_STRCASEEQ("explorer.exe", starts[0].parentExe.c_str());
}

// The stand-in shell32 beside the tool answers that the user is no administrator, or lacks IsUserAnAdmin; in the tool's
// process, it notes the code page the tool runs in.
TEST_F(CodePageTest, TheAdministratorWarningAndTheFatalReportReadAsWritten) {
  const struct {
    const char* box;
    IsUserAnAdminExport isUserAnAdmin;
    const char* caption;
    std::string text;
  } boxes[] = {
      {"administrator warning", IsUserAnAdminExport::kPresent, kWarningCaption, kWarningText},
      {"fatal report", IsUserAnAdminExport::kMissing, "错误",
       "运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件“shell32.DLL”中的输出命令“IsUserAnAdmin”\r\n"},
  };
  LayOutSimulatorFolder(folder, Components::kMissing);
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    PlaceStandInShell(folder, b.isUserAnAdmin);
    const std::string codePageLog = scratch / (std::string(b.box) + ".codepage");
    const std::string environment = Environment("0", {"KESTROV_CODE_PAGE_LOG=" + codePageLog});
    ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).NotWaitingForTheWindow());
    HWND box = WaitForBox(tool.processId(), b.caption);
    ASSERT_NE(nullptr, box) << "no box captioned " << b.caption;
    EXPECT_EQ(b.text, ReadBox(box).text);
    if (b.isUserAnAdmin == IsUserAnAdminExport::kPresent) {
      EXPECT_EQ(std::vector<std::string>{std::to_string(ExpectedCodePage())}, ReadLogLines(codePageLog))
          << "the tool ran in another code page";
    }
    PressBoxButton(box, IDOK);
    EXPECT_TRUE(WaitWindowGone(box));
  }
}

}  // namespace
