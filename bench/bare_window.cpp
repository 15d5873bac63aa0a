// The yardstick of the start-up and memory benchmarks: a bare Win32 program that only creates and shows one window of
// the tool's size; built a second time with OLE initialised and shell32 loaded, as the tool must have them.
#include "platform/win32.h"

#ifdef KESTROV_BARE_WITH_OLE_AND_SHELL
// After windows.h, which the lean build keeps from including it.
#include <ole2.h>
#endif

static LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A Unicode window and message loop, as the tool has.
#ifdef KESTROV_BARE_WITH_OLE_AND_SHELL
  // As the tool starts: OLE in this thread before the first window, and shell32 in the process (the tool imports it).
  OleInitialize(nullptr);
  LoadLibraryW(L"shell32.dll");
#endif
  WNDCLASSW type = {};
  type.lpfnWndProc = BareProc;
  type.hInstance = instance;
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = L"BareWindow";
  RegisterClassW(&type);
  HWND window = CreateWindowExW(0, L"BareWindow", L"bare", WS_CAPTION | WS_SYSMENU, 365, 265, 293, 237, nullptr,
                                nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
