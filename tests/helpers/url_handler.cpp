// Stand-in handler for https addresses: records which process started it, how its window is to be shown and the
// address it was given.
//
// Registered by the tests as the shell's command for https: "url_handler.exe" "LOG" "%1". The shell's process may not
// carry the test's environment, so the log is named on the command line. Each start appends one line to LOG:
// "<parent process id>\t<parent's executable file name>\t<show>\t<address>\r\n", show being the wShowWindow its
// starter passed, or -1 when it passed none.
#include "platform/win32.h"

// After windows.h, which the lean build keeps from including it.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The parent's id and executable file name, from a snapshot of all processes; 0 and "" when it cannot be found.
void FindParent(DWORD* id, char (&exe)[MAX_PATH]) {
  *id = 0;
  exe[0] = '\0';
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == self) *id = entry.th32ParentProcessID;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more && *id; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == *id) lstrcpynA(exe, entry.szExeFile, MAX_PATH);
  CloseHandle(snapshot);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc != 3) return 2;
  DWORD parent;
  char exe[MAX_PATH];
  FindParent(&parent, exe);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  const int show = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1;
  char line[3 * MAX_PATH];
  const int length = std::snprintf(line, sizeof line, "%lu\t%s\t%d\t%s\r\n", parent, exe, show, __argv[2]);
  HANDLE file = CreateFileA(__argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || length <= 0) return 1;
  DWORD written;
  WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
  return 0;
}
