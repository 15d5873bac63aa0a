// A real KestrovRepair.exe in a throw-away simulator folder, seen from outside.
#pragma once

#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The control ids of the main window.
enum ControlId {
  kRepairButton = 100,
  kPromptLabel = 110,
  kHelpButton = 120,
  kFooterLabel = 130,
  kSupportButton = 140,
};

// The tool's texts as they must read, every character and full-width sign, written here rather than taken from the
// tool's sources.
constexpr char kCaption[] = "win7/10 Kestrov修复器";
constexpr char kNotice[] = "将尝试打开模拟器，";
constexpr char kPlainCaption[] = "信息：";  // of a box shown without a caption of its own
constexpr char kWarningText[] = "当前程序未取得管理员权限，请尝试右键-以管理员身份运行。";
constexpr char kWarningCaption[] = "信息提示";
extern const char kHelpText[];

// The support address the test trees are built with, written here rather than taken from the build setting the tool
// is compiled with: CMake's default, the placeholder host, which keeps the i686 test tree's exe the shipped one.
constexpr char kTestTreeSupportAddress[] = "https://feiyuan-sim.example/kestrov";
constexpr char kComponentFolder[] = "手动安装";
constexpr char kSimulatorName[] = "Kestrov汉化版.exe";

// The three components as the tool finds them and where it puts them.
struct Component {
  const char* baseName;
  const char* fileName;
};
extern const Component kComponents[3];
std::string SystemCopyOf(const Component& component);  // C:\Windows\System32\<file>
std::string SourceOf(const std::string& folder, const Component& component);

// The tool built beside the test programs' folder.
std::string BuiltTool();

// Whether a simulator folder holds 手动安装\<base>\<file> with the stand-in DLL for each component.
enum class Components { kLaidOut, kMissing };

// Lays out `folder` as a simulator folder: the tool (`tool`, or the built one), the stand-in simulator, and the
// components unless they are `Components::kMissing`.
void LayOutSimulatorFolder(const std::string& folder, Components components = Components::kLaidOut,
                           const std::string& tool = BuiltTool());

// Whether the stand-in shell32 exports IsUserAnAdmin.
enum class IsUserAnAdminExport { kPresent, kMissing };

// Puts a stand-in shell32 beside the tool in `folder`, as shell32.dll; the tool loads it instead of the
// system's only when started with WINEDLLOVERRIDES=shell32=n,b in its environment.
void PlaceStandInShell(const std::string& folder, IsUserAnAdminExport isUserAnAdmin = IsUserAnAdminExport::kPresent);

// The tool's environment with the stand-in shell32 in place of Wine's: its IsUserAnAdmin answers `answer`, and it
// logs its calls to `shellLog`; `more` settings besides.
std::string StandInShellEnvironment(const char* answer, const std::string& shellLog,
                                    const std::vector<std::string>& more = {});

// Removes the three components from the system folder.
void RemoveSystemCopies();

// Where the system runs a program named in the system folder for a program of this driver's bitness, as a 64-bit
// program sees it: SysWOW64 for a 32-bit program on 64-bit Windows.
std::string SystemProgramFolder();

// Whether this driver was started with WINEDLLOVERRIDES=`value`, which the tools it starts inherit; ctest sets it.
::testing::AssertionResult StartedWithDllOverrides(const char* value);

// One line of the stand-in components' log, in the order the events happened.
struct RegistrationEvent {
  std::string created;  // creation time of the registering process, 20 digits: sorts as it counts
  std::string event;    // start, end
  std::string file;     // the component as the registering process loaded it
  std::string host;     // the registering program
  std::string bits;     // 32, 32 wow64, 64
  std::string startup;  // the STARTUPINFO of the registering process: "flags=<dwFlags> show=<wShowWindow>"
  std::string currentDirectory, commandLine;
  std::string baseName() const;  // of `file`, without folder and extension
};
std::vector<RegistrationEvent> RegistrationEvents(const std::string& log);

// Appends a line of the driver's own to that log, event `event` and every other field empty, under the same
// exclusive open as the components' lines: its place among them is the moment the driver saw what it names.
bool AppendDriverEvent(const std::string& log, const char* event);

// The "start" lines of that log, in the order their regsvr32 processes were started.
std::vector<RegistrationEvent> RegistrationStarts(const std::string& log);

// The registrations logged by the stand-in components, as the base names of
// the files registered, in the order their regsvr32 processes were started.
std::vector<std::string> Registrations(const std::string& log);

// Expects that the registration `start` ran in the system's regsvr32 for this driver's bitness (from
// SystemProgramFolder()), with the tool's command line for that component as it stands.
void ExpectSystemRegsvr32(const RegistrationEvent& start);

// What a program started with the window style code 2 finds in its STARTUPINFO, as the stand-ins record it:
// STARTF_USESHOWWINDOW with SW_SHOWNORMAL.
constexpr char kShownNormally[] = "flags=1 show=1";

// Lines of the stand-in simulator's log: exe=, cwd=, cmd=, startup= as kShownNormally, acp= (the ANSI code page it ran
// in), and "ended" from a simulator kept up by a gate (KESTROV_SIMULATOR_GATE) once it is opened.
struct SimulatorStart {
  std::string exe, currentDirectory, commandLine, startup, codePage;
  bool ended = false;
};
std::vector<SimulatorStart> SimulatorStarts(const std::string& log);

// While it lives, the string value `name` ("": the key's default) of `subkey` under `root` is `value`, the key made if
// need be; what the value was is put back at the end, or the value removed where there was none.
class ScopedRegistryValue {
 public:
  ScopedRegistryValue(HKEY root, const char* subkey, const char* name, const std::string& value);
  ~ScopedRegistryValue();
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;
  bool set() const { return set_; }

 private:
  HKEY root_;
  std::string subkey_, name_, saved_;
  DWORD savedType_ = REG_SZ;
  bool hadValue_ = false, set_ = false;
};

// While it lives, the stand-in handler (url_handler.exe) is the shell's command for https addresses, in place of the
// one the prefix had, which it puts back at the end.
class UrlHandlerRegistration {
 public:
  explicit UrlHandlerRegistration(const std::string& log);
  bool registered() const { return command_.set(); }

 private:
  ScopedRegistryValue command_;
};

// One start of the stand-in handler, as it logged it.
struct UrlHandlerStart {
  DWORD parentId = 0;
  std::string parentExe;  // the file name of the program that started it
  int show = -1;          // the wShowWindow it was started with; -1 for none
  std::string address;
};
std::vector<UrlHandlerStart> UrlHandlerStarts(const std::string& log);

// How ToolRun starts the tool besides its exe, said at the call:
//   ToolRun tool(exe, ToolStart().WithEnvironment(environment.c_str()).InheritingHandles());
struct ToolStart {
  const char* environment = nullptr;  // null: the driver's own
  const char* directory = nullptr;    // null: the driver's own current directory
  bool waitForWindow = true;
  bool inheritHandles = false;

  ToolStart& WithEnvironment(const char* settings) {
    environment = settings;
    return *this;
  }
  ToolStart& StartedIn(const char* folder) {
    directory = folder;
    return *this;
  }
  // For a tool that is not expected to show its window: the run returns once the process is started.
  ToolStart& NotWaitingForTheWindow() {
    waitForWindow = false;
    return *this;
  }
  // The tool gets every inheritable handle of the driver.
  ToolStart& InheritingHandles() {
    inheritHandles = true;
    return *this;
  }
};

class ToolRun {
 public:
  // Starts `exe` (KestrovRepair.exe in its simulator folder) as `start` says and, unless told not to, waits for its
  // main window.
  explicit ToolRun(const std::string& exe, const ToolStart& start = ToolStart());
  ToolRun(const std::string& exe, const char* environment) : ToolRun(exe, ToolStart().WithEnvironment(environment)) {}
  ~ToolRun();
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  HWND window() const { return window_; }
  HWND control(int id) const { return GetDlgItem(window_, id); }
  DWORD processId() const { return child_.id; }
  HWND focus() const { return FocusIn(window_); }  // the control with the keyboard focus in the tool
  HWND waitFocus(HWND expected) const { return WaitForFocus(window_, expected); }
  void bringToFront() const;
  // Waits for the tool to end; its exit code, or STILL_ACTIVE.
  DWORD waitExit(int timeoutMs = 10000) { return WaitChild(child_, timeoutMs); }

 private:
  Child child_;
  HWND window_ = nullptr;
};

// Presses and releases a key through SendInput, with the modifiers held, and returns at once. The tool's thread takes
// keys in the order they were pressed: a Tab pressed after a key, once its focus change is seen, shows that the key
// has been handled.
// The modifiers are held down around the key; combine them with |: PressKey(VK_TAB, kCtrl | kShift).
enum KeyModifiers : unsigned { kNoModifiers = 0, kShift = 1, kCtrl = 2, kAlt = 4 };
void PressKey(WORD key, unsigned modifiers = kNoModifiers);

// What a click on help brought up: the box, if one came, and whether it went once its OK was pressed.
struct HelpBoxSeen {
  bool shown = false;
  BoxView view;
  bool gone = false;
};
// Clicks help in the main window `window` of the tool `processId`, waits for the tool's first box, runs `whileOpen`
// on it, presses its OK and waits until it is gone.
HelpBoxSeen ClickHelpAndClose(HWND window, DWORD processId, const std::function<void(HWND box)>& whileOpen = {});
inline HelpBoxSeen ClickHelpAndClose(const ToolRun& tool, const std::function<void(HWND box)>& whileOpen = {}) {
  return ClickHelpAndClose(tool.window(), tool.processId(), whileOpen);
}
