// The real tool in a simulator folder of stand-ins, driven from outside.
#include "tests/support/tool_run.h"

#include <algorithm>
#include <cstdlib>

// The help box's whole text as the tests expect to read it. It is declared extern in the header,
// so every test file compares against this one copy.
const char kHelpText[] =
    "运行时请选择右键-以管理员身份运行。   本软件使用Quillet编写，杀毒软件绝对是不杀不舒服斯基。"
    "主要功能是缺少的3个文件放入系统文件夹中C:\\Windows\\System32\\并注册，如果失败，"
    "请按弹出的提示手动安装缺少的文件。"
    "由飞鸢模拟论坛、云岭仿真爱好者协会、星河汉化论坛及飞鸢交流1群（583920174）、飞鸢交流2群（620481937）联合"
    "发布。如有问题欢迎加群及回帖！PS：管理员权限是用了注册文件的";

// Each entry pairs the folder name under the component folder with the file placed there and in
// the system folder. LayOutSimulatorFolder, RemoveSystemCopies and ExpectSystemRegsvr32 all walk
// this table, so an entry added here is laid out, removed and matched by each of them.
const Component kComponents[3] = {
    {"COMDLG32", "COMDLG32.OCX"},
    {"MSCOMCTL", "MSCOMCTL.OCX"},
    {"msstdfmt", "msstdfmt.dll"},
};

// A literal path, not one asked of the system. MSCOMCTL.OCX becomes
// C:\Windows\System32\MSCOMCTL.OCX whatever this driver's bitness.
std::string SystemCopyOf(const Component& component) {
  return std::string("C:\\Windows\\System32\\") + component.fileName;
}

std::string SourceOf(const std::string& folder, const Component& component) {
  return folder + "\\" + kComponentFolder + "\\" + component.baseName + "\\" + component.fileName;
}

std::string BuiltTool() { return OwnFolder() + "\\..\\KestrovRepair.exe"; }

void LayOutSimulatorFolder(const std::string& folder, Components components, const std::string& tool) {
  MakeFolders(folder);
  CopyFileOver(tool, folder + "\\KestrovRepair.exe");
  CopyFileOver(HelperPath("standin_simulator.exe"), folder + "\\" + kSimulatorName);
  // With kMissing the component folder is not made at all, not just left empty.
  if (components == Components::kMissing) return;
  for (const Component& component : kComponents) {
    MakeFolders(folder + "\\" + kComponentFolder + "\\" + component.baseName);
    CopyFileOver(HelperPath("standin_component.dll"), SourceOf(folder, component));
  }
}

void PlaceStandInShell(const std::string& folder, IsUserAnAdminExport isUserAnAdmin) {
  const char* standIn =
      isUserAnAdmin == IsUserAnAdminExport::kPresent ? "standin_shell32.dll" : "standin_shell32_without_admin.dll";
  CopyFileOver(HelperPath(standIn), folder + "\\shell32.dll");
}

std::string StandInShellEnvironment(const char* answer, const std::string& shellLog,
                                    const std::vector<std::string>& more) {
  // shell32=n,b makes Wine try the native shell32.dll beside the tool before its builtin one; the
  // `more` settings follow these three fixed ones.
  std::vector<std::string> settings = {"WINEDLLOVERRIDES=shell32=n,b", std::string("KESTROV_IS_ADMIN_ANSWER=") + answer,
                                       "KESTROV_SHELL_LOG=" + shellLog};
  settings.insert(settings.end(), more.begin(), more.end());
  return EnvironmentWith(settings);
}

void RemoveSystemCopies() {
  for (const Component& component : kComponents) RemoveFile(SystemCopyOf(component));
}

std::string SystemProgramFolder() {
  wchar_t folder[MAX_PATH] = {};
  BOOL wow64 = FALSE;
  // wow64 starts FALSE, so a failed call reads as no WOW64 and gives the plain system directory.
  IsWow64Process(GetCurrentProcess(), &wow64);
  if (wow64)
    GetSystemWow64DirectoryW(folder, MAX_PATH);
  else
    GetSystemDirectoryW(folder, MAX_PATH);
  return Utf8(folder);
}

::testing::AssertionResult StartedWithDllOverrides(const char* value) {
  // An unset variable leaves the zeroed buffer empty, which compares equal only to an empty
  // `value`.
  wchar_t overrides[256] = {};
  GetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides, 256);
  if (Utf8(overrides) == value) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "WINEDLLOVERRIDES is \"" << Utf8(overrides) << "\": run under ctest, or with "
                                       << "WINEDLLOVERRIDES=" << value << " in the environment that starts this driver";
}

std::string RegistrationEvent::baseName() const {
  // For "C:\a\MSCOMCTL.OCX" this gives "MSCOMCTL". With no backslash, rfind gives npos and the +1
  // wraps to 0, so the name is taken from the start. With no dot, or a dot only in a folder name,
  // the rest of the name is kept to its end.
  const size_t slash = file.rfind('\\') + 1, dot = file.rfind('.');
  return file.substr(slash, dot == std::string::npos || dot < slash ? std::string::npos : dot - slash);
}

std::vector<RegistrationEvent> RegistrationEvents(const std::string& log) {
  std::vector<RegistrationEvent> events;
  for (const std::string& line : ReadLogLines(log)) {
    // The eight fields fill RegistrationEvent in declaration order, from created to commandLine;
    // the last field takes the rest of the line, tabs included.
    constexpr int kFields = 8;
    std::string fields[kFields];
    size_t from = 0;
    for (int i = 0; i < kFields && from <= line.size(); ++i) {
      // A line with fewer tabs leaves its later fields empty.
      const size_t tab = i < kFields - 1 ? line.find('\t', from) : std::string::npos;
      fields[i] = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
      // Setting from past the end stops the loop once the last field has been taken.
      from = tab == std::string::npos ? line.size() + 1 : tab + 1;
    }
    events.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]});
  }
  return events;
}

bool AppendDriverEvent(const std::string& log, const char* event) {
  // The leading tab leaves `created` empty and puts `event` in the second field. Six more tabs
  // make eight fields, as RegistrationEvents splits them.
  const std::string line = std::string("\t") + event + "\t\t\t\t\t\t\r\n";
  for (int attempt = 0; attempt < 500; ++attempt) {
    HANDLE file =
        CreateFileW(Wide(log).c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Sleep(10);  // a registration holds it for its own line
      continue;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size();
  }
  return false;
}

std::vector<RegistrationEvent> RegistrationStarts(const std::string& log) {
  std::vector<RegistrationEvent> starts;
  for (const RegistrationEvent& event : RegistrationEvents(log))
    if (event.event == "start") starts.push_back(event);
  // The creation times are 20-digit strings, so they compare as numbers do. The stable sort keeps
  // log order among starts with equal times.
  std::stable_sort(starts.begin(), starts.end(),
                   [](const RegistrationEvent& a, const RegistrationEvent& b) { return a.created < b.created; });
  return starts;
}

std::vector<std::string> Registrations(const std::string& log) {
  std::vector<std::string> names;
  for (const RegistrationEvent& start : RegistrationStarts(log)) names.push_back(start.baseName());
  return names;
}

void ExpectSystemRegsvr32(const RegistrationEvent& start) {
  SCOPED_TRACE(start.baseName());
  EXPECT_STRCASEEQ((SystemProgramFolder() + "\\regsvr32.exe").c_str(), start.host.c_str());
  std::string fileName;
  // If no component matches, fileName stays empty and the expected command line ends at the
  // folder, so the expectation below fails.
  for (const Component& component : kComponents)
    if (start.baseName() == component.baseName) fileName = component.fileName;
  // Compared with its case as written, unlike the host path above.
  EXPECT_EQ("regsvr32 C:\\WINDOWS\\system32\\" + fileName, start.commandLine);
}

std::vector<SimulatorStart> SimulatorStarts(const std::string& log) {
  std::string bytes;
  std::vector<SimulatorStart> starts;
  // A log that cannot be read gives no starts.
  if (!ReadFileBytes(log, &bytes)) return starts;
  size_t at = 0;
  // Lines end at '\n'; trailing text without one is not read.
  for (size_t end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = bytes.substr(at, end - at);
    // Each exe= line begins a new record that the later keys fill; keys before the first exe= are
    // dropped.
    if (line.compare(0, 4, "exe=") == 0) {
      starts.emplace_back();
      starts.back().exe = line.substr(4);
    }
    if (starts.empty()) continue;
    if (line.compare(0, 4, "cwd=") == 0) starts.back().currentDirectory = line.substr(4);
    if (line.compare(0, 4, "cmd=") == 0) starts.back().commandLine = line.substr(4);
    if (line.compare(0, 8, "startup=") == 0) starts.back().startup = line.substr(8);
    if (line.compare(0, 4, "acp=") == 0) starts.back().codePage = line.substr(4);
    if (line == "ended") starts.back().ended = true;
  }
  return starts;
}

ScopedRegistryValue::ScopedRegistryValue(HKEY root, const char* subkey, const char* name, const std::string& value)
    : root_(root), subkey_(subkey), name_(name) {
  HKEY key;
  // Query rights are needed as well as set rights, because the old value is read before it is
  // overwritten.
  if (RegCreateKeyExW(root_, Wide(subkey_).c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  const std::wstring valueName = Wide(name_), data = Wide(value);
  // An old value over 4096 bytes fails the query and is treated as absent, so the destructor
  // deletes the value instead of restoring it.
  BYTE saved[4096] = {};
  DWORD size = sizeof saved;
  hadValue_ = RegQueryValueExW(key, valueName.c_str(), nullptr, &savedType_, saved, &size) == ERROR_SUCCESS;
  if (hadValue_) saved_.assign(reinterpret_cast<const char*>(saved), size);
  // The size counts the terminating zero in bytes: "ab" is 3 units, 6 bytes.
  set_ = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(key);
}

ScopedRegistryValue::~ScopedRegistryValue() {
  HKEY key;
  // Nothing is touched unless the constructor's set succeeded, so a value this object never
  // changed is neither restored nor deleted.
  if (!set_ || RegOpenKeyExW(root_, Wide(subkey_).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  const std::wstring valueName = Wide(name_);
  // The value's bytes as they were, UTF-16 for a string.
  if (hadValue_)
    RegSetValueExW(key, valueName.c_str(), 0, savedType_, reinterpret_cast<const BYTE*>(saved_.data()),
                   static_cast<DWORD>(saved_.size()));
  else
    RegDeleteValueW(key, valueName.c_str());
  RegCloseKey(key);
}

// In HKCR, where the prefix keeps the command it had (Wine's winebrowser); a key that 32-bit and 64-bit programs share,
// so the 64-bit desktop shell reads what a 32-bit driver wrote.
UrlHandlerRegistration::UrlHandlerRegistration(const std::string& log)
    : command_(HKEY_CLASSES_ROOT, "https\\shell\\open\\command", "",
               "\"" + HelperPath("url_handler.exe") + "\" \"" + log + "\" \"%1\"") {}

std::vector<UrlHandlerStart> UrlHandlerStarts(const std::string& log) {
  std::vector<UrlHandlerStart> starts;
  for (const std::string& line : ReadLogLines(log)) {
    // The fields are parent id, parent exe, show and address, separated by tabs. A line with fewer
    // than three tabs is skipped, and the address keeps any later tabs.
    const size_t first = line.find('\t'), second = line.find('\t', first + 1), third = line.find('\t', second + 1);
    if (third == std::string::npos) continue;
    // strtoul and strtol read digits only up to the next tab.
    starts.push_back({static_cast<DWORD>(std::strtoul(line.c_str(), nullptr, 10)),
                      line.substr(first + 1, second - first - 1),
                      static_cast<int>(std::strtol(line.c_str() + second + 1, nullptr, 10)), line.substr(third + 1)});
  }
  return starts;
}

ToolRun::ToolRun(const std::string& exe, const ToolStart& start) {
  // Started from the driver's own folder unless told: the tool makes its folder current by itself.
  child_ = StartChild("\"" + exe + "\"", start.directory, start.environment, nullptr, start.inheritHandles);
  // A failed start, or a run told not to wait, leaves window_ null, so window() and control() give
  // nothing.
  if (!start.waitForWindow || !child_.process) return;
  window_ = WaitForTopWindow(child_.id, nullptr, kCaption);
  // Found as soon as it exists; the tool shows it once it is built.
  if (window_) WaitVisible(window_);
  // Waits up to 5 s for the tool's thread to be reading input, so keys sent next are not lost.
  WaitForInputIdle(child_.process, 5000);
}

// WaitChild with no timeout only polls; a tool that has already ended is left alone.
ToolRun::~ToolRun() {
  // Whatever the tool or its registrations left on screen goes with the run.
  if (child_.process && WaitChild(child_, 0) == STILL_ACTIVE) KillChild(child_);
}

void ToolRun::bringToFront() const {
  SetForegroundWindow(window_);
  // The wait ends after 3 s even if the tool never became the foreground window.
  WaitUntil([&] { return GetForegroundWindow() == window_; }, 3000);
  // The foreground changes in the server at once, but the tool's thread activates its window (and restores its
  // focus) only when it takes the activation message queued to it; a message sent after it returns behind it.
  SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 3000, nullptr);
}

void PressKey(WORD key, unsigned modifiers) {
  const bool shift = modifiers & kShift, ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
  // At most eight inputs: three modifiers down, the key down and up, and three modifiers up.
  INPUT inputs[8] = {};
  int count = 0;
  auto add = [&](WORD vk, bool up) {
    inputs[count].type = INPUT_KEYBOARD;
    inputs[count].ki.wVk = vk;
    inputs[count].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ++count;
  };
  // Modifiers go down as Ctrl, Shift, Alt and come up in reverse, so the key is pressed with all
  // of them held. Ctrl|Shift with Tab sends six inputs.
  if (ctrl) add(VK_CONTROL, false);
  if (shift) add(VK_SHIFT, false);
  if (alt) add(VK_MENU, false);
  add(key, false);
  add(key, true);
  if (alt) add(VK_MENU, true);
  if (shift) add(VK_SHIFT, true);
  if (ctrl) add(VK_CONTROL, true);
  SendInput(count, inputs, sizeof inputs[0]);
}

HelpBoxSeen ClickHelpAndClose(HWND window, DWORD processId, const std::function<void(HWND box)>& whileOpen) {
  HelpBoxSeen seen;
  // Posted, not sent: the click brings up a box that holds the tool's thread, and a sent BM_CLICK
  // would not return until that box closed.
  PostMessageW(GetDlgItem(window, kHelpButton), BM_CLICK, 0, 0);
  HWND box = WaitForBox(processId);
  // With no box, `shown` and `gone` both stay false.
  if (!box) return seen;
  seen.shown = true;
  seen.view = ReadBox(box);
  if (whileOpen) whileOpen(box);
  // OK is pressed only after `whileOpen` returns, so the callback sees the box still open.
  PressBoxButton(box, IDOK);
  seen.gone = WaitWindowGone(box);
  return seen;
}
