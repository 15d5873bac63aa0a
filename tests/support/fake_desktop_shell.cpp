// The fake desktop shell: one COM class playing each part of the path to IShellDispatch2::ShellExecute.
#include "tests/support/fake_desktop_shell.h"

// After windows.h, which the lean build keeps from including them.
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Indexes State::parts, and kPartCount sizes that array and bounds the loops over it. The order
// matters: referencesHeld counts from kDesktopWindow on, leaving out kShellWindows, the registered
// class object, whose count also holds COM's own references.
enum Part { kShellWindows, kDesktopWindow, kBrowser, kView, kBackground, kApplication, kPartCount };

// Keeps only what the tests compare. A VT_BSTR keeps its text, and a null BSTR is marked apart
// from an empty one; a VT_I4 keeps its number; any other type keeps only its vt. A VT_BSTR with a
// null bstrVal gives nullText true and empty text.
VariantSeen Seen(const VARIANT& value) {
  VariantSeen seen;
  seen.type = value.vt;
  if (value.vt == VT_BSTR) {
    seen.nullText = value.bstrVal == nullptr;
    // The text is copied by the BSTR's recorded length, so it does not stop at an embedded zero,
    // and SysStringLen is only called on a non-null string.
    if (value.bstrVal) seen.text.assign(value.bstrVal, SysStringLen(value.bstrVal));
  } else if (value.vt == VT_I4) {
    seen.number = value.lVal;
  }
  return seen;
}

// Declared ahead because State holds pointers to it before the class is defined.
class ShellObject;

}  // namespace

// Shared by all the parts through their state_ pointer. Counters add up over calls, while the
// recorded arguments are overwritten, so after several calls they show the last one.
struct FakeDesktopShell::State {
  HRESULT shellExecuteAnswer = S_OK;
  bool desktopWindow = true;
  // Stays a failure unless CoRegisterClassObject succeeds, so the destructor revokes only a
  // registration that was made.
  HRESULT registration = E_FAIL;
  DWORD cookie = 0;
  DesktopShellCalls calls;
  // Owned here: created in the constructor and deleted in the destructor, whatever their reference
  // counts.
  ShellObject* parts[kPartCount] = {};
};

namespace {

// Every interface of every part; which of them an object answers depends on its part. The methods no step of the
// path calls answer E_NOTIMPL.
class ShellObject final : public IClassFactory,
                          public IShellWindows,
                          public IServiceProvider,
                          public IShellBrowser,
                          public IShellView,
                          public IShellFolderViewDual,
                          public IShellDispatch2 {
 public:
  // The state is not owned; it outlives every part.
  ShellObject(Part part, FakeDesktopShell::State* state) : part_(part), state_(state) {}
  long references() const { return references_; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // The parts the path hands out as IDispatch, plus the background, whose IShellFolderViewDual
    // is itself a dispatch interface.
    const bool dispatch =
        part_ == kShellWindows || part_ == kDesktopWindow || part_ == kBackground || part_ == kApplication;
    // IUnknown always comes through the IClassFactory base, so every query on one object gives the
    // same identity pointer. IDispatch is inherited several times; the cast picks the copy in
    // IShellWindows, whose methods are the same overrides.
    if (IsEqualIID(iid, IID_IUnknown))
      *object = static_cast<IClassFactory*>(this);
    else if (dispatch && IsEqualIID(iid, IID_IDispatch))
      *object = static_cast<IShellWindows*>(this);
    else if (part_ == kShellWindows && IsEqualIID(iid, IID_IClassFactory))
      *object = static_cast<IClassFactory*>(this);
    else if (part_ == kShellWindows && IsEqualIID(iid, IID_IShellWindows))
      *object = static_cast<IShellWindows*>(this);
    else if (part_ == kDesktopWindow && IsEqualIID(iid, IID_IServiceProvider))
      *object = static_cast<IServiceProvider*>(this);
    else if (part_ == kBrowser && IsEqualIID(iid, IID_IShellBrowser))
      *object = static_cast<IShellBrowser*>(this);
    else if (part_ == kView && IsEqualIID(iid, IID_IShellView))
      *object = static_cast<IShellView*>(this);
    else if (part_ == kBackground && IsEqualIID(iid, IID_IShellFolderViewDual))
      *object = static_cast<IShellFolderViewDual*>(this);
    else if (part_ == kApplication && (IsEqualIID(iid, IID_IShellDispatch) || IsEqualIID(iid, IID_IShellDispatch2)))
      *object = static_cast<IShellDispatch2*>(this);
    // A reference is added only on success, and a miss leaves *object null.
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The objects live as long as the FakeDesktopShell; the count tells only what the caller still holds.
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references_); }
  // Never deletes. An extra Release drives the count below zero, and referencesHeld shows that.
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references_); }

  // IClassFactory
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    // The comma expression nulls the out pointer, then returns CLASS_E_NOAGGREGATION.
    if (outer) return *object = nullptr, CLASS_E_NOAGGREGATION;
    // Every creation gets this same ShellWindows object, so the iid asked for must be one that
    // part answers.
    return QueryInterface(iid, object);
  }
  // Nothing to lock, because the objects live as long as the fake.
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IShellWindows
  STDMETHODIMP FindWindowSW(VARIANT* location, VARIANT* root, int windowClass, LONG* window, int options,
                            IDispatch** found) override {
    // Records before answering, so a call that finds nothing is still counted. location and root
    // are read without a null check.
    DesktopShellCalls& calls = state_->calls;
    ++calls.findWindowCalls;
    calls.location = Seen(*location);
    calls.root = Seen(*root);
    calls.windowClass = windowClass;
    calls.findOptions = options;
    // With no desktop window the answer is S_FALSE with a null object, and *window is left as the
    // caller set it.
    if (!state_->desktopWindow) {
      *found = nullptr;
      return S_FALSE;
    }
    *window = 0x10010;
    // The desktop window goes out as IDispatch with a reference added; its query result becomes
    // this call's result.
    return Other(kDesktopWindow).QueryInterface(IID_IDispatch, reinterpret_cast<void**>(found));
  }
  STDMETHODIMP get_Count(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Item(VARIANT, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP _NewEnum(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP Register(IDispatch*, LONG, int, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP RegisterPending(LONG, VARIANT*, VARIANT*, int, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Revoke(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP OnNavigate(LONG, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP OnActivated(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP OnCreated(LONG, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ProcessAttachDetach(VARIANT_BOOL) override { return E_NOTIMPL; }

  // IServiceProvider
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override {
    // Recorded before the check, so a wrong service still shows in calls.
    state_->calls.service = service;
    state_->calls.serviceInterface = iid;
    // Only the top-level browser service leads on; the browser then answers only IShellBrowser, so
    // any other iid ends in E_NOINTERFACE.
    if (!IsEqualGUID(service, SID_STopLevelBrowser)) return *object = nullptr, E_NOINTERFACE;
    return Other(kBrowser).QueryInterface(iid, object);
  }

  // IOleWindow, of both the browser and the view
  STDMETHODIMP GetWindow(HWND*) override { return E_NOTIMPL; }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IShellBrowser
  STDMETHODIMP QueryActiveShellView(IShellView** view) override {
    // Counted even if the view's query fails.
    ++state_->calls.activeViewCalls;
    return Other(kView).QueryInterface(IID_IShellView, reinterpret_cast<void**>(view));
  }
  STDMETHODIMP InsertMenusSB(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuSB(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveMenusSB(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusTextSB(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP EnableModelessSB(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAcceleratorSB(MSG*, WORD) override { return E_NOTIMPL; }
  STDMETHODIMP BrowseObject(PCUIDLIST_RELATIVE, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP GetViewStateStream(DWORD, IStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetControlWindow(UINT, HWND*) override { return E_NOTIMPL; }
  STDMETHODIMP SendControlMsg(UINT, UINT, WPARAM, LPARAM, LRESULT*) override { return E_NOTIMPL; }
  STDMETHODIMP OnViewWindowActive(IShellView*) override { return E_NOTIMPL; }
  STDMETHODIMP SetToolbarItems(LPTBBUTTONSB, UINT, UINT) override { return E_NOTIMPL; }

  // IShellView
  STDMETHODIMP GetItemObject(UINT item, REFIID iid, void** object) override {
    // Recorded before the check, as in QueryService.
    state_->calls.viewItem = item;
    state_->calls.viewItemInterface = iid;
    // Only the background item leads on, and the background answers only IShellFolderViewDual and
    // IDispatch beyond IUnknown.
    if (item != SVGIO_BACKGROUND) return *object = nullptr, E_NOINTERFACE;
    return Other(kBackground).QueryInterface(iid, object);
  }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
  STDMETHODIMP EnableModeless(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP UIActivate(UINT) override { return E_NOTIMPL; }
  STDMETHODIMP Refresh() override { return E_NOTIMPL; }
  STDMETHODIMP CreateViewWindow(IShellView*, LPCFOLDERSETTINGS, IShellBrowser*, RECT*, HWND*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP DestroyViewWindow() override { return E_NOTIMPL; }
  STDMETHODIMP GetCurrentInfo(LPFOLDERSETTINGS) override { return E_NOTIMPL; }
  STDMETHODIMP AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP SaveViewState() override { return E_NOTIMPL; }
  STDMETHODIMP SelectItem(PCUITEMID_CHILD, SVSIF) override { return E_NOTIMPL; }

  // IShellFolderViewDual and IShellDispatch share get_Application and get_Parent; only the background's is asked.
  STDMETHODIMP get_Application(IDispatch** application) override {
    // One override serves both interfaces, since both declare the same get_Application. Only the
    // background part answers, so calling it on the application object gets E_NOTIMPL.
    if (part_ != kBackground) return *application = nullptr, E_NOTIMPL;
    ++state_->calls.applicationCalls;
    // Handed out as IDispatch; the caller must query that for IShellDispatch2, which only the
    // application part answers.
    return Other(kApplication).QueryInterface(IID_IDispatch, reinterpret_cast<void**>(application));
  }
  STDMETHODIMP get_Parent(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Folder(Folder**) override { return E_NOTIMPL; }
  STDMETHODIMP SelectedItems(FolderItems**) override { return E_NOTIMPL; }
  STDMETHODIMP get_FocusedItem(FolderItem**) override { return E_NOTIMPL; }
  STDMETHODIMP SelectItem(VARIANT*, int) override { return E_NOTIMPL; }
  STDMETHODIMP PopupItemMenu(FolderItem*, VARIANT, VARIANT, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Script(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_ViewOptions(LONG*) override { return E_NOTIMPL; }

  // IShellDispatch2
  STDMETHODIMP ShellExecute(BSTR file, VARIANT arguments, VARIANT directory, VARIANT operation, VARIANT show) override {
    DesktopShellCalls& calls = state_->calls;
    ++calls.shellExecuteCalls;
    // A null BSTR is recorded as the text "<null>", so a test can tell it from an empty file name.
    calls.file = file ? std::wstring(file, SysStringLen(file)) : L"<null>";
    calls.arguments = Seen(arguments);
    calls.directory = Seen(directory);
    calls.operation = Seen(operation);
    calls.show = Seen(show);
    // The call is recorded whatever the answer, so a test that sets a failing answer still sees
    // the arguments.
    return state_->shellExecuteAnswer;
  }
  STDMETHODIMP IsRestricted(BSTR, BSTR, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP FindPrinter(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetSystemInformation(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP ServiceStart(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP ServiceStop(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP IsServiceRunning(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP CanStartStopService(BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP ShowBrowserBar(BSTR, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  STDMETHODIMP NameSpace(VARIANT, Folder**) override { return E_NOTIMPL; }
  STDMETHODIMP BrowseForFolder(LONG, BSTR, LONG, VARIANT, Folder**) override { return E_NOTIMPL; }
  STDMETHODIMP Windows(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP Open(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP Explore(VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP MinimizeAll() override { return E_NOTIMPL; }
  STDMETHODIMP UndoMinimizeALL() override { return E_NOTIMPL; }
  STDMETHODIMP FileRun() override { return E_NOTIMPL; }
  STDMETHODIMP CascadeWindows() override { return E_NOTIMPL; }
  STDMETHODIMP TileVertically() override { return E_NOTIMPL; }
  STDMETHODIMP TileHorizontally() override { return E_NOTIMPL; }
  STDMETHODIMP ShutdownWindows() override { return E_NOTIMPL; }
  STDMETHODIMP Suspend() override { return E_NOTIMPL; }
  STDMETHODIMP EjectPC() override { return E_NOTIMPL; }
  STDMETHODIMP SetTime() override { return E_NOTIMPL; }
  STDMETHODIMP TrayProperties() override { return E_NOTIMPL; }
  STDMETHODIMP Help() override { return E_NOTIMPL; }
  STDMETHODIMP FindFiles() override { return E_NOTIMPL; }
  STDMETHODIMP FindComputer() override { return E_NOTIMPL; }
  STDMETHODIMP RefreshMenu() override { return E_NOTIMPL; }
  STDMETHODIMP ControlPanelItem(BSTR) override { return E_NOTIMPL; }

 private:
  // Never null while any part is called: all parts exist from the constructor until the destructor
  // deletes them.
  ShellObject& Other(Part part) { return *state_->parts[part]; }

  const Part part_;
  FakeDesktopShell::State* const state_;
  // Starts at 0, because no part is owned through its count.
  long references_ = 0;
};

}  // namespace

// All parts exist before the class object is registered, since any step of the path may reach a
// sibling through Other. A failed registration is not thrown; tests read it from registration().
FakeDesktopShell::FakeDesktopShell(HRESULT shellExecuteAnswer, DesktopWindow desktopWindow) : state_(new State) {
  state_->shellExecuteAnswer = shellExecuteAnswer;
  state_->desktopWindow = desktopWindow == DesktopWindow::kFound;
  for (int part = 0; part < kPartCount; ++part)
    state_->parts[part] = new ShellObject(static_cast<Part>(part), state_.get());
  // Registered as a local server with multiple use, so each CoCreateInstance with that context on
  // this process gets the ShellWindows part. The cookie is kept for the revoke.
  state_->registration =
      CoRegisterClassObject(CLSID_ShellWindows, static_cast<IClassFactory*>(state_->parts[kShellWindows]),
                            CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &state_->cookie);
}

FakeDesktopShell::~FakeDesktopShell() {
  // Revoked before the parts are deleted, so COM drops its reference to the class object while
  // that object still exists.
  if (SUCCEEDED(state_->registration)) CoRevokeClassObject(state_->cookie);
  for (ShellObject* part : state_->parts) delete part;
}

HRESULT FakeDesktopShell::registration() const { return state_->registration; }

const DesktopShellCalls& FakeDesktopShell::calls() const { return state_->calls; }

// Adds the counts of the five parts after ShellWindows. If a caller left one reference each on the
// browser and the view, this gives 2.
long FakeDesktopShell::referencesHeld() const {
  long held = 0;
  for (int part = kDesktopWindow; part < kPartCount; ++part) held += state_->parts[part]->references();
  return held;
}
