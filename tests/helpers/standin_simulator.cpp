// Stand-in for the simulator: records where and how it was started, and stays up while the driver keeps its gate shut.
//
// Appends to KESTROV_SIMULATOR_LOG the lines exe=, cwd=, cmd= (in UTF-8), startup= (the dwFlags and wShowWindow of the
// STARTUPINFO it was given) and acp= (the ANSI code page it runs in). When KESTROV_SIMULATOR_GATE names a file, it then
// waits for input in a message loop until that file exists, and appends "ended" before it ends; without it, it ends at
// once.
#include "platform/win32.h"
#include "tests/support/utf8.h"

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* log = std::getenv("KESTROV_SIMULATOR_LOG");
  if (!log) return 1;
  wchar_t exe[MAX_PATH] = {}, folder[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  GetCurrentDirectoryW(MAX_PATH, folder);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (FILE* out = std::fopen(log, "ab")) {
    std::fprintf(out, "exe=%s\ncwd=%s\ncmd=%s\nstartup=flags=%lu show=%u\nacp=%u\n", Utf8(exe).c_str(),
                 Utf8(folder).c_str(), Utf8(GetCommandLineW()).c_str(), static_cast<unsigned long>(startup.dwFlags),
                 static_cast<unsigned>(startup.wShowWindow), GetACP());
    std::fclose(out);
  }
  const char* gate = std::getenv("KESTROV_SIMULATOR_GATE");
  if (!gate) return 0;
  // Idle in GetMessage, as a program waiting for its user is; the timer only looks at the gate now and then.
  SetTimer(nullptr, 0, 20, nullptr);
  MSG message;
  while (GetFileAttributesA(gate) == INVALID_FILE_ATTRIBUTES && GetMessageW(&message, nullptr, 0, 0) > 0)
    DispatchMessageW(&message);
  if (FILE* out = std::fopen(log, "ab")) {
    std::fputs("ended\n", out);
    std::fclose(out);
  }
  return 0;
}
