// What the tests use to look at programs from outside: windows, message boxes, processes and files. Texts and paths
// are UTF-8, as in the tool, and reach Windows as UTF-16 (tests/support/utf8.h).
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/support/utf8.h"

// Asks `done` until it answers true, every 20 ms for up to `timeoutMs`; its
// last answer. Other programs change under the tests with nothing to wait on.
template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// ---- Windows and message boxes -------------------------------------------

std::string WindowText(HWND window);
std::string ClassName(HWND window);

// The first top-level window of `processId` (0: of any process) whose class
// and caption match (null: any), waited for up to `timeoutMs`; null if none came.
HWND WaitForTopWindow(DWORD processId, const char* className, const char* caption, int timeoutMs = 10000);

// The same on the desktop `desktop`, once the window has been shown. A window on another desktop is never visible
// from this one, so its own style tells.
HWND WaitForShownWindowOnDesktop(const char* desktop, DWORD processId, const char* caption, int timeoutMs = 10000);

// A message box (class #32770), waited for like WaitForTopWindow.
HWND WaitForBox(DWORD processId, const char* caption = nullptr, int timeoutMs = 10000);

struct BoxView {
  std::string caption;
  std::string text;
  bool hasIcon = false;
  HWND icon = nullptr;         // the static that shows it
  std::vector<int> buttonIds;  // visible push buttons, by control id
};
BoxView ReadBox(HWND box);

// Presses one of the box's buttons the way a click would.
void PressBoxButton(HWND box, int id);

// True while `window` exists; waits up to `timeoutMs` for it to go.
bool WaitWindowGone(HWND window, int timeoutMs = 10000);
// Waits up to `timeoutMs` for `window` to be shown; whether it is.
bool WaitVisible(HWND window, int timeoutMs = 10000);

// The window with the keyboard focus in the thread of `window`.
HWND FocusIn(HWND window);
// That focus once it is `expected`, or as it is when the time is up: keys reach
// a thread through its input queue, and nothing marks the moment it took them.
HWND WaitForFocus(HWND window, HWND expected, int timeoutMs = 2000);

// ---- Processes -------------------------------------------------------------

struct Child {
  HANDLE process = nullptr;
  DWORD id = 0;
};
// Starts `commandLine` in `directory` (null: the test's own); `environment`
// is a double-zero-terminated block of UTF-8 or null for the test's own; `desktop` names the desktop it runs on (null:
// the test's own); with `inheritHandles` it gets every inheritable handle of the test (none otherwise).
Child StartChild(const std::string& commandLine, const char* directory = nullptr, const char* environment = nullptr,
                 const char* desktop = nullptr, bool inheritHandles = false);
// The exit code after the child ended, or STILL_ACTIVE when it did not end in time.
DWORD WaitChild(Child& child, int timeoutMs = 15000);
void KillChild(Child& child);

// Waits up to `timeoutMs` until no process runs whose executable file is named `exeName` (such as "regsvr32.exe");
// whether none is left.
bool WaitProcessesGone(const char* exeName, int timeoutMs = 15000);

// The test's own environment with each "NAME=value" of `settings` added or put
// in place of the variable of that name, as a double-zero-terminated block for StartChild.
std::string EnvironmentWith(const std::vector<std::string>& settings);

// The folder and full path of the running test program.
std::string OwnFolder();
std::string HelperPath(const char* name);  // a helper built beside the test program

// ---- Files -----------------------------------------------------------------

// A fresh, empty folder for one test, removed with everything in it at the end; no two in a process share a path.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

 private:
  std::string path_;
};

void RemoveTree(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool ReadFileBytes(const std::string& path, std::string* bytes);
bool FileExists(const std::string& path);
DWORD FileAttributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES when there is nothing at `path`
bool CopyFileOver(const std::string& from, const std::string& to);  // replacing what is at `to`
bool RemoveFile(const std::string& path);
// The lines of a log whose lines end in CR LF, without their ends; none when it cannot be read.
std::vector<std::string> ReadLogLines(const std::string& path);
bool MakeFolders(const std::string& path);  // every missing folder along the path

// While it lives, this thread of a 32-bit program under WoW64 sees the real System32, as a 64-bit program does:
// the file-system redirection to SysWOW64 is off. Does nothing in a 64-bit program.
class NativeFileView {
 public:
  NativeFileView();
  ~NativeFileView();
  NativeFileView(const NativeFileView&) = delete;
  NativeFileView& operator=(const NativeFileView&) = delete;

 private:
  PVOID redirection_ = nullptr;
  bool off_ = false;
};

// Waits up to `timeoutMs` for `path` to exist.
bool WaitForFile(const std::string& path, int timeoutMs = 10000);
