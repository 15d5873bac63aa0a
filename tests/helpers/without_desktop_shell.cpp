// The test-only tool where no desktop shell answers: as under a replacement shell, ShellWindows is not registered.
//
// Before wWinMain runs, this redirects the exe's own import of CoCreateInstance: ShellWindows cannot be made, every
// other class is the system's. Nothing else of the tool changes.
#include "platform/win32.h"
#include "tests/support/iat_hook.h"

// After windows.h, which the lean build keeps from including them.
#include <exdisp.h>
#include <ole2.h>

namespace {

using CoCreateInstanceFunction = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
CoCreateInstanceFunction g_coCreateInstance = nullptr;

HRESULT WINAPI CoCreateInstanceWithoutShellWindows(REFCLSID type, LPUNKNOWN outer, DWORD context, REFIID iid,
                                                   LPVOID* object) {
  if (IsEqualCLSID(type, CLSID_ShellWindows)) {
    if (object) *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  return g_coCreateInstance(type, outer, context, iid, object);
}

// Static initialisation runs before wWinMain, long before the first click on the support button.
const bool g_hooked = [] {
  g_coCreateInstance = reinterpret_cast<CoCreateInstanceFunction>(
      HookImport("ole32.dll", "CoCreateInstance", reinterpret_cast<void*>(CoCreateInstanceWithoutShellWindows)));
  return g_coCreateInstance != nullptr;
}();

}  // namespace
