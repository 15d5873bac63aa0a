// Outside views of windows, boxes, processes and files for the tests.
#include "tests/support/desktop.h"

#include <cstring>

#include <tlhelp32.h>

#include "tests/support/utf8.h"

// Reads at most 4095 UTF-16 characters of the window's text, so longer text comes back cut, and
// returns it as UTF-8 so tests can compare it with UTF-8 literals such as "信息：".
std::string WindowText(HWND window) {
  wchar_t text[4096] = {};
  GetWindowTextW(window, text, sizeof text / sizeof text[0]);
  return Utf8(text);
}

// Returns the class name in UTF-8; MatchTop compares it byte for byte, so a message box is matched
// by the name "#32770".
std::string ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, sizeof name / sizeof name[0]);
  return Utf8(name);
}

namespace {

// Filter handed to MatchTop: a zero processId or a null className or caption matches any window;
// found starts null and receives the first window that passes every filter.
struct TopSearch {
  DWORD processId;
  const char* className;
  const char* caption;
  HWND found;
  bool shownOnly = false;
};

// Returning FALSE stops the enumeration at the first match, so found holds the earliest window in
// enumeration order; TRUE moves on to the next window.
BOOL CALLBACK MatchTop(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TopSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (search->processId && owner != search->processId) return TRUE;
  if (search->className && ClassName(window) != search->className) return TRUE;
  if (search->caption && WindowText(window) != search->caption) return TRUE;
  // Looks at the window's own WS_VISIBLE style bit, so a window that exists but has not yet been
  // shown is skipped.
  if (search->shownOnly && !(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// Reopens and closes the desktop on every poll, so a desktop that does not exist yet counts as a
// miss rather than an error; returns null when the time runs out.
HWND WaitForShownWindowOnDesktop(const char* desktop, DWORD processId, const char* caption, int timeoutMs) {
  TopSearch search = {processId, nullptr, caption, nullptr, true};
  WaitUntil(
      [&] {
        HDESK handle = OpenDesktopW(Wide(desktop).c_str(), 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
        if (!handle) return false;
        EnumDesktopWindows(handle, MatchTop, reinterpret_cast<LPARAM>(&search));
        CloseDesktop(handle);
        return search.found != nullptr;
      },
      timeoutMs);
  return search.found;
}

// EnumWindows only visits top-level windows of the caller's desktop; this search does not require
// them to be shown.
HWND WaitForTopWindow(DWORD processId, const char* className, const char* caption, int timeoutMs) {
  TopSearch search = {processId, className, caption, nullptr};
  WaitUntil(
      [&] {
        EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeoutMs);
  return search.found;
}

// "#32770" is the dialog class that message boxes are built from.
HWND WaitForBox(DWORD processId, const char* caption, int timeoutMs) {
  HWND box = WaitForTopWindow(processId, "#32770", caption, timeoutMs);
  // A box is found as soon as it exists; let it finish building its controls.
  if (box) WaitVisible(box, 5000);
  return box;
}

namespace {

// Fills a BoxView from one child: icon statics by style, the text from the static whose id is
// 0xFFFF, and the ids of visible buttons; returning TRUE visits every child.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM param) {
  auto* view = reinterpret_cast<BoxView*>(param);
  const std::string cls = ClassName(child);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  const int id = GetDlgCtrlID(child);
  if (lstrcmpiA(cls.c_str(), "Static") == 0) {
    // The icon static has another id under Wine than under Windows; its style tells it.
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // An icon static counts only if it is visible and actually holds an icon; the comma sets
      // both fields together.
      if (IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0)) view->hasIcon = true, view->icon = child;
    } else if (id == 0xFFFF) {
      view->text = WindowText(child);
    }
  } else if (lstrcmpiA(cls.c_str(), "Button") == 0 && IsWindowVisible(child)) {
    // Hidden buttons are left out, so buttonIds lists only what a user could press, in child
    // order.
    view->buttonIds.push_back(id);
  }
  return TRUE;
}

}  // namespace

BoxView ReadBox(HWND box) {
  BoxView view;
  view.caption = WindowText(box);
  EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&view));
  return view;
}

// Posts the notification a real click would send, with the button's handle as lParam, so the
// caller does not block while the box's owner handles it.
void PressBoxButton(HWND box, int id) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

bool WaitWindowGone(HWND window, int timeoutMs) {
  return WaitUntil([&] { return !IsWindow(window); }, timeoutMs);
}

bool WaitVisible(HWND window, int timeoutMs) {
  return WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, timeoutMs);
}

// Asks for the focus of the thread that owns the window, which also works for a window of another
// process; returns null if the call fails.
HWND FocusIn(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

// Returns the focus last seen, even when it never became the expected one, so a failing test can
// report where the focus was.
HWND WaitForFocus(HWND window, HWND expected, int timeoutMs) {
  HWND focus = nullptr;
  WaitUntil([&] { return (focus = FocusIn(window)) == expected; }, timeoutMs);
  return focus;
}

// Starts a process on the given desktop, folder and environment; the environment is a UTF-8 block
// ended by two zero bytes, as EnvironmentWith builds it.
Child StartChild(const std::string& commandLine, const char* directory, const char* environment, const char* desktop,
                 bool inheritHandles) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  std::wstring desktopName = desktop ? Wide(desktop) : std::wstring();
  startup.lpDesktop = desktop ? &desktopName[0] : nullptr;
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into its command line, so it gets a writable, zero-ended copy.
  std::wstring writable = Wide(commandLine);
  writable.push_back(L'\0');
  // The block is UTF-8 here, UTF-16 for Windows.
  std::wstring block;
  if (environment) {
    size_t end = 0;
    while (environment[end] || environment[end + 1]) ++end;
    // The scan stops at the double zero: for "A=1\0\0" end becomes 4, and end + 2 = 6 keeps both
    // terminators in the converted block.
    block = Wide(std::string(environment, end + 2));
  }
  Child child;
  if (CreateProcessW(nullptr, &writable[0], nullptr, nullptr, inheritHandles,
                     environment ? CREATE_UNICODE_ENVIRONMENT : 0, environment ? &block[0] : nullptr,
                     directory ? Wide(directory).c_str() : nullptr, &startup, &info)) {
    // The thread handle is not needed; the process handle stays in Child until WaitChild or
    // KillChild closes it.
    CloseHandle(info.hThread);
    child.process = info.hProcess;
    child.id = info.dwProcessId;
  }
  return child;
}

// Returns STILL_ACTIVE both when there is no process and on time-out; after a real exit the handle
// is closed and nulled, so a second call also returns STILL_ACTIVE.
DWORD WaitChild(Child& child, int timeoutMs) {
  if (!child.process) return STILL_ACTIVE;
  if (WaitForSingleObject(child.process, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(child.process, &code);
  CloseHandle(child.process);
  child.process = nullptr;
  return code;
}

// Polls fresh snapshots and compares only the executable's base name, ignoring case; a failed
// snapshot counts as the process still running.
bool WaitProcessesGone(const char* exeName, int timeoutMs) {
  return WaitUntil(
      [&] {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return false;
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        const std::wstring name = Wide(exeName);
        bool found = false;
        for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
          found = lstrcmpiW(entry.szExeFile, name.c_str()) == 0;
        CloseHandle(snapshot);
        return !found;
      },
      timeoutMs);
}

// Copies this process's environment, drops every entry that a setting names, appends the settings
// and a final zero; for example, "KESTROV_SIMULATOR_GATE=x" replaces an existing
// "kestrov_simulator_gate=y".
std::string EnvironmentWith(const std::vector<std::string>& settings) {
  auto nameOf = [](const std::string& entry) {
    // Wine keeps per-drive entries such as "=C:=C:\\"; their name starts after the first character.
    const size_t equals = entry.find('=', 1);
    std::string name = entry.substr(0, equals);
    // Names are matched without regard to case, as Windows does; the ones used here are ASCII.
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  };
  std::string block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry; entry += lstrlenW(entry) + 1) {
    const std::string text = Utf8(entry);
    bool replaced = false;
    for (const std::string& setting : settings) replaced = replaced || nameOf(setting) == nameOf(text);
    if (!replaced) block.append(text).push_back('\0');
  }
  FreeEnvironmentStringsW(own);
  for (const std::string& setting : settings) block.append(setting).push_back('\0');
  block.push_back('\0');
  return block;
}

// Ends the process with code 1 and waits up to five seconds before closing the handle.
void KillChild(Child& child) {
  if (!child.process) return;
  TerminateProcess(child.process, 1);
  WaitForSingleObject(child.process, 5000);
  CloseHandle(child.process);
  child.process = nullptr;
}

// Folder of the running test program, cut at its last backslash; HelperPath looks for helper
// programs there.
std::string OwnFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  const std::string own = Utf8(path);
  return own.substr(0, own.rfind('\\'));
}

std::string HelperPath(const char* name) { return OwnFolder() + "\\" + name; }

ScratchFolder::ScratchFolder(const std::string& name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // A number of its own for each folder of the process: a program that one test started and did not wait for (a
  // simulator launched as the test ended) must not write its log into the next test's folder of the same name.
  static int serial = 0;
  // Combines the temporary folder, the name, the process id and the serial, so each folder is
  // unique within this process and across concurrent test processes.
  path_ = Utf8(temp) + "kestrov-" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  RemoveTree(path_);
  MakeFolders(path_);
}

namespace {

// Ends every process whose executable lies inside `folder`. A program that a test started and did not wait for (a
// simulator launched as the test ended) may still be loading when its folder goes: under Wine it then hangs for good,
// holding the test program's output open until ctest's time-out.
void EndProcessesIn(const std::string& folder) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  // The trailing backslash keeps "C:\\a\\b" from matching a program in "C:\\a\\bc".
  const std::string inside = folder + "\\";
  const std::wstring within = Wide(inside);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = sizeof image / sizeof image[0];
    // The image path must be longer than the prefix and start with it, ignoring case; processes
    // that cannot be opened are skipped.
    if (QueryFullProcessImageNameW(process, 0, image, &size) && size > within.size() &&
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, image, static_cast<int>(within.size()), within.c_str(),
                       static_cast<int>(within.size())) == CSTR_EQUAL) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
}

}  // namespace

// Processes are ended before the tree goes, because a running program's file cannot be deleted.
ScratchFolder::~ScratchFolder() {
  EndProcessesIn(path_);
  RemoveTree(path_);
}

// Clears each entry's attributes so read-only files can be deleted, recurses into folders, and
// ignores every failure; a missing path does nothing.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = Utf8(found.cFileName);
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      SetFileAttributesW(Wide(child).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(Wide(child).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Wide(path).c_str());
}

// CREATE_ALWAYS truncates an existing file, so empty bytes leave an empty file; succeeds only if
// every byte was written.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE file =
      CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  // Full sharing lets it read logs that other programs still hold open for writing.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) bytes->append(chunk, got);
  CloseHandle(file);
  return true;
}

// Only lines ended by CRLF are returned: "a\r\nb" gives just "a", so a line still being written is
// never read half.
std::vector<std::string> ReadLogLines(const std::string& path) {
  std::string bytes;
  std::vector<std::string> lines;
  if (!ReadFileBytes(path, &bytes)) return lines;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(bytes.substr(at, end - at));
  return lines;
}

DWORD FileAttributes(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

// Also true for folders.
bool FileExists(const std::string& path) { return FileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

bool CopyFileOver(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

// Creates each ancestor in turn; at > 2 skips the backslash after a drive such as "C:", so
// "C:\\a\\b" creates "C:\\a" and then "C:\\a\\b".
bool MakeFolders(const std::string& path) {
  // In UTF-8 no byte of a character beyond ASCII is 0x5C: every backslash is a separator.
  for (size_t at = 0; at < path.size(); ++at)
    if (path[at] == '\\' && at > 2) CreateDirectoryW(Wide(path.substr(0, at)).c_str(), nullptr);
  CreateDirectoryW(Wide(path).c_str(), nullptr);
  const DWORD attributes = FileAttributes(path);
  // Success means the path is a folder afterwards, so a folder that already existed also counts.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WaitForFile(const std::string& path, int timeoutMs) {
  return WaitUntil([&] { return FileExists(path); }, timeoutMs);
}

// Turns off file-system redirection for this thread only in a WoW64 process; off_ records it so
// the destructor reverts only what was turned off.
NativeFileView::NativeFileView() {
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) off_ = Wow64DisableWow64FsRedirection(&redirection_);
}

NativeFileView::~NativeFileView() {
  if (off_) Wow64RevertWow64FsRedirection(redirection_);
}
