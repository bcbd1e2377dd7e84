// An in-process server module, end to end: registration, category listing,
// activation by class id and ProgID, dispatch, events, unloading and
// unregistration; and the apartment rules of activation.
#include <com.h>
#include <win32.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "com_test_support.h"
#include "testserver.h"

namespace {

// Drives a COM server module inside the test process, partly by calling its exported functions
// directly and partly through ordinary activation. ServerTest registers the module before each
// test; afterwards it requires that no server object or sink is left and that the module can be
// unloaded, so a test's interface pointers must be gone when its body ends. ActivationTest needs
// no such registration: its tests write class keys by hand or register class objects from the
// process itself. The last test uses neither fixture and follows one thread, and others it starts,
// into and out of apartments.
const char kServer[] = NVCOM_TEST_SERVER;
// Number of CSink objects alive, kept by their constructor and destructor. TearDown expects 0, so
// a connection that still holds a sink shows up there.
int g_sinks = 0;


// Holds the module only for the length of the call. The result is copied to hr before FreeLibrary,
// since the code behind fn may be gone afterwards. A module that does not load and an export that
// is not found both give E_FAIL.
HRESULT CallEntry(const char* name) {
  HMODULE h = LoadLibrary(kServer);
  if (!h) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(h, name)));
  HRESULT hr = fn ? fn() : E_FAIL;
  FreeLibrary(h);
  return hr;
}

// Looks the module up without taking a reference, so asking neither loads it nor keeps it loaded.
bool Loaded() { return GetModuleHandle(kServer) != nullptr; }

LONG LiveObjects() {
  HMODULE h = GetModuleHandle(kServer);
  if (!h) return 0;  // an unloaded module holds nothing
  auto fn = reinterpret_cast<NvTestLiveObjectsFn>(reinterpret_cast<void*>(GetProcAddress(h, "NvTestLiveObjects")));
  // A missing export gives -1, so it cannot pass for a count of zero.
  return fn ? fn() : -1;
}

// Unlike LiveObjects, an unloaded module is an error here, so an expected S_OK or S_FALSE also
// proves that the module was still loaded.
HRESULT CanUnloadNow() {
  HMODULE h = GetModuleHandle(kServer);
  if (!h) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(h, "DllCanUnloadNow")));
  return fn ? fn() : E_FAIL;
}

// Event receiver that records what it is sent, in order of arrival. Its map offers the one
// outgoing interface under which the tests advise it.
class CSink : public CComObjectRootEx<CComSingleThreadModel>, public _ITestWidgetEvents {
 public:
  CSink() { ++g_sinks; }
  ~CSink() { --g_sinks; }
  BEGIN_COM_MAP(CSink)
  COM_INTERFACE_ENTRY(_ITestWidgetEvents)
  END_COM_MAP()
  STDMETHOD(OnData)(VARIANT data) override {
    // The VARIANT belongs to the firing side: keep a copy.
    received.emplace_back(data);
    return S_OK;
  }
  STDMETHOD(OnText)(BSTR text) override {
    // Kept as a UTF-8 string of its own, so nothing refers to the caller's BSTR once the call
    // returns.
    texts.push_back(CComBSTR(text).ToUtf8());
    return S_OK;
  }
  std::vector<CComVariant> received;
  std::vector<std::string> texts;
};

class ServerTest : public comtest::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // A module left over from an earlier test would make the unload checks of this one
    // meaningless.
    ASSERT_FALSE(Loaded());
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  }
  void TearDown() override {
    // The count is read before the unloading below, because once the module is gone LiveObjects
    // returns 0 whatever happened.
    EXPECT_EQ(LiveObjects(), 0) << "every object the server made is gone";
    EXPECT_EQ(g_sinks, 0);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Loaded()) << "the module went once it could";
    ComTest::TearDown();
  }
};

// The server's resolved path, to compare with the paths that registration stored. If realpath
// fails, kServer is returned unchanged.
std::string Module() {
  char buf[4096];
  return realpath(kServer, buf) ? buf : kServer;
}

TEST_F(ServerTest, RegistersItselfWithItsClassesTypeLibraryAndCategory) {
  using comtest::KeyExists;
  using comtest::ReadString;
  std::string cls = "CLSID\\" NVTEST_CLSID_WIDGET;
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls), "TestWidget Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32"), Module());
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\ProgID"), "NvTest.Widget.1");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "NvTest.Widget\\CurVer"), "NvTest.Widget.1");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, cls + "\\Implemented Categories\\" NVTEST_CATID));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Component Categories\\" NVTEST_CATID, "409"), "NvTest Transports @test");

  std::string lib = "TypeLib\\" NVTEST_LIBID "\\1.0";
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, lib), "TestWidget 1.0 Type Library");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, lib + "\\0\\win32"), Module());
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, lib + "\\FLAGS"), "0");
  // The interface key leads to the shared automation proxy and, by library id and version, to the
  // type library that describes the interface.
  std::string itf = "Interface\\" NVTEST_IID_WIDGET;
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, itf), "ITestWidget");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, itf + "\\ProxyStubClsid32"), nv::com::GuidToString(CLSID_PSOAInterface));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, itf + "\\TypeLib"), NVTEST_LIBID);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, itf + "\\TypeLib", "Version"), "1.0");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" NVTEST_IID_EVENTS));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" NVTEST_IID_COUNTER)) << "not automation-compatible";

  // Registering twice gives the same registry (ForceRemove replaces the class key).
  ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32"), Module());
}

TEST_F(ServerTest, ListedByCategoryAndCreatedByClassIdAndProgId) {
  CComPtr<ICatInformation> ci;
  ASSERT_EQ(ci.CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL), S_OK);
  CComPtr<IEnumGUID> classes;
  CATID cat = CATID_TestTransports;
  // Asks for classes that implement this one category. The -1 means that the categories a class
  // requires play no part in the choice.
  ASSERT_EQ(ci->EnumClassesOfCategories(1, &cat, ULONG(-1), nullptr, &classes), S_OK);
  std::vector<GUID> found;
  GUID batch[7];
  ULONG n = 0;
  while (SUCCEEDED(classes->Next(7, batch, &n)) && n > 0) found.insert(found.end(), batch, batch + n);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], CLSID_TestWidget);
  LPWSTR desc = nullptr;
  ASSERT_EQ(ci->GetCategoryDesc(CATID_TestTransports, LOCALE_USER_DEFAULT, &desc), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(desc), "NvTest Transports @test");
  // The description was allocated for the caller, who frees it with the COM task allocator, as
  // with the ProgID string below.
  CoTaskMemFree(desc);
  // S_FALSE is the answer "no", not an error: the singleton is not in the category.
  EXPECT_EQ(ci->IsClassOfCategories(CLSID_TestSingleton, 1, &cat, ULONG(-1), nullptr), S_FALSE);

  CComPtr<ITestWidget> byId;
  ASSERT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
                             reinterpret_cast<void**>(&byId)),
            S_OK);
  LONG sum = 0;
  ASSERT_EQ(byId->Add(2, 40, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(LiveObjects(), 1);

  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"NvTest.Widget.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestWidget);
  ASSERT_EQ(CLSIDFromProgID(u"NvTest.Widget", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestWidget);
  EXPECT_EQ(CLSIDFromProgID(u"NvTest.Nothing", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"NvTest.Widget.1\\CLSID", &clsid), CO_E_CLASSSTRING) << "a ProgID is one key";
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestWidget, &progid), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(progid), "NvTest.Widget.1");
  CoTaskMemFree(progid);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_TestSingleton, &progid), REGDB_E_CLASSNOTREG) << "registered without a ProgID";

  CComPtr<ITestWidget> byProgId;
  ASSERT_EQ(byProgId.CoCreateInstance(u"NvTest.Widget"), S_OK);
  EXPECT_FALSE(byProgId.IsEqualObject(byId)) << "every request makes a new object";
  EXPECT_EQ(LiveObjects(), 2);

  // Served through IDispatch from the module's type library.
  CComQIPtr<IDispatch> disp(byProgId);
  ASSERT_TRUE(disp);
  // The second operand is text on purpose: dispatch must convert "22" to a number to reach 20 + 22
  // = 42. The name "add" is also in another case than the method Add, so the lookup has to ignore
  // case.
  CComVariant a(20), b("22"), r;
  CComVariant args[2] = {a, b};
  ASSERT_EQ(CComPtr<IDispatch>(disp).Invoke2(u"add", &args[0], &args[1], &r), S_OK);
  EXPECT_EQ(r.lVal, 42);
  CComVariant name("sensor");
  ASSERT_EQ(CComPtr<IDispatch>(disp).PutPropertyByName(u"Name", &name), S_OK);
  CComBSTR got;
  // Set through dispatch but read through the interface's own method, which shows that both routes
  // reach the same object.
  ASSERT_EQ(byProgId->get_Name(&got), S_OK);
  EXPECT_EQ(got.ToUtf8(), "sensor");
}

TEST_F(ServerTest, RaisesEventsToAnAdvisedSink) {
  CComPtr<ITestWidget> w;
  ASSERT_EQ(w.CoCreateInstance(CLSID_TestWidget), S_OK);
  CComObject<CSink>* sink = nullptr;
  ASSERT_EQ(CComObject<CSink>::CreateInstance(&sink), S_OK);
  // CreateInstance returns the object with a reference count of zero. This pointer takes the first
  // reference, so the advise and unadvise calls cannot destroy a sink that the test still reads.
  CComPtr<IUnknown> keep(sink->GetUnknown());
  DWORD cookie = 0;
  ASSERT_EQ(AtlAdvise(w, keep, IID__ITestWidgetEvents, &cookie), S_OK);
  // Asks for three data events of 64 bytes, hence the upper bound of 63 below. One text event,
  // "done", follows.
  ASSERT_EQ(w->Fire(3, 64), S_OK);
  ASSERT_EQ(sink->received.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CComVariant& v = sink->received[i];
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    LONG ub = 0;
    SafeArrayGetUBound(v.parray, 1, &ub);
    EXPECT_EQ(ub, 63);
    // Byte 10 differs from event to event: 10, 11, then 12. A sink that had kept the same data
    // three times would fail here.
    EXPECT_EQ(static_cast<BYTE*>(v.parray->pvData)[10], static_cast<BYTE>(10 + i));
  }
  EXPECT_EQ(sink->texts, std::vector<std::string>{"done"});

  ASSERT_EQ(AtlUnadvise(w, IID__ITestWidgetEvents, cookie), S_OK);
  // Firing still succeeds when nobody is connected.
  ASSERT_EQ(w->Fire(1, 1), S_OK);
  EXPECT_EQ(sink->received.size(), 3u) << "no events after Unadvise";
  sink->received.clear();
}

TEST_F(ServerTest, CanUnloadOnlyWhileNoObjectOrLockLives) {
  CComPtr<ITestWidget> w;
  ASSERT_EQ(w.CoCreateInstance(CLSID_TestWidget), S_OK);
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  // Unloads only modules that agree to go, and this one has just answered S_FALSE.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(Loaded()) << "not while an object lives";

  // An enumerator the object handed out keeps the module too.
  CComQIPtr<IConnectionPointContainer> cpc(w);
  CComPtr<IEnumConnectionPoints> en;
  ASSERT_EQ(cpc->EnumConnectionPoints(&en), S_OK);
  // With both direct pointers released, only the enumerator is left to hold the object.
  cpc.Release();
  w.Release();
  EXPECT_EQ(LiveObjects(), 1) << "its connection points keep the object";
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  en.Release();
  EXPECT_EQ(LiveObjects(), 0);
  // S_OK is only an answer. The module stays loaded until CoFreeUnusedLibraries acts on it, which
  // is why the entry points can still be called here.
  EXPECT_EQ(CanUnloadNow(), S_OK);

  // A class object held by a client locks the module, and so does LockServer.
  CComPtr<IClassFactory> cf;
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&cf)),
            S_OK);
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  ASSERT_EQ(cf->LockServer(TRUE), S_OK);
  // Leaves the LockServer count as the only thing that keeps the module.
  cf.Release();
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  CoFreeUnusedLibraries();
  ASSERT_TRUE(Loaded());
  // The lock belongs to the module and not to the pointer that took it, so a newly fetched class
  // object can undo it. cf was emptied by Release and can be filled again.
  ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&cf)),
            S_OK);
  ASSERT_EQ(cf->LockServer(FALSE), S_OK);
  cf.Release();
  EXPECT_EQ(CanUnloadNow(), S_OK);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(Loaded());

  // Loaded again on the next request, with fresh module state.
  ASSERT_EQ(w.CoCreateInstance(CLSID_TestWidget), S_OK);
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(LiveObjects(), 1);
}

TEST_F(ServerTest, SingletonClassServesOneObject) {
  CComPtr<ITestCounter> a, b;
  ASSERT_EQ(a.CoCreateInstance(CLSID_TestSingleton), S_OK);
  ASSERT_EQ(b.CoCreateInstance(CLSID_TestSingleton), S_OK);
  EXPECT_TRUE(a.IsEqualObject(b));
  LONG v1 = 0, v2 = 0;
  a->Next(&v1);
  b->Next(&v2);
  // Only the step is checked, not the starting value. Two separate counters starting alike would
  // return equal numbers, while a shared one goes up by one between the calls.
  EXPECT_EQ(v2, v1 + 1);
  a.Release();
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "every client reference locks the module";
  b.Release();
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, UnregistersButTheCategoryStays) {
  ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
  using comtest::KeyExists;
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" NVTEST_CLSID_WIDGET));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" NVTEST_CLSID_SINGLETON));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvTest.Widget.1"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "NvTest.Widget"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" NVTEST_LIBID));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" NVTEST_IID_WIDGET));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID")) << "NoRemove";
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" NVTEST_CATID));

  CComPtr<ITestWidget> w;
  EXPECT_EQ(w.CoCreateInstance(CLSID_TestWidget), REGDB_E_CLASSNOTREG);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"NvTest.Widget.1", &clsid), CO_E_CLASSSTRING);
  CComPtr<ICatInformation> ci;
  ASSERT_EQ(ci.CoCreateInstance(CLSID_StdComponentCategoriesMgr), S_OK);
  CComPtr<IEnumGUID> classes;
  CATID cat = CATID_TestTransports;
  // The category outlived its class, so the enumeration itself succeeds and is merely empty.
  ASSERT_EQ(ci->EnumClassesOfCategories(1, &cat, ULONG(-1), nullptr, &classes), S_OK);
  GUID g;
  // The fetched count may be null because a single element is asked for. S_FALSE means that fewer
  // than that one came back.
  EXPECT_EQ(classes->Next(1, &g, nullptr), S_FALSE);
}

// ---- activation errors and apartments (no server module needed) ----------------------

class ActivationTest : public comtest::ComTest {};

// Writes by hand the one key and default value that in-process activation needs, so a test can
// point a class at any file. A failed ASSERT leaves only this helper, and the calling test goes
// on.
void WriteClass(const char* clsid, const std::string& inproc) {
  HKEY k;
  std::string path = std::string("CLSID\\") + clsid + "\\InprocServer32";
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value counts the terminating zero, hence the + 1.
  RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(inproc.c_str()),
                static_cast<DWORD>(inproc.size() + 1));
  RegCloseKey(k);
}

// Each class id fails at a different stage: no key at all, a path with no file, a file that is not
// a module, a real module that does not serve the class, and a class with only a LocalServer32
// key.
TEST_F(ActivationTest, FailuresNameTheirCause) {
  constexpr GUID kNowhere = nv::com::MakeGuid("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D0}");
  constexpr GUID kMissingFile = nv::com::MakeGuid("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D1}");
  constexpr GUID kNotAModule = nv::com::MakeGuid("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D2}");
  constexpr GUID kNotServed = nv::com::MakeGuid("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D3}");
  constexpr GUID kLocalOnly = nv::com::MakeGuid("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D4}");
  std::string junk = (dir / "junk.so").string();
  std::ofstream(junk) << "not a shared object";
  WriteClass("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D1}", (dir / "missing.so").string());
  WriteClass("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D2}", junk);
  WriteClass("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D3}", kServer);
  HKEY k;
  RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D4}\\LocalServer32", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &k, nullptr);
  // 11 is the ten characters of "/bin/false" plus the terminating zero.
  RegSetValueEx(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("/bin/false"), 11);
  RegCloseKey(k);

  // Starts as a non-null marker so that clearing it can be seen. It is never dereferenced.
  IUnknown* p = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(CoCreateInstance(kNowhere, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr) << "the out pointer is cleared";
  EXPECT_EQ(CoCreateInstance(kMissingFile, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            CO_E_DLLNOTFOUND);
  EXPECT_EQ(CoCreateInstance(kNotAModule, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            CO_E_DLLNOTFOUND);
  EXPECT_EQ(CoCreateInstance(kNotServed, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            CLASS_E_CLASSNOTAVAILABLE);
  // The class has only an in-process entry, so for a caller who accepts just a local server it
  // counts as unregistered. The module's own refusal, as seen above, does not come into it.
  EXPECT_EQ(CoCreateInstance(kNotServed, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  // CLSCTX_ALL admits the local server, but /bin/false exits at once without registering a class
  // object.
  EXPECT_EQ(CoCreateInstance(kLocalOnly, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&p)),
            CO_E_SERVER_EXEC_FAILURE);
  // The class is unregistered as well, yet the missing out pointer decides the result.
  EXPECT_EQ(CoCreateInstance(kNowhere, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
}

// A class served by the test program itself. Its fixed answer, 7, shows that a call reached this
// object.
class CLocalThing : public CComObjectRootEx<CComMultiThreadModel>, public ITestCounter {
 public:
  BEGIN_COM_MAP(CLocalThing)
  COM_INTERFACE_ENTRY(ITestCounter)
  END_COM_MAP()
  STDMETHOD(Next)(LONG* v) override {
    *v = 7;
    return S_OK;
  }
};

TEST_F(ActivationTest, ClassObjectsRegisteredByTheProcessComeFirst) {
  constexpr GUID kLocal = nv::com::MakeGuid("{7E3F8A10-2B4C-4D5E-9F60-718293A4B5D5}");
  CComPtr<IUnknown> cf;
  // Builds a class factory by hand. The first argument is not a parent object but the function the
  // factory calls to create a CLocalThing, passed as a plain pointer. The NoLock wrapper keeps the
  // factory's own lifetime out of the module's lock count.
  ASSERT_EQ(CComCreator<CComObjectNoLock<CComClassFactory>>::CreateInstance(
                reinterpret_cast<void*>(&CComCreator<CComObject<CLocalThing>>::CreateInstance), IID_IUnknown,
                reinterpret_cast<void**>(&cf)),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kLocal, cf, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  CComPtr<ITestCounter> c;
  ASSERT_EQ(c.CoCreateInstance(kLocal, nullptr, CLSCTX_INPROC_SERVER), S_OK) << "multiple use serves in-process too";
  LONG v = 0;
  c->Next(&v);
  EXPECT_EQ(v, 7);
  c.Release();
  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  // A cookie is good for one revocation.
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  // kLocal was never written to the registry, so without the registered class object there is
  // nothing to fall back on.
  EXPECT_EQ(c.CoCreateInstance(kLocal), REGDB_E_CLASSNOTREG);

  // The factory can be registered again because cf kept its own reference through the revocation.
  ASSERT_EQ(CoRegisterClassObject(kLocal, cf, CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
  ASSERT_EQ(c.CoCreateInstance(kLocal), S_OK);
  c.Release();
  EXPECT_EQ(c.CoCreateInstance(kLocal), REGDB_E_CLASSNOTREG) << "single use serves one request";
  CoRevokeClassObject(cookie);
}

TEST(Apartments, RecordedPerThreadAndRequiredForActivation) {
  // This also needs earlier tests on this thread to have balanced their initialization.
  EXPECT_EQ(nv::com::CurrentApartment(), NvApartmentKind::None);
  IUnknown* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&p)),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(nv::com::CurrentApartment(), NvApartmentKind::SingleThreaded);
  // S_FALSE means already initialized in the same mode, but the call still counts and needs its
  // own CoUninitialize. The refused mode change after it does not count, so this thread owes two.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);

  // Another thread is in no apartment until it joins one; with a
  // multithreaded apartment open it may use COM implicitly.
  HRESULT before = S_OK, implicit = E_FAIL;
  NvApartmentKind seen = NvApartmentKind::None;
  // The threads write these variables by reference. Reading them only after the joins keeps the
  // accesses ordered and leaves the checks on the test's own thread.
  std::thread t([&] {
    CComPtr<IUnknown> u;
    // Runs before the multithreaded apartment exists. The single-threaded one on the main thread
    // does not extend to this thread.
    before = u.CoCreateInstance(CLSID_StdComponentCategoriesMgr);
    std::thread mta([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      seen = nv::com::CurrentApartment();
      std::thread other([&] {
        CComPtr<IUnknown> v;
        implicit = v.CoCreateInstance(CLSID_StdComponentCategoriesMgr);
      });
      // The inner thread must finish before CoUninitialize: it never joins an apartment itself and
      // depends on this thread holding the multithreaded one open.
      other.join();
      CoUninitialize();
    });
    mta.join();
  });
  t.join();
  EXPECT_EQ(before, CO_E_NOTINITIALIZED);
  EXPECT_EQ(seen, NvApartmentKind::MultiThreaded);
  EXPECT_EQ(implicit, S_OK);

  // Takes back only the second initialization, so the apartment is still there for the next check.
  CoUninitialize();
  EXPECT_EQ(nv::com::CurrentApartment(), NvApartmentKind::SingleThreaded);
  CoUninitialize();
  EXPECT_EQ(nv::com::CurrentApartment(), NvApartmentKind::None);
  CoUninitialize();  // one too many: ignored
}

}  // namespace
