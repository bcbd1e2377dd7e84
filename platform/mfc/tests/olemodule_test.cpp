// The test control module as a host meets it: regsvr writes and removes its
// keys, it refuses to unload while anything of it lives, unregistering leaves
// a class that another module took over, and its code runs in its own module
// state (strings, dialogs, threads) while the host's same ids keep theirs.
#include <gtest/gtest.h>

#include <mfc.h>
#include <mfc/olectl.h>
#include <mfc/olemodule.h>
#include <mfc/olepage.h>
#include <win/propframetest.h>
#include <win/registry_testing.h>
#include <win/testsandbox.h>

#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "olectl_testmod.h"

// Drives a control module by the calls a host makes: its exported entry points, class factory,
// dispatch interface and connection point. Tests load it through Module, take an object from the
// factory with Create, invoke it with Call and gather its events in a DoneSink. Registration is
// done by a child regsvr process or by the module's own exports, and read back from
// HKEY_CLASSES_ROOT. Objects, connections, factories and locks have to be let go before a test may
// expect the module to agree to unload.
NV_TEST_SANDBOX(nv::test::Headless{800, 600});

extern char** environ;

namespace {

std::string ModulePath() {
  char buf[PATH_MAX];
  // The path as spelled serves when it cannot be resolved. The registry tests compare against this
  // value, so the module is expected to register its resolved path.
  return realpath(NV_TESTCTL_MODULE, buf) ? buf : NV_TESTCTL_MODULE;
}

// Returns the tool's exit code, or -1 when it could not be started or died of a signal. The
// arguments come by value because argv needs writable char pointers, and these strings own that
// memory until the child has been spawned.
int RunRegsvr(std::vector<std::string> args) {
  NvRegistryClose();
  std::string tool = NV_REGSVR;
  std::vector<char*> argv{tool.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Guid(REFGUID g) {
  OLECHAR buf[40] = {};
  StringFromGUID2(g, buf, 40);
  return nv::com::ToUtf8(buf);
}

bool KeyExists(const std::string& key) {
  HKEY k = nullptr;
  if (::RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  ::RegCloseKey(k);
  return true;
}

// The value (default when name is null); "<none>" when absent.
std::string Value(const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (::RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
  char buf[1024] = {};
  // One byte is held back from the zeroed buffer, so data stored without a terminator still ends
  // as a string.
  DWORD type = 0, size = sizeof buf - 1;
  LSTATUS rc = ::RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  ::RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<none>";
}

void SetValue(const std::string& key, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(::RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
  ::RegCloseKey(k);
}

// The module loaded by path, with its entry points.
struct Module {
  HMODULE h = ::LoadLibrary(NV_TESTCTL_MODULE);
  template <class F>
  F Proc(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(h, name)));
  }
  HRESULT CanUnload() { return Proc<HRESULT (*)()>("DllCanUnloadNow")(); }
  HRESULT Register(bool on) { return Proc<HRESULT (*)()>(on ? "DllRegisterServer" : "DllUnregisterServer")(); }
  int Inits() { return Proc<int (*)()>("NvTestCtlInitCount")(); }
  int Exits() { return Proc<int (*)()>("NvTestCtlExitCount")(); }
  // Each call hands out a reference that the caller must release, since a held factory counts
  // against unloading. A failure is recorded without stopping the test, and the pointer can then
  // be null.
  IClassFactory* Factory() {
    IClassFactory* f = nullptr;
    auto get = Proc<HRESULT (*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
    EXPECT_EQ(get(CLSID_NvTestCtl, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    return f;
  }
  // Tests declare the Module first, so it is destroyed last and the code stays mapped while their
  // other locals go.
  ~Module() {
    if (h) ::FreeLibrary(h);
  }
};

// The factory is released at once, which leaves the new object as the one thing that keeps the
// module loaded. The caller owns the returned reference.
IDispatch* Create(Module& m) {
  IClassFactory* f = m.Factory();
  IDispatch* d = nullptr;
  if (f) {
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    f->Release();
  }
  return d;
}

// The length is in UTF-16 units, not the bytes of s. The caller frees the string.
BSTR ToBstr(const char* s) {
  std::u16string w = nv::com::Utf8ToUtf16(s);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// A sink that keeps the text of Done events.
class DoneSink : public IDispatch {
 public:
  std::vector<std::string> texts;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DNvTestCtlEvents) {
      *ppv = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts, because the sink is a local of the test and no Release may delete it. The test
  // has to unadvise before the sink goes out of scope.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetTypeInfoCount)(UINT* p) override {
    *p = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
    // Other events and unexpected arguments are answered with S_OK but not kept, so the size of
    // texts counts well-formed Done events alone.
    if (id == EVENTID_TESTCTL_DONE && dp->cArgs == 1 && dp->rgvarg[0].vt == VT_BSTR)
      texts.push_back(nv::com::ToUtf8(dp->rgvarg[0].bstrVal));
    return S_OK;
  }
};

// Returns the connection point with a reference for the caller, who passes the cookie to Unadvise
// and then releases it.
IConnectionPoint* Advise(IDispatch* d, IDispatch* sink, DWORD* cookie) {
  IConnectionPointContainer* cpc = nullptr;
  IConnectionPoint* cp = nullptr;
  d->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (!cpc) return nullptr;
  cpc->FindConnectionPoint(DIID_DNvTestCtlEvents, &cp);
  cpc->Release();
  if (cp) {
    EXPECT_EQ(cp->Advise(sink, cookie), S_OK);
  }
  return cp;
}

HRESULT Call(IDispatch* d, DISPID id, VARIANT* args, UINT n, VARIANT* result) {
  // Positional arguments go in reverse: args[0] is the last parameter. None are named, so the
  // second and fourth fields stay empty.
  DISPPARAMS dp = {args, nullptr, n, 0};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, result, nullptr, nullptr);
}

// ---------------------------------------------------------------- registration

TEST(OleControlModule, RegsvrWritesAndRemovesTheControlsKeys) {
  const std::string clsid = Guid(CLSID_NvTestCtl);
  const std::string key = "CLSID\\" + clsid;
  const std::string page = "CLSID\\" + Guid(CLSID_NvTestCtlPage);
  ASSERT_EQ(RunRegsvr({NV_TESTCTL_MODULE}), 0);

  EXPECT_EQ(Value(key), "NvTest Control");
  EXPECT_TRUE(KeyExists(key + "\\Control"));
  EXPECT_TRUE(KeyExists(key + "\\Insertable"));
  EXPECT_EQ(Value(key + "\\InprocServer32"), ModulePath());
  EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Value(key + "\\ToolboxBitmap32"), ModulePath() + ", 1");
  EXPECT_EQ(Value(key + "\\MiscStatus\\1"), "132241");
  EXPECT_EQ(Value(key + "\\TypeLib"), Guid(LIBID_NvTestCtlLib));
  EXPECT_EQ(Value(key + "\\Version"), "1.0");
  EXPECT_EQ(Value(key + "\\ProgID"), NVTESTCTL_PROGID);
  EXPECT_EQ(Value(std::string(NVTESTCTL_PROGID) + "\\CLSID"), clsid);
  EXPECT_EQ(Value(page), "NvTest Control Property Page");
  EXPECT_EQ(Value(page + "\\InprocServer32"), ModulePath());
  EXPECT_TRUE(KeyExists("TypeLib\\" + Guid(LIBID_NvTestCtlLib) + "\\1.0"));

  // Registered, the class is found by its ProgID like any other.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  CLSID found = GUID_NULL;
  BSTR progid = ToBstr(NVTESTCTL_PROGID);
  EXPECT_EQ(CLSIDFromProgID(progid, &found), S_OK);
  SysFreeString(progid);
  EXPECT_EQ(found, CLSID_NvTestCtl);
  IDispatch* d = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_NvTestCtl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&d)),
            S_OK);
  VARIANT args[2];
  // Last parameter first: args[1] is the short 2 and args[0] the long 40, whose sum 42 comes back
  // as a long.
  args[1].vt = VT_I2;
  args[1].iVal = 2;
  args[0].vt = VT_I4;
  args[0].lVal = 40;
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(Call(d, DISPID_TESTCTL_ADD, args, 2, &r), S_OK);
  EXPECT_EQ(r.lVal, 42);
  d->Release();
  CoUninitialize();

  ASSERT_EQ(RunRegsvr({"/u", NV_TESTCTL_MODULE}), 0);
  EXPECT_FALSE(KeyExists(key));
  EXPECT_FALSE(KeyExists(page));
  EXPECT_FALSE(KeyExists(NVTESTCTL_PROGID));
  EXPECT_FALSE(KeyExists("TypeLib\\" + Guid(LIBID_NvTestCtlLib) + "\\1.0"));
}

TEST(OleControlModule, UnregisteringLeavesAClassThatAnotherModuleRegistered) {
  Module m;
  ASSERT_TRUE(m.h);
  ASSERT_EQ(m.Register(true), S_OK);
  const std::string page = "CLSID\\" + Guid(CLSID_NvTestCtlPage);
  // Another module registered the same page class after this one.
  SetValue(page + "\\InprocServer32", "/opt/other/othermodule.so");
  ASSERT_EQ(m.Register(false), S_OK);
  EXPECT_FALSE(KeyExists("CLSID\\" + Guid(CLSID_NvTestCtl)));
  EXPECT_EQ(Value(page + "\\InprocServer32"), "/opt/other/othermodule.so");
  ::RegDeleteTree(HKEY_CLASSES_ROOT, page.c_str());
}

TEST(OleControlModule, TheMapsAgreeWithTheModulesTable) {
  Module m;
  char problem[256] = {};
  EXPECT_EQ(m.Proc<HRESULT (*)(char*, int)>("NvTestCtlCheckMaps")(problem, sizeof problem), S_OK) << problem;
}

// ---------------------------------------------------------------- unloading

TEST(OleControlModule, ItStaysLoadedWhileAnObjectASinkOrALockLives) {
  Module m;
  ASSERT_TRUE(m.h);
  EXPECT_EQ(m.CanUnload(), S_OK);
  // Read after the first agreed CanUnload, because agreeing is what adds an exit. The refusals in
  // between add none, so the one later agreement makes it exits + 1.
  const int exits = m.Exits();

  IDispatch* d = Create(m);
  ASSERT_TRUE(d);
  // At least one, not exactly one: earlier tests in the same process may already have started the
  // module.
  EXPECT_GE(m.Inits(), 1);
  EXPECT_EQ(m.CanUnload(), S_FALSE);  // an object

  // A sink's connection keeps the control, and so the module.
  DoneSink sink;
  DWORD cookie = 0;
  IConnectionPoint* cp = Advise(d, &sink, &cookie);
  ASSERT_TRUE(cp);
  d->Release();
  EXPECT_EQ(m.CanUnload(), S_FALSE);
  cp->Unadvise(cookie);
  cp->Release();
  EXPECT_EQ(m.CanUnload(), S_OK);
  EXPECT_EQ(m.Exits(), exits + 1);  // the module agreed to go

  IClassFactory* f = m.Factory();
  ASSERT_TRUE(f);
  EXPECT_EQ(m.CanUnload(), S_FALSE);  // a held factory
  // The lock belongs to the module, not to this factory object, so it outlasts the Release and can
  // be undone through a factory fetched later.
  f->LockServer(TRUE);
  f->Release();
  EXPECT_EQ(m.CanUnload(), S_FALSE);  // a lock
  IClassFactory* again = m.Factory();
  again->LockServer(FALSE);
  again->Release();
  EXPECT_EQ(m.CanUnload(), S_OK);
}

// ---------------------------------------------------------------- property pages

std::string g_pageSaw;
int g_frames = 0;

// Inside the frame: the page shows the control's caption; the user types a
// new one and presses OK.
void EditInFrame(HWND frame) {
  ++g_frames;
  for (HWND c = ::GetWindow(frame, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    HWND edit = ::GetDlgItem(c, 1001);
    if (!edit) continue;
    char text[64] = {};
    ::GetWindowText(edit, text, sizeof text);
    g_pageSaw = text;
    ::SetWindowText(edit, "typed in the page");
  }
  ::SendMessage(frame, WM_COMMAND, IDOK, 0);
}

TEST(OleControlPages, ThePropertiesVerbShowsThePageInTheFrameAndOkApplies) {
  Module m;
  ASSERT_EQ(m.Register(true), S_OK);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  IDispatch* d = Create(m);
  ASSERT_TRUE(d);
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = ToBstr("before");
  // A property put has to carry its new value as an argument named DISPID_PROPERTYPUT, hence one
  // argument of which one is named.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS dp = {&v, &put, 1, 1};
  ASSERT_EQ(d->Invoke(DISPID_TESTCTL_CAPTION, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&v);

  // Set before DoVerb, which returns once the hook has pressed OK; the counts can then be read
  // directly. The old hook goes back so that later tests are not answered by this one.
  AFX_PROPFRAME_HOOK old = AfxOleSetPropertyFrameHook(EditInFrame);
  IOleObject* obj = nullptr;
  d->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&obj));
  EXPECT_EQ(obj->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  AfxOleSetPropertyFrameHook(old);
  EXPECT_EQ(g_frames, 1);
  EXPECT_EQ(g_pageSaw, "before");

  VARIANT r;
  VariantInit(&r);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(d->Invoke(DISPID_TESTCTL_CAPTION, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(r.bstrVal), "typed in the page");
  VariantClear(&r);
  obj->Release();
  d->Release();
  CoUninitialize();
  EXPECT_EQ(m.Register(false), S_OK);
  EXPECT_EQ(m.CanUnload(), S_OK);  // the page went with the frame
}

// ---------------------------------------------------------------- module state

TEST(OleControlModuleState, TheModulesResourcesLoadInItsCodeAndTheHostsInTheHosts) {
  Module m;
  IDispatch* d = Create(m);
  ASSERT_TRUE(d);
  DoneSink sink;
  DWORD cookie = 0;
  IConnectionPoint* cp = Advise(d, &sink, &cookie);

  // Id 200 is a string in both the host and the module. This lambda is host code, so running it
  // after calls into the module shows whether the host's state was put back.
  auto hostText = [] {
    CString s;
    s.LoadString(200);
    return std::string(s.GetString());
  };
  EXPECT_EQ(hostText(), "text of the host");

  // Inside a method call.
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = ToBstr("probe");
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(d, DISPID_TESTCTL_DESCRIBE, &arg, 1, &r), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(r.bstrVal), "text of the module: probe");
  VariantClear(&r);
  VariantClear(&arg);
  EXPECT_EQ(hostText(), "text of the host");

  // On a thread the module started; the result comes back on ours.
  VARIANT mode;
  mode.vt = VT_I2;
  mode.iVal = TESTCTL_RUN_THREAD;
  ASSERT_EQ(Call(d, DISPID_TESTCTL_RUN, &mode, 1, nullptr), S_OK);
  // Messages must be dispatched here for the result to arrive. Each idle turn waits up to 5 ms, so
  // 2000 turns give up after about ten seconds.
  for (int i = 0; i < 2000 && sink.texts.empty(); ++i) {
    MSG msg;
    if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
    else ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "text of the module");

  // A dialog template of the module, and the module's string inside the
  // dialog's own messages sent by host code.
  mode.iVal = TESTCTL_RUN_DIALOG;
  ASSERT_EQ(Call(d, DISPID_TESTCTL_RUN, &mode, 1, nullptr), S_OK);
  // No messages are pumped in between: this event has to be fired before Run returns, and the
  // dialog is still open afterwards for FindWindow.
  ASSERT_EQ(sink.texts.size(), 2u);
  EXPECT_EQ(sink.texts[1], "module dialog");
  HWND dlg = ::FindWindow(nullptr, "module dialog");
  ASSERT_TRUE(dlg);
  // No method call of the control surrounds this message, so the dialog has to enter the module's
  // state by itself. The reply is the length of the loaded text, 18.
  EXPECT_EQ(::SendMessage(dlg, WM_TESTCTL_LOADTEXT, 0, 0), static_cast<LRESULT>(strlen("text of the module")));
  char item[64] = {};
  ::GetDlgItemText(dlg, IDC_MODULE_TEXT, item, sizeof item);
  EXPECT_STREQ(item, "text of the module");

  // The host's dialog 200 is still its own.
  CDialog hostDlg(200);
  ASSERT_TRUE(hostDlg.Create(200, nullptr));
  CString caption;
  hostDlg.GetWindowText(caption);
  EXPECT_EQ(caption, "host dialog");
  hostDlg.DestroyWindow();
  EXPECT_EQ(hostText(), "text of the host");

  cp->Unadvise(cookie);
  cp->Release();
  // The connection was dropped first, or it would keep the control alive. Losing its last
  // reference, the control must take its dialog down, since a window left open would need the
  // module's code.
  d->Release();
  EXPECT_FALSE(::IsWindow(dlg));
  EXPECT_EQ(m.CanUnload(), S_OK);
}

}  // namespace
