// The world of the control tests, all in one process: the chain object (the
// real one, with a scripted chain dialog), an event-raising stackable test
// transport, a manager whose reset the test triggers, the two control
// modules loaded by path, and a host-side sink that records every event.
#pragma once

#include <ChainInfo.h>
#include <ControlIds.h>
#include <DravelChain.h>
#include <DravelInterfaces.h>

#include <com.h>
#include <win32.h>
#include <win/registry_testing.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

#include <cstdio>
#include <string>
#include <vector>

namespace control_test {

// A class that exists only for the tests; SetUpWorld registers its factory within the process.
NV_DEFINE_GUID(CLSID_EventTransport, "{6A0C61E2-5B7B-4F0B-9C34-1D2E3F405162}");

// ---------------------------------------------------------------- texts and bytes

inline BSTR Bstr(const std::string& s) {
  // The length is passed along, so an empty text becomes an empty BSTR rather than null and
  // embedded zeros are kept. The caller frees the result.
  std::u16string w = nv::com::Utf8ToUtf16(s);
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Upper-case pairs with single spaces between them: the bytes 1 and 0xAB give "01 AB", and no
// bytes give an empty string. The four-character buffer holds a space, two digits and the
// terminator.
inline std::string Hex(const BYTE* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
    s += b;
  }
  return s;
}

inline std::vector<BYTE> Bytes(const VARIANT& v) {
  std::vector<BYTE> out;
  // Anything but an array of bytes comes back empty, so a wrong type looks the same as an empty
  // array here; ArgText tells the two apart.
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return out;
  // The bounds start as 0 and -1, an empty range, so nothing is read if a bound cannot be fetched.
  // Both bounds are inclusive: 0 and 2 mean three bytes.
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  BYTE* p = nullptr;
  if (hi >= lo && SUCCEEDED(SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&p)))) {
    out.assign(p, p + (hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
  }
  return out;
}

// A VARIANT holding a one-dimensional byte array (the caller clears it).
inline VARIANT ByteArray(const std::vector<BYTE>& bytes) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UI1;
  // An empty vector still gives a real array with no elements, so a transport can deliver an empty
  // block.
  v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  BYTE* p = nullptr;
  SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&p));
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = bytes[i];
  SafeArrayUnaccessData(v.parray);
  return v;
}

// An event argument as text: numbers, "quoted" texts, [hex] byte arrays.
inline std::string ArgText(const VARIANT& v0) {
  // Looks through one level of reference, so an argument passed as a pointer to a VARIANT prints
  // like the value itself.
  const VARIANT& v = (v0.vt == (VT_BYREF | VT_VARIANT) && v0.pvarVal) ? *v0.pvarVal : v0;
  switch (v.vt) {
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_BSTR: return "\"" + nv::com::ToUtf8(v.bstrVal) + "\"";
    case VT_EMPTY: return "empty";
    case VT_ARRAY | VT_UI1: {
      auto b = Bytes(v);
      return "[" + Hex(b.data(), b.size()) + "]";
    }
    // A type without a case prints as its number, for example "vt11" for a VARIANT_BOOL, so an
    // unexpected argument shows up in the comparison.
    default: return "vt" + std::to_string(v.vt);
  }
}

// ---------------------------------------------------------------- the test transport

class CEventTransport;

// A script of DravelX builds its own transports on its own thread: every
// member below is touched under the lock.
struct TransportWorld {
  std::recursive_mutex lock;
  // Plain pointers without a reference. The transport's constructor adds the entry and its
  // destructor removes it, so the list shows what is alive without keeping it alive.
  std::vector<CEventTransport*> live;  // in creation order
  std::vector<std::string> refuse;     // connect texts that fail
  std::vector<std::string> log;        // "<text>:connect:<settings>", "<text>:setup", "<text>:write:<hex>"
  // SetupDialog answers, by connect text (default E_NOTIMPL: no dialog).
  std::vector<std::pair<std::string, HRESULT>> setupAnswers;
  // Leaves live untouched: its entries belong to objects that still exist and take themselves out
  // when they are destroyed.
  void Clear() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    refuse.clear();
    log.clear();
    setupAnswers.clear();
  }
};
inline TransportWorld g_world;

// Uses the multi-threaded reference count because script threads make and release these objects
// too. With ATL_NO_VTABLE the vtable is complete only in the derived CComObject, so the
// constructor and the destructor must not call virtual methods.
class ATL_NO_VTABLE CEventTransport : public CComObjectRootEx<CComMultiThreadModel>,
                                      public IConnectionPointContainerImpl<CEventTransport>,
                                      public IDravelComm,
                                      public IConnectionPointImpl<CEventTransport, &IID__IDravelCommEvents> {
 public:
  CEventTransport() : m_creator(GetCurrentThreadId()) {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    g_world.live.push_back(this);
  }
  ~CEventTransport() {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    std::erase(g_world.live, this);
  }
  BEGIN_COM_MAP(CEventTransport)
  COM_INTERFACE_ENTRY(IDravelComm)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  BEGIN_CONNECTION_POINT_MAP(CEventTransport)
  CONNECTION_POINT_ENTRY(IID__IDravelCommEvents)
  END_CONNECTION_POINT_MAP()

  std::string m_text;
  // The transport below this one, or null. Disconnect releases it but leaves m_text alone, so
  // later log lines still carry the name.
  CComPtr<IDravelComm> m_target;
  const DWORD m_creator;  // the thread that made it

  // The meaning depends on m_text. The first call names the transport and is not logged; a later
  // call counts as a change of settings. After Connect("dev"), a Connect with "x" logs
  // "dev:connect:x". A refused first call leaves the name empty, so the next call is a first one
  // again.
  STDMETHOD(Connect)(BSTR info, IDravelComm* target) override {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    std::string text = nv::com::ToUtf8(info);
    if (m_text.empty()) {
      // The chain's first connect names the transport.
      for (const auto& r : g_world.refuse)
        if (r == text) return E_FAIL;
      m_text = text;
      m_target = target;
      return S_OK;
    }
    g_world.log.push_back(m_text + ":connect:" + text);
    // An entry of the form "dev:settings" in refuse makes only the later calls fail. The attempt
    // is already in the log by then, so a test can see that it was made.
    for (const auto& r : g_world.refuse)
      if (r == m_text + ":settings") return E_FAIL;
    return S_OK;
  }
  STDMETHOD(Disconnect)() override {
    m_target.Release();
    return S_OK;
  }
  STDMETHOD(SetupDialog)(INT, BSTR, LONG, BSTR* out) override {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    g_world.log.push_back(m_text + ":setup");
    if (out) *out = nullptr;
    // The first entry with this transport's name decides the answer. A transport without an entry
    // falls through to E_NOTIMPL.
    for (const auto& [name, hr] : g_world.setupAnswers)
      if (name == m_text) {
        // SUCCEEDED is also true for S_FALSE, so that answer returns a text as well, which the
        // caller has to free.
        if (SUCCEEDED(hr) && out) *out = SysAllocString(u"unused");
        return hr;
      }
    return E_NOTIMPL;
  }
  STDMETHOD(GetDescription)(BSTR* p) override {
    *p = Bstr(m_text + " transport");
    return S_OK;
  }
  STDMETHOD(GetIcon)(INT* p) override {
    *p = 0;
    return S_OK;
  }
  // Logs the bytes and reports all of them as written, so a partial write does not occur in these
  // tests.
  STDMETHOD(WriteData)(LONG n, BYTE* p, LONG* w) override {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    g_world.log.push_back(m_text + ":write:" + Hex(p, static_cast<size_t>(n)));
    *w = n;
    return S_OK;
  }
  STDMETHOD(GetConnectionInfo)(BSTR*) override { return S_FALSE; }
  // Hands out the next transport with a reference for the caller. At the end of the chain the
  // pointer is null and the result still S_OK.
  STDMETHOD(GetNextDravel)(IDravelComm** pp) override {
    *pp = m_target;
    if (*pp) (*pp)->AddRef();
    return S_OK;
  }
  STDMETHOD(EnumPorts)(IEnumDravelPorts** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetShortName)(BSTR* p) override {
    *p = Bstr("Events");
    return S_OK;
  }
  STDMETHOD(Reset)() override { return S_OK; }

  // Sends bytes up to every advised sink, as a transport does on receipt.
  void Receive(const std::vector<BYTE>& bytes) {
    VARIANT v = ByteArray(bytes);
    ForEachSink<_IDravelCommEvents>([&](_IDravelCommEvents* s) { s->OnRecieveData(v); });
    VariantClear(&v);
  }
  // Announces a new connection text to the sinks but does not store it, so m_text and the names in
  // the log stay as they were.
  void ChangeText(const std::string& text) {
    BSTR b = Bstr(text);
    ForEachSink<_IDravelCommEvents>([&](_IDravelCommEvents* s) { s->OnConnectInfoChange(b); });
    SysFreeString(b);
  }
  // The first advised sink, with a reference for the caller.
  IUnknown* FirstSink() {
    IUnknown* found = nullptr;
    // The loop visits every sink, and the null test keeps the first. Its reference is taken inside
    // the callback, while the pointer is sure to be valid. Without a sink the result is null.
    ForEachSink([&](IUnknown* s) {
      if (!found) {
        found = s;
        s->AddRef();
      }
    });
    return found;
  }
};

// ---------------------------------------------------------------- the manager

class CTestManager;
// The manager object made last (the one a control advised on).
inline CTestManager* g_manager = nullptr;

class ATL_NO_VTABLE CTestManager : public CComObjectRootEx<CComSingleThreadModel>,
                                   public IConnectionPointContainerImpl<CTestManager>,
                                   public IDravelManager,
                                   public IConnectionPointImpl<CTestManager, &IID__IDravelManagerEvents> {
 public:
  BEGIN_COM_MAP(CTestManager)
  COM_INTERFACE_ENTRY(IDravelManager)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  BEGIN_CONNECTION_POINT_MAP(CTestManager)
  CONNECTION_POINT_ENTRY(IID__IDravelManagerEvents)
  END_CONNECTION_POINT_MAP()
  CTestManager() { g_manager = this; }
  ~CTestManager() {
    // Clears the pointer only if it is still this object's. Make() builds a new control before it
    // destroys the old one, so a newer manager may already have taken the place.
    if (g_manager == this) g_manager = nullptr;
  }
  // Calls each advised sink directly, so the controls have dealt with the reset by the time this
  // returns. What the sinks answer is ignored.
  STDMETHOD(ResetAll)() override {
    ForEachSink<_IDravelManagerEvents>([](_IDravelManagerEvents* s) { s->OnResetData(); });
    return S_OK;
  }
};

// ---------------------------------------------------------------- the chain

// The real chain with its dialog replaced by a scripted answer.
class ATL_NO_VTABLE CScriptedChain : public CComObjectRootEx<CComSingleThreadModel>, public IDravelChain {
 public:
  BEGIN_COM_MAP(CScriptedChain)
  COM_INTERFACE_ENTRY(IDravelChain)
  END_COM_MAP()
  HRESULT FinalConstruct() {
    // CreateInstance returns an object whose count is still zero; storing it in m_real takes the
    // first reference. If that fails, the error becomes the result of creating this wrapper.
    CComObject<CDravelChain>* c = nullptr;
    HRESULT hr = CComObject<CDravelChain>::CreateInstance(&c);
    if (SUCCEEDED(hr)) m_real = c;
    return hr;
  }
  // Static because the code under test creates the chain, so a test has no object to set up
  // beforehand. SetUpWorld puts this result back to S_FALSE but leaves the two texts alone.
  static inline HRESULT s_setupResult = S_FALSE;
  static inline std::string s_setupText;
  static inline std::string s_setupDefault;
  // Records the default text it was offered, then returns the scripted text for S_OK only; with
  // any other result the output is null.
  STDMETHOD(SetupChain)(BSTR def, BSTR* out) override {
    s_setupDefault = nv::com::ToUtf8(def);
    *out = s_setupResult == S_OK ? Bstr(s_setupText) : nullptr;
    return s_setupResult;
  }
  STDMETHOD(GetChainInfo)(IDravelComm* p, BSTR* out) override { return m_real->GetChainInfo(p, out); }
  STDMETHOD(CreateUsingChainInfo)(BSTR info, IDravelComm** pp, BSTR def) override {
    return m_real->CreateUsingChainInfo(info, pp, def);
  }
  STDMETHOD(GetDisplayString)(BSTR info, BSTR* out) override { return m_real->GetDisplayString(info, out); }

 private:
  CComPtr<IDravelChain> m_real;
};

// A class object made from a CComObject class, registered in the process.
template <class T>
class CTestFactory : public IClassFactory {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<T>* t = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&t);
    if (FAILED(hr)) return hr;
    // The new object starts with a count of zero, so this temporary reference carries it through
    // onCreate and QueryInterface. The Release below then leaves the caller's reference and any
    // that onCreate kept, or destroys the object if the interface was not available.
    t->AddRef();
    if (onCreate) onCreate(t);
    hr = t->QueryInterface(riid, ppv);
    t->Release();
    return hr;
  }
  // Sees every object made (a test may keep a reference of its own).
  std::function<void(CComObject<T>*)> onCreate;
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

// ---------------------------------------------------------------- the host side

struct Event {
  DISPID id;
  std::string args;  // the arguments as text, in their natural order
  DWORD thread = 0;  // where the sink heard it
};

// Records every event of a control; advised on its default source.
class EventSink : public IDispatch {
 public:
  std::vector<Event> events;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // Also answers to the control's own event interface, since a connection point may ask its sink
    // for exactly that id.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid) {
      *ppv = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetTypeInfoCount)(UINT* p) override {
    *p = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string args;
    // COM passes arguments last first, so counting down from cArgs - 1 restores their order: the
    // stored pair 7, 65 prints as "65,7". The test before the decrement lets the unsigned index
    // stop after 0 and skips the loop when there are none.
    for (UINT i = dp->cArgs; i-- > 0;) {
      if (!args.empty()) args += ",";
      args += ArgText(dp->rgvarg[i]);
    }
    events.push_back({id, args, GetCurrentThreadId()});
    return S_OK;
  }
  // Set by Control before it advises; with the null id, a query for the event interface would be
  // turned down.
  IID m_iid = IID_NULL;
};

// One control made from its module, with a recording sink advised.
class Control {
 public:
  // Takes the class object straight from the module's export, so the control needs no
  // registration. The module must stay loaded for as long as this object lives.
  Control(HMODULE module, REFCLSID clsid, REFIID events) {
    auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    CComPtr<IClassFactory> f;
    EXPECT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f.p)), S_OK);
    if (f) {
      EXPECT_EQ(f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&disp.p)), S_OK);
    }
    // Has to come before Advise, during which the connection point queries the sink.
    sink.m_iid = events;
    CComPtr<IConnectionPointContainer> cpc;
    if (disp && SUCCEEDED(disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc.p))) &&
        SUCCEEDED(cpc->FindConnectionPoint(events, &cp.p))) {
      EXPECT_EQ(cp->Advise(&sink, &cookie), S_OK);
    }
  }
  // Members are destroyed in reverse order, which puts the sink before cp and disp. Unadvising
  // here, while all of them still exist, keeps the control from calling a sink that is gone.
  ~Control() {
    if (cp) cp->Unadvise(cookie);
  }

  // Takes over the arguments and clears them after the call, so a VARIANT may be passed only once.
  // The caller clears the returned one, and the HRESULT is kept in lastHr.
  VARIANT Invoke(DISPID id, WORD flags, std::vector<VARIANT> args) {
    // Arguments arrive in reverse order.
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    // A property put must mark its value with this id as the one named argument, and it passes no
    // place for a result.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp = {rev.empty() ? nullptr : rev.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                     static_cast<UINT>(rev.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VARIANT r;
    VariantInit(&r);
    lastHr = disp->Invoke(id, IID_NULL, 0, flags, &dp, flags == DISPATCH_PROPERTYPUT ? nullptr : &r, nullptr,
                          nullptr);
    // rev holds plain copies that point to the same strings, so only args is cleared; clearing
    // both would free each string twice.
    for (auto& a : args) VariantClear(&a);
    return r;
  }
  // The string is freed by the Invoke it is passed to, so a text that is made but not passed on
  // has to be cleared by the caller.
  static VARIANT Text(const std::string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = Bstr(s);
    return v;
  }
  static VARIANT Short(short n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = n;
    return v;
  }
  static VARIANT Long(long n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    // LONG has 32 bits even where long has 64, so the cast cuts off larger values.
    v.lVal = static_cast<LONG>(n);
    return v;
  }
  std::string GetText(DISPID id) {
    VARIANT r = Invoke(id, DISPATCH_PROPERTYGET, {});
    // A result that is not a string is shown by its type, such as "<vt0>" when nothing came back,
    // and so cannot be mistaken for an empty text.
    std::string s = r.vt == VT_BSTR ? nv::com::ToUtf8(r.bstrVal) : "<vt" + std::to_string(r.vt) + ">";
    VariantClear(&r);
    return s;
  }
  // Returns nothing and expects nothing; a test that cares whether the put succeeded looks at
  // lastHr.
  void PutText(DISPID id, const std::string& s) { Invoke(id, DISPATCH_PROPERTYPUT, {Text(s)}); }
  // The container starting the control afresh: its state back to defaults.
  void ResetState() {
    CComPtr<IPersistStreamInit> init;
    ASSERT_EQ(disp->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&init.p)), S_OK);
    EXPECT_EQ(init->InitNew(), S_OK);
  }
  // A method's result as text (ArgText), or "void".
  std::string Call(DISPID id, std::vector<VARIANT> args = {}) {
    // A call that fails without setting a result also reads as "void"; lastHr tells it from a
    // method that returns nothing.
    VARIANT r = Invoke(id, DISPATCH_METHOD, std::move(args));
    std::string s = r.vt == VT_EMPTY ? "void" : ArgText(r);
    VariantClear(&r);
    return s;
  }

  CComPtr<IDispatch> disp;
  CComPtr<IConnectionPoint> cp;
  DWORD cookie = 0;
  EventSink sink;
  HRESULT lastHr = S_OK;
};

// Formats one chain entry in the library's own form from a class id and its connection text. The
// result can be put as the control's connect property.
inline std::string Entry(REFCLSID clsid, const std::string& info) {
  return nv::com::Utf16ToUtf8(dravel::FormatChainEntry(clsid, nv::com::Utf8ToUtf16(info)));
}

// ---------------------------------------------------------------- the fixture

struct Kind {
  const char* name;
  const char* path;
  CLSID clsid;
  IID events;
  // Dispatch ids that differ between the controls.
  DISPID browse, write, changeSettings, setupDialog, requestPacket, clearPackets, onConnectChanged;
};

inline void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

// The values are matched to the members of Kind by position alone. The seven dispatch ids have one
// type, so two swapped entries would still compile.
inline const Kind kQuibX = {"QuibX", QUIBX_MODULE, CLSID_QuibXCtrl, DIID__DQuibXEvents,
                     QUIBX_DISPID_BROWSE, QUIBX_DISPID_WRITE, QUIBX_DISPID_CHANGESETTINGS, QUIBX_DISPID_SETUPDIALOG,
                     QUIBX_DISPID_REQUESTPACKET, QUIBX_DISPID_CLEARPACKETS, QUIBX_EVENTID_ONCONNECTCHANGED};
inline const Kind kDravelX = {"DravelX", DRAVELX_MODULE, CLSID_DravelXCtrl, DIID__DDravelXEvents,
                       DRAVELX_DISPID_BROWSE, DRAVELX_DISPID_WRITE, DRAVELX_DISPID_CHANGESETTINGS,
                       DRAVELX_DISPID_SETUPDIALOG, DRAVELX_DISPID_REQUESTPACKET, DRAVELX_DISPID_CLEARPACKETS,
                       DRAVELX_EVENTID_ONCONNECTCHANGED};

class ControlWorld : public ::testing::Test {
 protected:
  void SetUpWorld(const Kind& k) {
    kind = k;
    // Must be S_OK: S_FALSE would mean that COM was still initialised on this thread from
    // something before. A failed ASSERT leaves only this function, and TearDown still runs
    // afterwards.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    g_world.Clear();
    CScriptedChain::s_setupResult = S_FALSE;
    ASSERT_EQ(CoRegisterClassObject(CLSID_DravelChain, &chainFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &regChain),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_EventTransport, &transportFactory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &regTransport),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_DravelManager, &managerFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &regManager),
              S_OK);
    module = LoadLibrary(kind.path);
    ASSERT_TRUE(module);
  }
  void TearDown() override {
    // The order matters. The control goes first, which releases its chain, transports and manager;
    // then live must be empty. The module is freed only after its control is gone, because the
    // control's code lives in it, and COM is closed last.
    ctl.reset();
    EXPECT_TRUE(g_world.live.empty());
    // Zero here means that NoChain() has already revoked the registration or that SetUpWorld never
    // made it.
    if (regChain) CoRevokeClassObject(regChain);
    if (regManager) CoRevokeClassObject(regManager);
    CoRevokeClassObject(regTransport);
    if (module) FreeLibrary(module);
    CoUninitialize();
  }

  Control& Make() {
    // The new control is complete before the assignment destroys an earlier one, so both exist for
    // a moment. A test that needs the old one gone first calls ctl.reset(), as the partial frame
    // test does.
    ctl = std::make_unique<Control>(module, kind.clsid, kind.events);
    return *ctl;
  }
  void NoChain() {
    CoRevokeClassObject(regChain);
    // Zeroed so that TearDown does not revoke the same registration again; NoManager() does
    // likewise.
    regChain = 0;
  }
  void NoManager() {
    CoRevokeClassObject(regManager);
    regManager = 0;
  }
  // The transport created last among those alive, or null. It comes without a reference, so the
  // pointer is good only while the control keeps its connection.
  CEventTransport* Top() {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    return g_world.live.empty() ? nullptr : g_world.live.back();
  }
  size_t LiveTransports() {
    std::lock_guard<std::recursive_mutex> guard(g_world.lock);
    return g_world.live.size();
  }

  static std::string Dev(const std::string& name) { return Entry(CLSID_EventTransport, name); }

  // Members of the fixture, since the factories have to exist until TearDown has revoked them. A
  // test can set onCreate on one of them before it makes a control.
  CTestFactory<CScriptedChain> chainFactory;
  CTestFactory<CEventTransport> transportFactory;
  CTestFactory<CTestManager> managerFactory;
  DWORD regChain = 0, regTransport = 0, regManager = 0;
  HMODULE module = nullptr;
  std::unique_ptr<Control> ctl;
  Kind kind{};
};

// Converts with the library's own function, so a test can compare what a control shows without
// spelling out the format.
inline std::string Display(const std::string& chainInfo) {
  return nv::com::Utf16ToUtf8(dravel::ChainDisplayString(nv::com::Utf8ToUtf16(chainInfo)));
}

}  // namespace control_test
