// Message boxes and the opening of web pages.
#include "platform/platform.h"
#include "platform/texts.h"
#include "platform/wide.h"

// After windows.h, which the lean build keeps from including them.
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Message result code for each MessageBoxW result from IDOK (1) to IDNO (7).
constexpr int kResultCodeFor[] = {0, 1, 2, 3, 4, 5, 6};
constexpr int kResultCount = sizeof kResultCodeFor / sizeof kResultCodeFor[0];

// One COM interface pointer, released when it goes out of scope.
template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ~ComPointer() {
    if (pointer_) pointer_->Release();
  }
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  Interface** out() { return &pointer_; }
  void** outVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// The strings of OLE Automation, which the desktop shell's dispatch interface takes: oleaut32 is loaded for the opening
// of a page alone, so that the idle tool holds none of it, and released after it.
class Automation {
 public:
  Automation() : library_(LoadFromSystemFolder("oleaut32.dll")) {
    if (!library_) return;
    allocate_ = reinterpret_cast<AllocateFunction>(reinterpret_cast<void*>(GetProcAddress(library_, "SysAllocString")));
    free_ = reinterpret_cast<FreeFunction>(reinterpret_cast<void*>(GetProcAddress(library_, "SysFreeString")));
  }
  ~Automation() {
    if (library_) FreeLibrary(library_);
  }
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;
  explicit operator bool() const { return allocate_ && free_; }
  BSTR Allocate(const char* text) const { return allocate_(WideText(text).get()); }
  void Free(BSTR text) const { free_(text); }

 private:
  using AllocateFunction = BSTR(WINAPI*)(const OLECHAR*);
  using FreeFunction = void(WINAPI*)(BSTR);
  HMODULE library_;
  AllocateFunction allocate_ = nullptr;
  FreeFunction free_ = nullptr;
};

// A BSTR made from a text, freed when it goes out of scope; null when it cannot be made.
class Bstr {
 public:
  Bstr(const Automation& automation, const char* text) : automation_(automation), text_(automation.Allocate(text)) {}
  ~Bstr() { automation_.Free(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  const Automation& automation_;
  BSTR text_;
};

// Asks the desktop's shell to open `address`, so that the browser starts with the rights of the user's desktop, not
// with the elevated tool's, and not in the tool's folder. The path from the desktop's window to the shell's
// ShellExecute: IShellWindows finds it, its browser's active view yields the folder view, and that the shell's
// dispatch object. False when any step fails: no desktop shell runs, or a replacement shell offers none of it.
bool OpenThroughDesktopShell(const char* address) {
  ComPointer<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.outVoid())))
    return false;
  // Zero-initialised, a VARIANT is VT_EMPTY, as VariantInit leaves it.
  VARIANT desktop = {}, root = {};
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  long found = 0;
  ComPointer<IDispatch> desktopWindow;
  // S_FALSE, with no object, when no desktop window is registered.
  if (windows->FindWindowSW(&desktop, &root, SWC_DESKTOP, &found, SWFO_NEEDDISPATCH, desktopWindow.out()) != S_OK ||
      !desktopWindow)
    return false;
  ComPointer<IServiceProvider> services;
  ComPointer<IShellBrowser> browser;
  ComPointer<IShellView> view;
  ComPointer<IDispatch> background;
  ComPointer<IShellFolderViewDual> folderView;
  ComPointer<IDispatch> application;
  ComPointer<IShellDispatch2> shell;
  if (FAILED(desktopWindow->QueryInterface(IID_IServiceProvider, services.outVoid())) ||
      FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.outVoid())) ||
      FAILED(browser->QueryActiveShellView(view.out())) ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.outVoid())) ||
      FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.outVoid())) ||
      FAILED(folderView->get_Application(application.out())) ||
      FAILED(application->QueryInterface(IID_IShellDispatch2, shell.outVoid())))
    return false;
  const Automation automation;
  if (!automation) return false;
  const Bstr file(automation, address), verb(automation, "open");
  if (!file.get() || !verb.get()) return false;
  // No parameters and no folder: VT_EMPTY is the documented "not given" of an optional argument.
  VARIANT parameters = {}, directory = {}, operation = {}, show = {};
  operation.vt = VT_BSTR;
  operation.bstrVal = verb.get();
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  return SUCCEEDED(shell->ShellExecute(file.get(), parameters, directory, operation, show));
}

}  // namespace

int ShowMessage(const char* message, unsigned style) { return ShowMessage(message, style, "信息："); }

int ShowMessage(const char* message, unsigned style, const char* caption) {
  if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
  const int pressed = MessageBoxW(nullptr, WideText(message).get(), WideText(caption).get(), style);
  // A box with OK alone has one answer. Closed by Esc or by its close box, Windows reports IDOK for it, Wine IDCANCEL.
  if ((style & MB_TYPEMASK) == MB_OK) return 0;
  return pressed >= IDOK && pressed < IDOK + kResultCount ? kResultCodeFor[pressed - IDOK] : 0;
}

void OpenWebPage(const char* address) {
  if (OpenThroughDesktopShell(address)) return;
  HWND browser = FindWindowExW(nullptr, nullptr, nullptr, L"Microsoft Internet Explorer");
  ShellExecuteW(browser, L"open", WideText(address).get(), nullptr, nullptr, SW_SHOWNORMAL);
}
