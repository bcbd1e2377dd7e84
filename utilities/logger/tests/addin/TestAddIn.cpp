// A Logger add-in for the tests, built twice: as a shared object the Logger
// loads, and (with LOGGER_TESTADDIN_SERVER) as a local server, a program of its
// own that the Logger reaches through the automation marshaller. It logs every
// call it gets and fires every event-sink call on request.
#include "TestAddIn.h"

#include <win/kernel.h>
#include <win/registry.h>
#include <win/user.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "logger/LoggerAddIn.h"

extern "C" int LoggerAddInTypesLinked();

namespace {

#ifdef LOGGER_TESTADDIN_SERVER
// Each build takes its own class id, program id and server key, which keeps the registrations of
// the two apart.
const CLSID& kClsid = CLSID_LoggerTestAddInServer;
#define TEST_CLSID LOGGER_TEST_CLSID_LOCAL
#define TEST_PROGID LOGGER_TEST_PROGID_LOCAL
#define TEST_SERVER_KEY "LocalServer32 = s '%MODULE%'"
#else
const CLSID& kClsid = CLSID_LoggerTestAddIn;
#define TEST_CLSID LOGGER_TEST_CLSID_INPROC
#define TEST_PROGID LOGGER_TEST_PROGID_INPROC
#define TEST_SERVER_KEY "InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' }"
#endif

// Read from the registry at each call, so a test can change the behaviour while the add-in runs,
// in whichever process that is. A value that is missing, not REG_SZ or too long for the buffer
// gives an empty text. One byte is kept back for the NUL.
std::string Control(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, LOGGER_TEST_CONTROL_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buf[512] = "";
  DWORD size = sizeof buf - 1, type = 0;
  LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return "";
  buf[size < sizeof buf ? size : sizeof buf - 1] = 0;
  return buf;
}

bool Failing(const char* step) { return Control("Fail") == step; }

void LogTo(const std::string& path, const std::string& call, LONG port, const std::string& tail = "") {
  if (path.empty()) return;
  // A line holds the call, the port, the process id, the thread id and, if there is one, the tail:
  // Stop 3 1200 1201. Opening and closing the file around each line puts it there before the call
  // returns, and lets several processes append to one log.
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s %ld %d %lu%s%s\n", call.c_str(), static_cast<long>(port), static_cast<int>(getpid()),
                 static_cast<unsigned long>(GetCurrentThreadId()), tail.empty() ? "" : " ", tail.c_str());
    std::fclose(f);
  }
}

void Log(const std::string& call, LONG port, const std::string& tail = "") { LogTo(Control("Log"), call, port, tail); }

std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(hr));
  return buf;
}

// Only bytes, shorts and longs are filled in; elements of another type would keep the zeros a new
// array starts with. The returned variant owns the array and destroys it when cleared.
CComVariant Array(VARTYPE vt, std::initializer_list<LONG> values) {
  SAFEARRAY* sa = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(values.size()));
  void* data = nullptr;
  SafeArrayAccessData(sa, &data);
  size_t i = 0;
  for (LONG v : values) {
    if (vt == VT_UI1) static_cast<BYTE*>(data)[i] = static_cast<BYTE>(v);
    if (vt == VT_I2) static_cast<SHORT*>(data)[i] = static_cast<SHORT>(v);
    if (vt == VT_I4) static_cast<LONG*>(data)[i] = v;
    ++i;
  }
  SafeArrayUnaccessData(sa);
  CComVariant result;
  result.vt = VT_ARRAY | vt;
  result.parray = sa;
  return result;
}

// An array of VARIANTs from numbers and texts.
CComVariant Mixed(const std::vector<CComVariant>& items) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
  void* data = nullptr;
  SafeArrayAccessData(sa, &data);
  // VariantCopy clears its destination first, which works because the elements of a new array are
  // valid empty variants. Texts are duplicated, so the array shares none with items.
  for (size_t i = 0; i < items.size(); ++i) VariantCopy(&static_cast<VARIANT*>(data)[i], &items[i]);
  SafeArrayUnaccessData(sa);
  CComVariant result;
  result.vt = VT_ARRAY | VT_VARIANT;
  result.parray = sa;
  return result;
}

CComVariant Str(const char* text) { return CComVariant(CComBSTR(text)); }
CComVariant Num(LONG n) { return CComVariant(n); }

// One sink call, through the vtable or by dispatch id with the same arguments.
class Caller {
 public:
  Caller(ILoggerAddInEvents* sink, bool dispatch, LONG port) : m_sink(sink), m_dispatch(dispatch), m_port(port) {}
  // args is held by value, so its texts and arrays live until the call is over. Both ways of
  // calling log the result in the same form, which lets a test compare them: S_OK shows as
  // 00000000, E_FAIL as 80004005.
  template <class F>
  void Call(const char* name, DISPID id, std::vector<CComVariant> args, F&& vtable) {
    HRESULT hr;
    if (m_dispatch) {
      // Invoke expects the last argument first: for AddSourcePath the path lies at index 0 and the
      // number 7 at index 1. These are plain VARIANTs, shallow copies that own nothing, so args
      // alone frees the contents.
      std::vector<VARIANT> reversed(args.rbegin(), args.rend());
      DISPPARAMS dp = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
      hr = m_sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    } else {
      hr = vtable(args);
    }
    Log(std::string("Fired ") + name, m_port, Hex(hr));
  }

 private:
  ILoggerAddInEvents* m_sink;
  bool m_dispatch;
  LONG m_port;
};

// Every sink call once, in an order whose outcome the tests know.
void FireAll(ILoggerAddInEvents* s, bool dispatch, LONG port) {
  Caller c(s, dispatch, port);
  using A = std::vector<CComVariant>&;
  // The number is the dispatch id, used only by Invoke, and the lambda is used only for the vtable
  // call. Both must lead to the same method with the same arguments, or the two modes would test
  // different things.
  c.Call("AddSourcePath", 2, {Num(7), Str("C:\\src\\a\\main.c")},
         [&](A a) { return s->AddSourcePath(a[0].lVal, a[1].bstrVal); });
  c.Call("DefineTraceFormat", 3, {Num(5), Str("value %d"), Num(7), Str("main.c"), CComVariant(SHORT{42})},
         [&](A a) { return s->DefineTraceFormat(a[0].lVal, a[1].bstrVal, a[2].lVal, a[3].bstrVal, a[4].iVal); });
  // An empty format keeps the one above; the line still changes.
  c.Call("DefineTraceFormat", 3, {Num(5), Str(""), Num(0), Str(""), CComVariant(SHORT{43})},
         [&](A a) { return s->DefineTraceFormat(a[0].lVal, a[1].bstrVal, a[2].lVal, a[3].bstrVal, a[4].iVal); });
  // The list mixes numbers and texts unevenly: two texts follow the 1, and another number follows
  // the 5.
  c.Call("DefineValueNames", 10,
         {Num(5), CComVariant(SHORT{0}), Mixed({Num(1), Str("A"), Str("B"), Num(5), Num(9), Str("C")})},
         [&](A a) { return s->DefineValueNames(a[0].lVal, a[1].iVal, a[2]); });
  c.Call("DefineValueNames", 10, {Num(5), CComVariant(SHORT{-1}), Array(VT_I4, {8})},
         [&](A a) { return s->DefineValueNames(a[0].lVal, a[1].iVal, a[2]); });
  // The literal is split because a hexadecimal escape takes in every hex digit after it: unsplit,
  // the d and e of details would become part of the character code. Joined, the parts are Hello,
  // details, 3 and 7 with character 1 between them.
  const char* text = "Hello\x01" "details\x01" "3\x01" "7";
  c.Call("OnLogEvent", 1,
         {Num(0), Num(0x103), Num(5), Num(0), Str("main.c"), Num(0x1001C), Str(text), Array(VT_UI1, {1, 2, 3})},
         [&](A a) {
           return s->OnLogEvent(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal, a[5].lVal, a[6].bstrVal,
                                a[7]);
         });
  c.Call("OnLogEvent", 1,
         {Num(0), Num(2), Num(0), Num(3), Str(""), Num(9), Str("\x01only details"), Array(VT_I2, {-1, 2})},
         [&](A a) {
           return s->OnLogEvent(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal, a[5].lVal, a[6].bstrVal,
                                a[7]);
         });
  // The four bytes of this number all differ, so a change of byte order would show: in
  // little-endian memory they lie as 04 03 02 01.
  c.Call("OnLogEvent", 1,
         {Num(0), Num(1), Num(0), Num(0), Str("other.c"), Num(1), Str("words"), Array(VT_I4, {0x01020304})},
         [&](A a) {
           return s->OnLogEvent(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal, a[5].lVal, a[6].bstrVal,
                                a[7]);
         });
  c.Call("OnLogEvent", 1, {Num(0), Num(4), Num(0), Num(0), Str(""), Num(0), Str("plain"), Num(12)}, [&](A a) {
    return s->OnLogEvent(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal, a[5].lVal, a[6].bstrVal, a[7]);
  });
  c.Call("SetTraceFlag", 4, {CComVariant(SHORT{0})}, [&](A a) { return s->SetTraceFlag(a[0].iVal); });
  c.Call("Reserved1", 5, {Num(1)}, [&](A a) { return s->Reserved1(a[0].lVal); });
  c.Call("Reserved2", 6, {Num(1), Num(2)}, [&](A a) { return s->Reserved2(a[0].lVal, a[1].lVal); });
  c.Call("RefreshView", 7, {}, [&](A) { return s->RefreshView(); });
  SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 2);
  BSTR* n = nullptr;
  SafeArrayAccessData(names, reinterpret_cast<void**>(&n));
  // The array takes over these strings and frees them when it is destroyed, so nothing here calls
  // SysFreeString. nameList owns the array in turn, and the argument list gets a copy of it.
  n[0] = SysAllocString(u"Bus");
  n[1] = SysAllocString(u"Node");
  SafeArrayUnaccessData(names);
  CComVariant nameList;
  nameList.vt = VT_ARRAY | VT_BSTR;
  nameList.parray = names;
  c.Call("ForwardToView", 9, {nameList, Array(VT_I4, {60, 80})},
         [&](A a) { return s->ForwardToView(a[0], a[1]); });
}

// A trace format whose first argument is named by table 0, and one event of it
// with the value 5 ("ready").
void FireNamedValue(ILoggerAddInEvents* s, LONG port) {
  // Number 6 ties the three calls together; the format and its value names go out before the event
  // that uses them.
  Caller c(s, false, port);
  using A = std::vector<CComVariant>&;
  c.Call("DefineTraceFormat", 3, {Num(6), Str("link state %1"), Num(0), Str("link.c"), CComVariant(SHORT{7})},
         [&](A a) { return s->DefineTraceFormat(a[0].lVal, a[1].bstrVal, a[2].lVal, a[3].bstrVal, a[4].iVal); });
  c.Call("DefineValueNames", 10, {Num(6), CComVariant(SHORT{0}), Mixed({Num(1), Str("down"), Num(5), Str("ready")})},
         [&](A a) { return s->DefineValueNames(a[0].lVal, a[1].iVal, a[2]); });
  c.Call("OnLogEvent", 1, {Num(0), Num(2), Num(6), Num(0), Str("link.c"), Num(7), Str(""), Array(VT_I4, {5})},
         [&](A a) {
           return s->OnLogEvent(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].bstrVal, a[5].lVal, a[6].bstrVal,
                                a[7]);
         });
}

// The local server ends with its last object.
std::atomic<int> g_objects{0};
// Set by the server's main before it serves. In the in-process build it stays 0, so ObjectGone
// never posts WM_QUIT to a thread of the host.
DWORD g_mainThread = 0;
void ObjectGone() {
  if (--g_objects == 0 && g_mainThread) PostThreadMessage(g_mainThread, WM_QUIT, 0, 0);
}

// The object that the Logger creates and drives. Its ILoggerAddIn methods log the call and then
// follow the values read through Control, which can make them fail or fire calls at the sinks
// connected to its connection point. Log lines carry port -1 until SetPortId is called.
class CTestAddIn : public CComObjectRootEx<CComSingleThreadModel>,
                   public CComCoClass<CTestAddIn, &kClsid>,
                   public IDispatchImpl<ILoggerAddIn, &IID_ILoggerAddIn, &LIBID_LoggerAddInLib>,
                   public IConnectionPointContainerImpl<CTestAddIn>,
                   public IConnectionPointImpl<CTestAddIn, &IID_ILoggerAddInEvents> {
 public:
  // ForceRemove clears an old class key before it is written anew, and NoRemove keeps the shared
  // CLSID key itself when the add-in is unregistered. The registrar replaces %MODULE% with the
  // path of this module.
  DECLARE_REGISTRY_SCRIPT("HKCR { " TEST_PROGID " = s 'Logger test add-in' { CLSID = s '" TEST_CLSID
                          "' } NoRemove CLSID { ForceRemove " TEST_CLSID " = s 'Logger test add-in' { ProgID = s '" TEST_PROGID
                          "' " TEST_SERVER_KEY " } } }")
  DECLARE_NOT_AGGREGATABLE(CTestAddIn)

  // The interfaces a test takes away answer E_NOINTERFACE.
#define TEST_ENTRY_UNLESS(I, step)                                                  \
  {nullptr, nullptr, [](void* p, REFIID iid, void** ppv) -> HRESULT {               \
     if (iid != __uuidof(I) || Failing(step)) return E_NOINTERFACE;                 \
     I* i = static_cast<I*>(static_cast<_ComMapClass*>(p));                         \
     i->AddRef();                                                                   \
     *ppv = i;                                                                      \
     return S_OK;                                                                   \
   }},
  BEGIN_COM_MAP(CTestAddIn)
  COM_INTERFACE_ENTRY(IDispatch)
  TEST_ENTRY_UNLESS(ILoggerAddIn, "AddIn")
  TEST_ENTRY_UNLESS(IConnectionPointContainer, "Advise")
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(CTestAddIn)
  CONNECTION_POINT_ENTRY(IID_ILoggerAddInEvents)
  END_CONNECTION_POINT_MAP()

  HRESULT FinalConstruct() {
    // m_counted is still false here. ATL runs FinalRelease for an object whose construction failed
    // too, and the flag keeps it from logging a Destroy and lowering g_objects without a matching
    // increase.
    if (Failing("Create")) return E_FAIL;
    // A server process may let go of the object only after the test that
    // made it has ended: its last line goes to that test's log.
    m_log = Control("Log");
    LogTo(m_log, "Create", -1);
    ++g_objects;
    m_counted = true;
    return S_OK;
  }
  void FinalRelease() {
    if (!m_counted) return;  // never made
    LogTo(m_log, "Destroy", m_port);
    ObjectGone();
  }

  STDMETHOD(Setup)() override {
    std::string what = Control("Setup");
    Log("Setup", m_port, what);
    if (what == "unchanged") return S_FALSE;
    if (what == "fire" || what == "dispatch") {
      ForEachSink<ILoggerAddInEvents>([&](ILoggerAddInEvents* s) { FireAll(s, what == "dispatch", m_port); });
    } else if (what == "reset") {
      ForEachSink<ILoggerAddInEvents>([&](ILoggerAddInEvents* s) { Log("Fired ResetPort", m_port, Hex(s->ResetPort())); });
    } else if (what == "wait") {
      // Only a caller that keeps dispatching its posted messages lets this through.
      HANDLE seen = CreateEvent(nullptr, TRUE, FALSE, LOGGER_TEST_SETUP_EVENT);
      // The leading 0 turns a missing Window value into 0, where stoul would throw on an empty
      // text. It changes no number, since the base is 10: 0123 is still 123.
      HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoul("0" + Control("Window"))));
      // The event exists before the message goes out, so the receiver can open it by name. It is
      // manual-reset, so it stays set if it is signalled before the wait begins. After 30 seconds
      // without it the answer is S_FALSE.
      PostMessage(window, LOGGER_TEST_SETUP_MESSAGE, 0, 0);
      DWORD r = WaitForSingleObject(seen, 30000);
      CloseHandle(seen);
      return r == WAIT_OBJECT_0 ? S_OK : S_FALSE;
    }
    return S_OK;
  }
  STDMETHOD(SetPortId)(LONG portId) override {
    // Stored before the failure is decided, so later log lines carry the port even when this call
    // fails.
    m_port = portId;
    Log("SetPortId", m_port);
    return Failing("SetPortId") ? E_FAIL : S_OK;
  }
  STDMETHOD(Stop)() override {
    Log("Stop", m_port);
    return S_OK;
  }
  STDMETHOD(Start)() override {
    Log("Start", m_port);
    if (Failing("Start")) return E_FAIL;
    if (Control("OnStart") == "names")
      ForEachSink<ILoggerAddInEvents>([&](ILoggerAddInEvents* s) { FireNamedValue(s, m_port); });
    return S_OK;
  }
  STDMETHOD(GetStatusText)(BSTR* pText) override {
    Log("GetStatusText", m_port);
    if (!pText) return E_POINTER;
    *pText = nullptr;
    std::string status = Control("Status");
    if (status.empty()) return S_FALSE;
    *pText = CComBSTR(status.c_str()).Detach();
    return S_OK;
  }

 private:
  LONG m_port = -1;
  bool m_counted = false;
  std::string m_log;  // where this object's calls are written
};

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(kClsid, CTestAddIn)
END_OBJECT_MAP()

#ifdef LOGGER_TESTADDIN_SERVER
CComModule _Module;
#else
CComModule _Module;
// Ties the module's Init and Term to the loading and unloading of the shared object.
// g_moduleLifetime is defined after _Module, so it is constructed after it and destroyed before
// it, and both calls find _Module alive.
struct ModuleLifetime {
  ModuleLifetime() {
    (void)LoggerAddInTypesLinked();
    _Module.Init(ObjectMap, nullptr, &LIBID_LoggerAddInLib);
  }
  ~ModuleLifetime() { _Module.Term(); }
} g_moduleLifetime;
#endif

}  // namespace

#ifdef LOGGER_TESTADDIN_SERVER
// With RegServer it writes the registration and ends. Otherwise it offers the class to COM and
// dispatches messages until WM_QUIT arrives, which ObjectGone posts with the last object, or until
// a wait of 60 seconds runs out with no object alive.
int main(int argc, char** argv) {
  (void)LoggerAddInTypesLinked();
  // Started by COM for a client: keep off the client's standard streams, so
  // that whoever reads them sees their end when the client ends.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i] + (argv[i][0] == '-' || argv[i][0] == '/'), "Embedding") == 0) {
      int null = open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
      // If a standard stream was closed at the start, open may itself have returned 0, 1 or 2;
      // closing that number would undo the redirection.
      if (null > 2) close(null);
    }
  g_mainThread = GetCurrentThreadId();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  _Module.Init(ObjectMap, GetModuleHandle(nullptr), &LIBID_LoggerAddInLib);
  int code = 0;
  if (argc > 1 && (std::strcmp(argv[1], "/RegServer") == 0 || std::strcmp(argv[1], "-RegServer") == 0)) {
    code = FAILED(_Module.RegisterServer(TRUE)) ? 1 : 0;
  } else {
    _Module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
    for (;;) {
      // Nobody came for a long while: nobody will.
      DWORD r = MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT);
      if (r == WAIT_TIMEOUT && g_objects == 0) break;
      MSG msg;
      bool quit = false;
      // The queue is emptied in one go, because the wait above wakes only for input that has
      // arrived since the queue was last looked at. WM_QUIT just sets the flag, so messages behind
      // it are still dispatched.
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        DispatchMessage(&msg);
      }
      if (quit) break;
    }
    // Taken back first, so that COM can start no new object while the module is being shut down;
    // COM itself is left last.
    _Module.RevokeClassObjects();
  }
  _Module.Term();
  CoUninitialize();
  return code;
}
#else
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return _Module.DllGetClassObject(rclsid, riid, ppv);
}
// Answers S_OK only when the module's lock count is zero, so COM does not unload the code under a
// living object.
STDAPI DllCanUnloadNow() { return _Module.DllCanUnloadNow(); }
STDAPI DllRegisterServer() { return _Module.RegisterServer(TRUE); }
STDAPI DllUnregisterServer() { return _Module.UnregisterServer(TRUE); }
#endif
