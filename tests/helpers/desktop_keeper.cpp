// Holds the test prefix's desktop, and with it one desktop shell, open for a whole test run.
//   desktop_keeper READY   writes READY once the desktop's shell answers, then runs until the wineserver ends
// Wine closes a desktop a second after its last program ends, and its explorer.exe with it; the next program starts
// a new one. A program started while the old shell is going finds no ShellWindows for as long as the new one runs,
// which a loaded machine makes likely between two test programs. With this program running from the start of the run
// to its end, every test meets the same shell, which has answered before the first test starts.
#include <windows.h>

#include <exdisp.h>
#include <shlguid.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  // A message-only window makes this process a user of the desktop and shows in no enumeration of windows.
  if (!CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) return 1;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A fresh prefix on a loaded machine can take tens of seconds to start its shell; two minutes bound the wait.
  const DWORD start = GetTickCount();
  HRESULT result = E_FAIL;
  while (FAILED(result) && GetTickCount() - start < 120000) {
    IShellWindows* windows = nullptr;
    result = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              reinterpret_cast<void**>(&windows));
    if (SUCCEEDED(result)) {
      windows->Release();
    } else {
      Sleep(100);
    }
  }
  CoUninitialize();
  if (FAILED(result)) {
    std::fprintf(stderr, "desktop_keeper: no ShellWindows after two minutes (0x%08lx)\n",
                 static_cast<unsigned long>(result));
    return 1;
  }
  if (FILE* ready = std::fopen(__argv[1], "w")) std::fclose(ready);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
