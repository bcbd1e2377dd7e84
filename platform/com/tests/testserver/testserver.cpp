// An in-process server with a dual-interface class that raises events, a
// singleton class, its type library, registry scripts and a component
// category, written the way the system's servers are.
#include "testserver.h"

#include <atomic>

namespace {

std::atomic<LONG> g_liveObjects{0};  // widgets; the singleton lives as long as the module

// The id 101 ties this text to CTestWidget, which names the same number in
// DECLARE_REGISTRY_RESOURCEID; change one and the other must follow.
NV_REGISTRY_SCRIPT(101, kTestWidgetScript);

// ---- the type library ----------------------------------------------------------------

const nv::com::MemberDesc kWidgetMembers[] = {
    NV_METHOD_RET(ITestWidget, Add, 1, "a,b", "method Add"),
    NV_PROPGET(ITestWidget, get_Name, 2, "Name", "property Name"),
    NV_PROPPUT(ITestWidget, put_Name, 2, "Name", "property Name"),
    NV_METHOD(ITestWidget, Fire, 3, "count,size", "method Fire"),
};
const nv::com::MemberDesc kEventMembers[] = {
    NV_METHOD(_ITestWidgetEvents, OnData, 1, "data", "method OnData"),
    NV_METHOD(_ITestWidgetEvents, OnText, 2, "text", "method OnText"),
};
// The dual and dispatchable flags hold because ITestWidget derives from IDispatch; the event and
// counter interfaces derive from IUnknown alone, so their entries go without them.
const nv::com::InterfaceDesc kWidgetItf = {&IID_ITestWidget, "ITestWidget", "ITestWidget Interface", TKIND_INTERFACE,
                                          TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                                          kWidgetMembers, _countof(kWidgetMembers)};
const nv::com::InterfaceDesc kEventsItf = {&IID__ITestWidgetEvents, "_ITestWidgetEvents",
                                          "_ITestWidgetEvents Interface", TKIND_INTERFACE,
                                          TYPEFLAG_FOLEAUTOMATION, kEventMembers, _countof(kEventMembers)};
// Not automation-compatible: registering the library leaves it alone.
const nv::com::InterfaceDesc kCounterItf = {&IID_ITestCounter, "ITestCounter", "ITestCounter Interface",
                                           TKIND_INTERFACE, 0, nullptr, 0};
const nv::com::InterfaceDesc* const kInterfaces[] = {&kWidgetItf, &kEventsItf, &kCounterItf};
// Two default flags do not clash: one marks the default interface the class implements, the other,
// with FSOURCE, the default one it calls out on.
const nv::com::CoClassEntry kWidgetImpl[] = {{&IID_ITestWidget, IMPLTYPEFLAG_FDEFAULT},
                                             {&IID__ITestWidgetEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
// Only the widget is described here. The singleton is created through the object map and has no
// class entry in the library.
const nv::com::CoClassDesc kClasses[] = {
    {&CLSID_TestWidget, "TestWidget", "TestWidget Class", TYPEFLAG_FCANCREATE, kWidgetImpl, _countof(kWidgetImpl)}};
const nv::com::TypeLibDesc kTypeLib = {&LIBID_TestWidgetLib, "TESTWIDGETLib", "TestWidget 1.0 Type Library",
                                      nullptr, 1, 0, 0, 0, kInterfaces, _countof(kInterfaces), kClasses,
                                      _countof(kClasses)};
// The library can be loaded by its id while a registration object for it exists, so this one is
// global and lasts as long as the module. The tables it refers to are globals too, defined above
// it.
nv::com::TypeLibRegistration g_typeLib(kTypeLib);

// ---- classes -------------------------------------------------------------------------

class CTestWidget : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CTestWidget, &CLSID_TestWidget>,
                    public IDispatchImpl<ITestWidget, &IID_ITestWidget, &LIBID_TestWidgetLib>,
                    public IConnectionPointContainerImpl<CTestWidget>,
                    public IConnectionPointImpl<CTestWidget, &IID__ITestWidgetEvents> {
 public:
  CTestWidget() { ++g_liveObjects; }
  ~CTestWidget() { --g_liveObjects; }

  DECLARE_REGISTRY_RESOURCEID(101)
  DECLARE_NOT_AGGREGATABLE(CTestWidget)

  BEGIN_COM_MAP(CTestWidget)
  COM_INTERFACE_ENTRY(ITestWidget)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()

  BEGIN_CONNECTION_POINT_MAP(CTestWidget)
  CONNECTION_POINT_ENTRY(IID__ITestWidgetEvents)
  END_CONNECTION_POINT_MAP()

  BEGIN_CATEGORY_MAP(CTestWidget)
  IMPLEMENTED_CATEGORY(CATID_TestTransports)
  END_CATEGORY_MAP()

  STDMETHOD(Add)(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  STDMETHOD(get_Name)(BSTR* pName) override {
    if (!pName) return E_POINTER;
    // The caller gets its own copy and must free it with SysFreeString.
    return m_name.CopyTo(pName);
  }
  STDMETHOD(put_Name)(BSTR name) override {
    m_name = name;
    return S_OK;
  }
  // The firing side owns each event's VARIANT and clears it after the last sink.
  STDMETHOD(Fire)(LONG count, LONG size) override {
    // Must come before the cast to ULONG below, which would turn a negative size into a huge one.
    // Zero is valid for both: a count of 0 sends only OnText, a size of 0 sends empty arrays.
    if (count < 0 || size < 0) return E_INVALIDARG;
    for (LONG i = 0; i < count; ++i) {
      CComVariant data;
      SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
      // A failure here ends the run early: events already sent stay sent, and OnText does not
      // follow. The variant is still empty, so nothing leaks.
      if (!sa) return E_OUTOFMEMORY;
      // Each event's bytes start one higher, so a sink can tell events apart: with size 3, event 0
      // carries 0, 1, 2 and event 2 carries 2, 3, 4. The cast keeps the low eight bits, so 255 is
      // followed by 0.
      for (LONG b = 0; b < size; ++b) static_cast<BYTE*>(sa->pvData)[b] = static_cast<BYTE>(b + i);
      // From here the variant owns the array and destroys it at the end of each pass.
      data.vt = VT_ARRAY | VT_UI1;
      data.parray = sa;
      ForEachSink<_ITestWidgetEvents>([&](_ITestWidgetEvents* s) { s->OnData(data); });
    }
    CComBSTR text("done");
    // Sent once, after the last OnData, so a sink can take it as the end of the run. What the
    // sinks return is ignored.
    ForEachSink<_ITestWidgetEvents>([&](_ITestWidgetEvents* s) { s->OnText(text); });
    return S_OK;
  }

 private:
  CComBSTR m_name;
};

// The script registers this class as 'Both', so calls may arrive on several threads at once; hence
// the multi-threaded reference count and the atomic counter.
class CTestSingleton : public CComObjectRootEx<CComMultiThreadModel>,
                       public CComCoClass<CTestSingleton, &CLSID_TestSingleton>,
                       public ITestCounter {
 public:
  DECLARE_REGISTRY_SCRIPT(
      "HKCR { NoRemove CLSID { ForceRemove " NVTEST_CLSID_SINGLETON
      " = s 'TestSingleton Class' { InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Both' } } } }")
  DECLARE_CLASSFACTORY_SINGLETON(CTestSingleton)

  BEGIN_COM_MAP(CTestSingleton)
  COM_INTERFACE_ENTRY(ITestCounter)
  END_COM_MAP()

  STDMETHOD(Next)(LONG* value) override {
    if (!value) return E_POINTER;
    *value = ++m_count;
    return S_OK;
  }

 private:
  // Next increments before it reads, so the first caller gets 1 and concurrent callers get
  // different numbers.
  std::atomic<LONG> m_count{0};
};

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TestWidget, CTestWidget)
OBJECT_ENTRY(CLSID_TestSingleton, CTestSingleton)
END_OBJECT_MAP()

CComModule _Module;

// Defined after _Module in the same file, so it is constructed later and destroyed earlier: Init
// and Term both run on a live module object.
struct ModuleLifetime {
  ModuleLifetime() { _Module.Init(ObjectMap, nullptr, &LIBID_TestWidgetLib); }
  ~ModuleLifetime() { _Module.Term(); }
} g_moduleLifetime;

HRESULT RegisterCategory() {
  CComPtr<ICatRegister> cr;
  HRESULT hr = cr.CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL);
  if (FAILED(hr)) return hr;
  CATEGORYINFO ci{};
  ci.catid = CATID_TestTransports;
  ci.lcid = LOCALE_USER_DEFAULT;
  const char16_t text[] = u"NvTest Transports @test";
  // The array's length includes the terminating zero, so the loop copies that as well.
  for (size_t i = 0; i < _countof(text); ++i) ci.szDescription[i] = text[i];
  return cr->RegisterCategories(1, &ci);
}

}  // namespace

// Counts widgets only, through their constructor and destructor; a live singleton does not show
// here.
extern "C" NVAPI LONG NvTestLiveObjects() { return g_liveObjects.load(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return _Module.DllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return _Module.DllCanUnloadNow(); }

STDAPI DllRegisterServer() {
  RegisterCategory();  // its result does not decide the registration
  HRESULT hr = _Module.RegisterServer(TRUE);
  // Every failure is reported as the one self-registration code, while a success code passes
  // through unchanged.
  return FAILED(hr) ? SELFREG_E_CLASS : hr;
}

// The category stays: other servers may still be implementing it.
STDAPI DllUnregisterServer() {
  HRESULT hr = _Module.UnregisterServer(TRUE);
  return FAILED(hr) ? SELFREG_E_CLASS : hr;
}
