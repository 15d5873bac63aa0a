// File copies and started programs.
#include "platform/platform.h"
#include "platform/texts.h"
#include "platform/wide.h"

bool CopyFileReplacing(const char* source, const char* destination) {
  return CopyFileW(WideText(source).get(), WideText(destination).get(), FALSE) != 0;
}

namespace {

// wShowWindow for window style codes 1 to 6.
constexpr WORD kShowWindowForStyle[] = {
    SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_SHOWNOACTIVATE, SW_MINIMIZE,
};
constexpr int kStyleCount = sizeof kShowWindowForStyle / sizeof kShowWindowForStyle[0];

#ifndef _WIN64
static_assert(sizeof(STARTUPINFOW) == 68, "STARTUPINFOW of the 32-bit tool");
#endif

// Starts `application` (null: the program the command line names, found by the system's search) with
// `commandLine`, in `directory` (null: the tool's current directory).
bool StartProgram(const char* application, const char* commandLine, const char* directory, bool wait, int windowStyle) {
  const int code = windowStyle < 1 ? 1 : windowStyle > kStyleCount ? kStyleCount : windowStyle;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = kShowWindowForStyle[code - 1];
  PROCESS_INFORMATION process = {};
  // CreateProcessW wants a writable command line: the wide copy is one.
  const WideText command(commandLine);
  const BOOL created =
      CreateProcessW(application ? WideText(application).get() : nullptr, command.get(), nullptr, nullptr, FALSE, 0,
                     nullptr, directory ? WideText(directory).get() : nullptr, &startup, &process);
  if (!created) return false;
  if (wait)
    WaitForSingleObject(process.hProcess, INFINITE);
  else
    WaitForInputIdle(process.hProcess, 1000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

bool RunProgram(const char* commandLine, bool wait, int windowStyle) {
  return StartProgram(nullptr, commandLine, nullptr, wait, windowStyle);
}

bool RunSystemProgram(const char* program, const char* commandLine) {
  // For a 32-bit tool on 64-bit Windows the folder is named System32, and the system runs SysWOW64's program from it.
  char* folder = SystemFolder();
  if (!folder) return false;
  char* application = JoinText({folder, "\\", program});
  const bool started = StartProgram(application, commandLine, folder, false, kDefaultWindowStyle);
  FreeText(application);
  FreeText(folder);
  return started;
}
