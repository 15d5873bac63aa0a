// The yardstick of the start-up and memory benchmarks: a bare Win32 program that only creates and shows one window of
// the tool's size; built a second time with OLE initialised and shell32 loaded, as the tool must have them, and a third
// time that besides shows the tool's caption and the texts of its controls in controls of the system's, in the default
// GUI font: what drawing those Chinese texts costs any program, apart from what the tool does of its own.
#include "platform/win32.h"

#if defined(KESTROV_BARE_WITH_OLE_AND_SHELL) || defined(KESTROV_BARE_WITH_TOOL_TEXTS)
// After windows.h, which the lean build keeps from including it.
#include <ole2.h>
#endif

#ifdef KESTROV_BARE_WITH_TOOL_TEXTS
namespace {
constexpr wchar_t kCaption[] = L"win7/10 Kestrov修复器";
// The texts of the tool's controls and their places, written here rather than taken from the tool.
const struct {
  const wchar_t* kind;
  const wchar_t* text;
  int left, top, width, height;
} kControls[] = {
    {L"BUTTON", L"在线支持", 256, 176, 32, 32},     {L"STATIC", L"", 56, 208, 296, 16},
    {L"BUTTON", L"帮助", 224, 184, 32, 24},         {L"STATIC", L"你确定引爆GTX690么？", 72, 8, 160, 32},
    {L"BUTTON", L"我确定引爆！", 64, 176, 152, 32},
};
}  // namespace
#else
constexpr wchar_t kCaption[] = L"bare";
#endif

static LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A Unicode window and message loop, as the tool has.
#if defined(KESTROV_BARE_WITH_OLE_AND_SHELL) || defined(KESTROV_BARE_WITH_TOOL_TEXTS)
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
  HWND window = CreateWindowExW(0, L"BareWindow", kCaption, WS_CAPTION | WS_SYSMENU, 365, 265, 293, 237, nullptr,
                                nullptr, instance, nullptr);
#ifdef KESTROV_BARE_WITH_TOOL_TEXTS
  for (const auto& control : kControls) {
    HWND made = CreateWindowExW(0, control.kind, control.text, WS_CHILD | WS_VISIBLE | BS_MULTILINE, control.left,
                                control.top, control.width, control.height, window, nullptr, instance, nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
#endif
  ShowWindow(window, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
