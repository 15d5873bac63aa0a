// GUI helper for the RunProgram tests.
//   gui_child busy MS MARKER   stays busy for MS without a message loop, then writes MARKER
//   gui_child startup OUT      writes the dwFlags and wShowWindow it was started with to OUT
//   gui_child crash            makes a window, then crashes: the control of the harness's crash detection
//   gui_child gate GATE MARKER stays busy without a message loop until the file GATE exists, writes MARKER, then waits
//                              for input in a message loop for a second: MARKER marks the moment it became ready
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc >= 4 && std::strcmp(__argv[1], "busy") == 0) {
    Sleep(std::atoi(__argv[2]));
    if (FILE* out = std::fopen(__argv[3], "wb")) std::fclose(out);
    return 0;
  }
  if (__argc >= 4 && std::strcmp(__argv[1], "gate") == 0) {
    while (GetFileAttributesA(__argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    if (FILE* out = std::fopen(__argv[3], "wb")) std::fclose(out);
    // Waiting in GetMessageA with nothing queued is what WaitForInputIdle waits for; the timer ends the wait.
    SetTimer(nullptr, 0, 1000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_TIMER) DispatchMessageA(&message);
    return 0;
  }
  if (__argc >= 3 && std::strcmp(__argv[1], "startup") == 0) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    if (FILE* out = std::fopen(__argv[2], "wb")) {
      std::fprintf(out, "flags=%lu show=%u", static_cast<unsigned long>(startup.dwFlags),
                   static_cast<unsigned>(startup.wShowWindow));
      std::fclose(out);
    }
    return 0;
  }
  if (__argc >= 2 && std::strcmp(__argv[1], "crash") == 0) {
    CreateWindowExA(0, "STATIC", "crash", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    volatile int* nowhere = nullptr;
    return *nowhere;
  }
  return 2;
}
