// Console helper for the platform tests: runs one platform operation in a process of its own.
//   probe run-directory OUT   StartPlatform, then writes the run directory and the current directory to OUT
//   probe fatal [MESSAGE]     RaiseFatalError with MESSAGE (empty when omitted)
//   probe sleep MS MARKER     sleeps, then writes MARKER: a console program for RunProgram
//   probe gate GATE MARKER    waits until the file GATE exists, then writes MARKER: a program that stays up until the
//                             test lets it end
//   probe load PATH           loads the library at PATH as a program does that gives no flags, so that the libraries
//                             it imports are looked for beside this probe first; 0 when it loaded
//   probe run COMMAND         starts COMMAND as a program does that names what it runs without its folder
//                             (CreateProcessW with no application name), waits for its end and returns its exit code:
//                             what the system's search finds, from wherever this probe lies and was started
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32.h"
#include "tests/support/utf8.h"

static void WriteText(const char* path, const char* text) {
  if (FILE* out = std::fopen(path, "wb")) {
    std::fputs(text, out);
    std::fclose(out);
  }
}

// wmain (linked with -municode): the arguments come whole, in UTF-16, whatever the code page.
int wmain(int argc, wchar_t** wideArguments) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(wideArguments[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  const char* const* argv = pointers.data();
  if (argc >= 3 && std::strcmp(argv[1], "run-directory") == 0) {
    StartPlatform();
    char* runDirectory = GetRunDirectory();
    wchar_t current[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(MAX_PATH * 4, current);
    char* report = JoinText({"run=", runDirectory, "\ncwd=", Utf8(current).c_str(), "\n"});
    WriteText(argv[2], report);
    FreeText(report);
    FreeText(runDirectory);
    EndPlatform();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "fatal") == 0) RaiseFatalError(argc >= 3 ? argv[2] : "");
  if (argc >= 4 && std::strcmp(argv[1], "gate") == 0) {
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    WriteText(argv[3], "done");
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
    // The command as given, after "probe run ": the system splits it again as it searches for its program.
    wchar_t* command = std::wcsstr(GetCommandLineW(), L" run ") + 5;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) return 3;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 3;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(code);
  }
  if (argc >= 3 && std::strcmp(argv[1], "load") == 0) return LoadLibraryExW(wideArguments[2], nullptr, 0) ? 0 : 1;
  if (argc >= 4 && std::strcmp(argv[1], "sleep") == 0) {
    Sleep(std::atoi(argv[2]));
    WriteText(argv[3], "done");
    return 0;
  }
  return 2;
}
