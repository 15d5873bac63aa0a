// Stand-in handler for https addresses: records which process started it, how its window is to be shown and the
// address it was given.
//
// Registered by the tests as the shell's command for https: "url_handler.exe" "LOG" "%1". The shell's process may not
// carry the test's environment, so the log is named on the command line. Each start appends one line to LOG:
// "<parent process id>\t<parent's executable file name>\t<show>\t<address>\r\n", show being the wShowWindow its
// starter passed, or -1 when it passed none.
#include "platform/win32.h"
#include "tests/support/utf8.h"

// After windows.h, which the lean build keeps from including it.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The parent's id and executable file name, from a snapshot of all processes; 0 and "" when it cannot be found.
void FindParent(DWORD* id, std::string* exe) {
  *id = 0;
  exe->clear();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self) *id = entry.th32ParentProcessID;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && *id; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == *id) *exe = Utf8(entry.szExeFile);
  CloseHandle(snapshot);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 3) return 2;
  DWORD parent;
  std::string exe;
  FindParent(&parent, &exe);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const int show = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1;
  char line[6 * MAX_PATH];
  const int length =
      std::snprintf(line, sizeof line, "%lu\t%s\t%d\t%s\r\n", parent, exe.c_str(), show, Utf8(arguments[2]).c_str());
  HANDLE file = CreateFileW(arguments[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || length <= 0) return 1;
  DWORD written;
  WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
  return 0;
}
