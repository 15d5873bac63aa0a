// A desktop shell of the test's own, registered in the test's process as ShellWindows, that records what it is asked.
#pragma once

#include <memory>
#include <string>

#include "platform/win32.h"

// After windows.h, which the lean build keeps from including it.
#include <ole2.h>

// One VARIANT as the fake received it: its type, and its value where the type has one the tests read.
struct VariantSeen {
  VARTYPE type = VT_ILLEGAL;
  bool nullText = false;  // VT_BSTR with no string at all
  std::wstring text;      // VT_BSTR
  long number = 0;        // VT_I4
};

// Every question the tool can put on its way from ShellWindows to IShellDispatch2::ShellExecute, as it was put.
struct DesktopShellCalls {
  int findWindowCalls = 0;
  VariantSeen location, root;
  int windowClass = -1, findOptions = -1;
  GUID service = GUID{}, serviceInterface = GUID{};
  int activeViewCalls = 0;
  UINT viewItem = ~0u;
  GUID viewItemInterface = GUID{};
  int applicationCalls = 0;
  int shellExecuteCalls = 0;
  std::wstring file;
  VariantSeen arguments, directory, operation, show;
};

// While it lives, CoCreateInstance(CLSID_ShellWindows, ..., CLSCTX_LOCAL_SERVER) on this thread gets the fake: COM
// looks in the process's own class table before it asks a server. The desktop window FindWindowSW finds, its browser,
// the browser's view, the view's background and the shell's dispatch object are objects of their own, each answering
// only the interfaces of its part, so a step left out or asked of the wrong object finds nothing. OLE must be
// initialised on the thread.
class FakeDesktopShell {
 public:
  // Whether FindWindowSW finds the desktop's window. Without one it answers S_FALSE and no object, as while Explorer
  // restarts or under a replacement shell that registers no desktop.
  enum class DesktopWindow { kFound, kNone };

  // `shellExecuteAnswer` is what IShellDispatch2::ShellExecute returns.
  explicit FakeDesktopShell(HRESULT shellExecuteAnswer, DesktopWindow desktopWindow = DesktopWindow::kFound);
  ~FakeDesktopShell();
  FakeDesktopShell(const FakeDesktopShell&) = delete;
  FakeDesktopShell& operator=(const FakeDesktopShell&) = delete;

  HRESULT registration() const;  // CoRegisterClassObject's answer
  const DesktopShellCalls& calls() const;
  // References still held to the objects found beyond ShellWindows, which the caller got and should have released.
  long referencesHeld() const;

  struct State;  // the parts and what they were asked

 private:
  std::unique_ptr<State> state_;
};
