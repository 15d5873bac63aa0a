// The test-only tool where one control of the main window cannot be made: its creation fails as when the system is
// out of window resources.
//
// Before WinMain runs, this redirects the exe's own import of CreateWindowExA: the child window whose control id is
// KESTROV_FAIL_CONTROL_ID is refused, every other window is the system's. Nothing else of the tool changes.
#include <cstdlib>

#include "platform/win32.h"
#include "tests/support/iat_hook.h"

namespace {

using CreateWindowExAFunction = HWND(WINAPI*)(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                              LPVOID);
CreateWindowExAFunction g_createWindowExA = nullptr;

HWND WINAPI CreateWindowExAFailingOneControl(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y,
                                             int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                             LPVOID parameter) {
  // A child window's menu handle is its control id.
  const char* refused = std::getenv("KESTROV_FAIL_CONTROL_ID");
  if ((style & WS_CHILD) && refused &&
      reinterpret_cast<UINT_PTR>(menu) == static_cast<UINT_PTR>(std::strtoul(refused, nullptr, 10))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return g_createWindowExA(exStyle, className, text, style, x, y, width, height, parent, menu, instance, parameter);
}

// Static initialisation runs before WinMain, long before the main window is built.
const bool g_hooked = [] {
  g_createWindowExA = reinterpret_cast<CreateWindowExAFunction>(
      HookImport("user32.dll", "CreateWindowExA", reinterpret_cast<void*>(CreateWindowExAFailingOneControl)));
  return g_createWindowExA != nullptr;
}();

}  // namespace
