// The main window: class, building, stacking, focus memory, keys and command routing.
#include "app/main_window.h"

#include "actions/actions.h"
#include "app/events.h"
#include "app/gdi.h"
#include "app/paint.h"
#include "app/window_definition.h"
#include "platform/platform.h"
#include "platform/wide.h"
#include "resources/resource_ids.h"

#include <cstdlib>
#include <new>

#include <windowsx.h>

namespace {

constexpr DWORD kMainWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;

// The window's two icons, both from the application icon group, at the sizes the shell shows them.
struct IconSize {
  WPARAM which;
  int size;
};
constexpr IconSize kIconSizes[] = {{ICON_BIG, 32}, {ICON_SMALL, 16}};
constexpr int kIconCount = sizeof kIconSizes / sizeof kIconSizes[0];

struct MainWindowState {
  HWND controls[kElementCount];  // by element index; [0] unused
  HWND remembered;               // the control that had the focus at the last deactivation
  PaintState paint;
  OwnedIcon icons[kIconCount];  // as kIconSizes
};

// Reads the state that OnNcCreate stored in the window's user data; it is null before WM_NCCREATE
// and after OnNcDestroy.
MainWindowState* StateOf(HWND window) {
  return reinterpret_cast<MainWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

const ElementDefinition& Definition(int element) { return kMainWindowDefinition[element]; }

// The focus cycle: enabled, visible tab stops, by tab position, ties in creation order.
int FocusCycle(const MainWindowState* state, HWND cycle[kControlCount]) {
  // Builds the cycle by insertion sort, visiting elements from the highest index down, which is
  // the order LoadStartWindow creates them in. Returns how many entries of `cycle` were filled.
  int count = 0;
  for (int element = kElementCount - 1; element >= 1; --element) {
    HWND control = state->controls[element];
    if (!(Definition(element).flags & kTabStop) || !IsWindow(control) || !IsWindowVisible(control) ||
        !IsWindowEnabled(control))
      continue;
    int at = count++;
    for (; at > 0; --at) {
      const int before = ElementOfControlId(GetDlgCtrlID(cycle[at - 1]));
      // Stopping at an equal tab position puts the newcomer after the entries already placed. So
      // of two controls that share a position, the one with the higher element index comes first.
      if (Definition(before).tabPosition <= Definition(element).tabPosition) break;
      cycle[at] = cycle[at - 1];
    }
    cycle[at] = control;
  }
  return count;
}

void MoveFocus(HWND window, bool forward) {
  HWND cycle[kControlCount];
  const int count = FocusCycle(StateOf(window), cycle);
  if (!count) return;
  HWND focus = GetFocus();
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (cycle[i] == focus) at = i;
  // Wraps both ways. With count 3, forward from index 2 gives (2 + 1) % 3 = 0, and backward from 0
  // gives (0 + 2) % 3 = 2. When the focus is outside the cycle, forward starts at the first entry
  // and backward at the last.
  const int next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
  SetFocus(cycle[next]);
}

// Handles what is already queued, with or without the event hold.
void ProcessWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

BOOL OnNcCreate(HWND window, LPCREATESTRUCT create) {
  // calloc and placement new rather than new: the tool links nothing of the C++ library.
  void* memory = std::calloc(1, sizeof(MainWindowState));
  // Returning FALSE from WM_NCCREATE makes CreateWindowExW fail, so LoadStartWindow sees a null
  // window.
  if (!memory) return FALSE;
  auto* state = new (memory) MainWindowState();
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  return FORWARD_WM_NCCREATE(window, create, DefWindowProcW);
}

void OnNcDestroy(HWND window) {
  MainWindowState* state = StateOf(window);
  // The user data is cleared before the state is freed, so a message arriving later reads null
  // rather than freed memory.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (state) {
    ReleasePaintState(&state->paint);
    state->~MainWindowState();  // the icons go with the state
    std::free(state);
  }
}

void OnDestroy(HWND) { PostQuitMessage(0); }

void OnPaint(HWND window) { PaintWindowBackground(window, &StateOf(window)->paint); }

void OnCommand(HWND window, int id, HWND control, UINT code) {
  // The main window hands a click back to the control that sent it, which raises its click event.
  const int element = ElementOfControlId(id);
  // Checking the sender's handle as well as the id ignores a WM_COMMAND whose id matches an
  // element but which comes from some other window.
  if (code != BN_CLICKED || element < 0 || StateOf(window)->controls[element] != control) return;
  RaiseEvent(Definition(element).onClick);
}

void OnSetFocus(HWND window, HWND) {
  MainWindowState* state = StateOf(window);
  HWND remembered = state->remembered;
  // The remembered control is used once and then forgotten. IsChild rejects a handle that has
  // since been destroyed or reparented; in that case the focus goes to the first entry of the
  // cycle.
  state->remembered = nullptr;
  if (remembered && IsChild(window, remembered)) {
    SetFocus(remembered);
    return;
  }
  HWND cycle[kControlCount];
  if (FocusCycle(state, cycle)) SetFocus(cycle[0]);
}

void OnActivate(HWND window, UINT state, HWND other, BOOL minimized) {
  if (state == WA_INACTIVE) {
    HWND focus = GetFocus();
    // Only a control inside this window is remembered, so focus that has left for another program
    // is never restored here.
    StateOf(window)->remembered = IsChild(window, focus) ? focus : nullptr;
  }
  FORWARD_WM_ACTIVATE(window, state, other, minimized, DefWindowProcW);
}

// Log-off asks whether the tool may end: the close has no handler to refuse it.
BOOL OnQueryEndSession(HWND) { return TRUE; }

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    HANDLE_MSG(window, WM_NCCREATE, OnNcCreate);
    HANDLE_MSG(window, WM_NCDESTROY, OnNcDestroy);
    HANDLE_MSG(window, WM_DESTROY, OnDestroy);
    HANDLE_MSG(window, WM_PAINT, OnPaint);
    HANDLE_MSG(window, WM_COMMAND, OnCommand);
    HANDLE_MSG(window, WM_SETFOCUS, OnSetFocus);
    HANDLE_MSG(window, WM_ACTIVATE, OnActivate);
    HANDLE_MSG(window, WM_QUERYENDSESSION, OnQueryEndSession);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Chooses the window styles from the element's flags. The element's control id goes in the menu
// parameter, which is how OnCommand and the label's feedback find the element again.
HWND CreateControl(HWND window, HINSTANCE instance, int element) {
  const ElementDefinition& control = Definition(element);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (control.flags & kTabStop) style |= WS_TABSTOP;
  if (control.flags & kDisabled) style |= WS_DISABLED;
  const bool button = control.kind == ElementKind::PushButton;
  if (button) style |= kButtonStyle;
  HWND created =
      CreateWindowExW(0, button ? L"BUTTON" : kLabelClass, WideText(control.text).get(), style, control.left,
                      control.top, control.width, control.height, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlIdOf(element))), instance, nullptr);
  if (created) SetWindowFont(created, GetStockObject(DEFAULT_GUI_FONT), FALSE);
  return created;
}

}  // namespace

bool RegisterWindowClasses(HINSTANCE instance) {
  // Unicode classes: their windows take and give their texts as UTF-16.
  WNDCLASSW main = {};
  main.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  main.lpfnWndProc = MainWindowProc;
  main.hInstance = instance;
  main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  main.lpszClassName = kMainWindowClass;
  WNDCLASSW label = main;
  label.lpfnWndProc = LabelProc;
  label.lpszClassName = kLabelClass;
  // When the label class fails to register, the main class stays registered.
  return RegisterClassW(&main) && RegisterClassW(&label);
}

bool LoadStartWindow(HINSTANCE instance, HWND* result) {
  // Messages already queued are handled before the hold goes up, so they can still raise events.
  // Messages produced while the window is being built are handled under the hold (see the drain
  // before LowerEventHold).
  ProcessWaitingMessages();
  RaiseEventHold();
  const ElementDefinition& frame = Definition(0);
  // Centres the frame by its outer size. A 1920-pixel-wide screen and a 293-pixel frame give x =
  // (1920 - 293) / 2 = 813.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - frame.width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - frame.height) / 2;
  HWND window = CreateWindowExW(0, kMainWindowClass, WideText(frame.text).get(), kMainWindowStyle, x, y, frame.width,
                                frame.height, nullptr, nullptr, instance, nullptr);
  *result = window;
  if (!window) return false;
  RECT outer;
  GetWindowRect(window, &outer);
  if (outer.right - outer.left != frame.width || outer.bottom - outer.top != frame.height)
    MoveWindow(window, x, y, frame.width, frame.height, FALSE);
  SetWindowFont(window, GetStockObject(DEFAULT_GUI_FONT), FALSE);

  MainWindowState* state = StateOf(window);
  // A missing icon is sent as null: the frame then shows the system's default. L"" makes the name that the .rc shares a
  // wide string.
  for (int i = 0; i < kIconCount; ++i) {
    // The OwnedIcon slots keep the icons alive for as long as the window uses them; they are
    // released with the state in OnNcDestroy.
    state->icons[i].reset(static_cast<HICON>(
        LoadImageW(instance, L"" APP_ICON_NAME, IMAGE_ICON, kIconSizes[i].size, kIconSizes[i].size, LR_DEFAULTCOLOR)));
    SendMessageW(window, WM_SETICON, kIconSizes[i].which, reinterpret_cast<LPARAM>(state->icons[i].get()));
  }
  // Returns false as soon as one control fails, leaving `*result` set to the partly built window.
  for (int element = kElementCount - 1; element >= 1; --element) {
    state->controls[element] = CreateControl(window, instance, element);
    if (!state->controls[element]) return false;
  }
  // Restacks the controls so that element 1 is on top and each later element sits just below the
  // one before it.
  HWND above = HWND_TOP;
  for (int element = 1; element < kElementCount; ++element) {
    SetWindowPos(state->controls[element], above, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    above = state->controls[element];
  }
  for (int element = 1; element < kElementCount; ++element)
    ShowWindow(state->controls[element], Definition(element).flags & kVisible ? SW_SHOWNA : SW_HIDE);
  ProcessWaitingMessages();
  LowerEventHold();

  // The creation handler runs with events allowed. It may close the window, which is why IsWindow
  // is checked before showing it.
  RaiseEvent(OnWindowCreated);
  if (IsWindow(window) && (frame.flags & kVisible)) ShowWindow(window, SW_SHOW);
  return true;
}

bool PreTranslateWindowKey(const MSG* message) {
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return false;
  HWND window = GetAncestor(message->hwnd, GA_ROOT);
  // The buffer holds one character more than the class name. A longer class name that merely
  // starts with kMainWindowClass is therefore truncated to a string that still compares unequal.
  wchar_t name[sizeof kMainWindowClass / sizeof kMainWindowClass[0] + 1];
  if (!window || !GetClassNameW(window, name, sizeof name / sizeof name[0]) || lstrcmpW(name, kMainWindowClass) != 0)
    return false;
  if (!IsWindowEnabled(message->hwnd)) return false;
  // GetKeyState is negative while the key is down.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
  switch (message->wParam) {
    case VK_TAB:
      if (ctrl || alt) return false;
      // Tab aimed at the main window itself, rather than at a control, is consumed without moving
      // the focus.
      if (message->hwnd != window) MoveFocus(window, !shift);
      return true;
    case VK_ESCAPE:
      if (ctrl || shift || alt) return false;
      SendMessageW(window, WM_CLOSE, 0, 0);
      return true;
  }
  return false;
}
