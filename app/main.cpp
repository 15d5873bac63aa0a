// Program entry: start-up, the message loop and the end.
#include "app/events.h"
#include "app/main_window.h"
#include "platform/platform.h"

// wWinMain (linked with -municode): the C runtime then reads the command line and start-up record as UTF-16 too.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  StartPlatform();
  // The definition is compiled in, so reading it cannot fail.
  OnProgramStart();
  void (*programEnd)() = OnProgramEnd;

  HWND window = nullptr;
  if (!RegisterWindowClasses(instance) || !LoadStartWindow(instance, &window)) RaiseFatalError("载入启动窗口失败");

  int exitCode = 0;
  if (IsWindow(window)) {
    MSG message = {};
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
      if (PreTranslateWindowKey(&message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // GetMessageW fails (-1) without a WM_QUIT to carry a code: the tool then ends as on a failure.
    exitCode = got == 0 ? static_cast<int>(message.wParam) : -1;
  }

  RaiseEventHold();  // for good: no event after the end has begun
  programEnd();
  EndPlatform();
  return exitCode;
}
