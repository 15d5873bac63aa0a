// The test-only tool where one control of the main window cannot be made: its creation fails as when the system is
// out of window resources.
//
// Before wWinMain runs, this redirects the exe's own import of CreateWindowExW: the child window whose control id is
// KESTROV_FAIL_CONTROL_ID is refused, every other window is the system's. Nothing else of the tool changes.
#include <cstdlib>

#include "platform/win32.h"
#include "tests/support/iat_hook.h"

namespace {

using CreateWindowExWFunction = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                                              HINSTANCE, LPVOID);
CreateWindowExWFunction g_createWindowExW = nullptr;

HWND WINAPI CreateWindowExWFailingOneControl(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style, int x, int y,
                                             int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                             LPVOID parameter) {
  // A child window's menu handle is its control id.
  const char* refused = std::getenv("KESTROV_FAIL_CONTROL_ID");
  if ((style & WS_CHILD) && refused &&
      reinterpret_cast<UINT_PTR>(menu) == static_cast<UINT_PTR>(std::strtoul(refused, nullptr, 10))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return g_createWindowExW(exStyle, className, text, style, x, y, width, height, parent, menu, instance, parameter);
}

// Static initialisation runs before wWinMain, long before the main window is built.
const bool g_hooked = [] {
  g_createWindowExW = reinterpret_cast<CreateWindowExWFunction>(
      HookImport("user32.dll", "CreateWindowExW", reinterpret_cast<void*>(CreateWindowExWFailingOneControl)));
  return g_createWindowExW != nullptr;
}();

}  // namespace
