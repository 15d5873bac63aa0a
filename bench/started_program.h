// A program a benchmark starts and watches from outside: started, its visible window found with its thread idle, and
// closed again.
#pragma once

#include "platform/win32.h"

#include <string>

struct StartedProgram {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;  // null when the program showed no window
};

namespace started_program_detail {

struct Search {
  DWORD processId;
  HWND found;
};

inline BOOL CALLBACK FindVisible(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace started_program_detail

// Starts `exe` and returns once a visible window of it shows and its thread is idle. False when it could not be
// started; a program that showed no window is started with a null window, and must still be closed.
inline bool StartProgram(const std::string& exe, StartedProgram* program) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // The benchmarks' programs lie in the build folder, whose path is ASCII.
  std::string line = "\"" + exe + "\"";
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &program->process))
    return false;
  started_program_detail::Search search = {program->process.dwProcessId, nullptr};
  for (int i = 0; i < 20000 && !search.found; ++i) {
    EnumWindows(started_program_detail::FindVisible, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(0);
  }
  WaitForInputIdle(program->process.hProcess, 10000);
  program->window = search.found;
  return true;
}

// Closes the program's window and waits for its end; one that does not end is terminated.
inline void CloseProgram(StartedProgram* program) {
  if (program->window) PostMessageA(program->window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(program->process.hProcess, 10000) != WAIT_OBJECT_0)
    TerminateProcess(program->process.hProcess, 1);
  CloseHandle(program->process.hThread);
  CloseHandle(program->process.hProcess);
  *program = {};
}
