// How the contract registers: the registrar scripts, the type tables
// and their registration, the transport category, the port enumerator and
// the manager connection.
#include "DravelScripts.h"
#include "dravel_test_support.h"
#include "DravelTypeInfo.h"
#include "LocalServer.h"
#include "ManagerConnection.h"
#include "PortEnum.h"
#include "TransportCategory.h"

#include <string>
#include <vector>

using dravel_test::KeyExists;
using dravel_test::ReadString;

namespace {

// Each test gets its own fixture, and with it a registry database in a temporary directory and an
// initialised apartment. Keys that one test registers are therefore not seen by the next.
class ContractTest : public dravel_test::RegistryTest {};

const std::string kSerialClsid = DRAVEL_CLSID_Dravel_SerialPort;
const std::string kSerialAppId = DRAVEL_APPID_KqSerialPort;

TEST_F(ContractTest, SerialScriptsRegisterAndUnregister) {
  // The path is only text here: the script puts it into LocalServer32, and the test reads it back
  // unchanged.
  const std::string exe = "/opt/norvale/bin/kqserialport";
  ASSERT_EQ(nv::com::RunModuleRegistryScript(dravel::kSerialAppIdScript, exe, TRUE, nullptr), S_OK);
  ASSERT_EQ(nv::com::RunModuleRegistryScript(dravel::kSerialClassScript, exe, TRUE, nullptr), S_OK);

  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "AppID\\" + kSerialAppId), "KqSerialPort");
  // The key named after the executable leads from the file name to the AppID, the reverse of the
  // entry checked above.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "AppID\\KqSerialPort.EXE", "AppID"), kSerialAppId);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "DravelSerialPort.DravelSerial.1"), "DravelComm Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "DravelSerialPort.DravelSerial.1\\CLSID"), kSerialClsid);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "DravelSerialPort.DravelSerial"), "DravelComm Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "DravelSerialPort.DravelSerial\\CurVer"), "DravelSerialPort.DravelSerial.1");
  const std::string cls = "CLSID\\" + kSerialClsid;
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls), "DravelComm Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\ProgID"), "DravelSerialPort.DravelSerial.1");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\VersionIndependentProgID"), "DravelSerialPort.DravelSerial");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\LocalServer32"), exe);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls, "AppID"), kSerialAppId);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\TypeLib"), DRAVEL_LIBID_KQSERIALPORTLib);

  CLSID byProgId{};
  // Resolves the name without a version suffix, so a client that does not name version 1 still
  // reaches the class.
  EXPECT_EQ(CLSIDFromProgID(u"DravelSerialPort.DravelSerial", &byProgId), S_OK);
  EXPECT_EQ(byProgId, CLSID_Dravel_SerialPort);

  // The same two scripts undo the registration when the flag is FALSE, so a key added to a script
  // is covered in both directions.
  ASSERT_EQ(nv::com::RunModuleRegistryScript(dravel::kSerialAppIdScript, exe, FALSE, nullptr), S_OK);
  ASSERT_EQ(nv::com::RunModuleRegistryScript(dravel::kSerialClassScript, exe, FALSE, nullptr), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\" + kSerialAppId));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "AppID\\KqSerialPort.EXE"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "DravelSerialPort.DravelSerial"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID"));  // NoRemove
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

TEST_F(ContractTest, ChainAndManagerScripts) {
  const std::string so = "/opt/norvale/lib/dravelchain.so";
  ASSERT_EQ(nv::com::RunModuleRegistryScript(dravel::kChainClassScript, so, TRUE, nullptr), S_OK);
  const std::string chain = std::string("CLSID\\") + DRAVEL_CLSID_DravelChain;
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, chain), "DravelChain Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, chain + "\\InprocServer32"), so);
  // The chain is loaded into the client's process, so COM needs a threading model to choose the
  // apartment; the two servers run as processes and are registered under LocalServer32 instead.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, chain + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, chain + "\\ProgID"), "Chain.DravelChain.1");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Chain.DravelChain\\CurVer"), "Chain.DravelChain.1");
  // ReadString answers "<no value>" only when the key opens but the value is absent. "<no key>"
  // would mean that the class itself was not registered.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, chain, "AppID"), "<no value>");

  const std::string exe = "/opt/norvale/bin/dravelmanager";
  ASSERT_EQ(nv::com::RunModuleRegistryScript(dravel::kManagerServerScript, exe, TRUE, nullptr), S_OK);
  const std::string mgr = std::string("CLSID\\") + DRAVEL_CLSID_DravelManager;
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, std::string("AppID\\") + DRAVEL_APPID_DravelManager), "DravelManager");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "AppID\\DravelManager.EXE", "AppID"), DRAVEL_APPID_DravelManager);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, mgr), "DravelManager Class");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, mgr + "\\LocalServer32"), exe);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, mgr, "AppID"), DRAVEL_APPID_DravelManager);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "DravelManager.DravelManager.1\\CLSID"), DRAVEL_CLSID_DravelManager);

  // The class's own script names the AppID part only.
  std::vector<nv::com::ScriptItem> items;
  // Lists what the script would touch without running it, so the registry written above plays no
  // part in this check.
  CRegObject ro;
  ASSERT_EQ(ro.ListItems(dravel::kManagerClassScript, &items), S_OK);
  // rfind with position 0 is a prefix test: it gives 0 when the key starts with HKCR\AppID and
  // npos otherwise, so a CLSID key in this script would fail.
  for (const auto& it : items) EXPECT_EQ(it.key.rfind("HKCR\\AppID", 0), 0u) << it.key;
}

TEST_F(ContractTest, TypeLibraryRegistersTheAutomationInterfacesOnly) {
  // This library's table also covers the manager's event interface: its key is expected below
  // before the manager's own library is declared.
  nv::com::TypeLibRegistration lib(dravel::kKqSerialPortLib);
  ASSERT_EQ(nv::com::RegisterModuleTypeLib(&LIBID_KQSERIALPORTLib, "/opt/norvale/bin/kqserialport", TRUE), S_OK);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + DRAVEL_LIBID_KQSERIALPORTLib + "\\1.0"),
            "Dravel KqSerialPort 1.0");
  // The event interface and the manager's event interface go to the
  // automation marshaller; the transport interfaces are left to the chain's
  // proxies and stubs.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("Interface\\") + DRAVEL_IID__IDravelCommEvents + "\\ProxyStubClsid32"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("Interface\\") + DRAVEL_IID__IDravelManagerEvents + "\\ProxyStubClsid32"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("Interface\\") + DRAVEL_IID_IDravelComm));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("Interface\\") + DRAVEL_IID_IEnumDravelPorts));

  // Help strings and slot order as the type information reports them.
  ITypeInfo* ti = nullptr;
  ASSERT_EQ(nv::com::GetInterfaceTypeInfo(LIBID_KQSERIALPORTLib, 1, 0, IID_IDravelComm, &ti), S_OK);
  BSTR name = nullptr, doc = nullptr;
  // MEMBERID_NIL asks for the name and help string of the interface itself rather than of one of
  // its methods. Both strings belong to the caller.
  ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(dravel_test::Utf8(name), "IDravelComm");
  EXPECT_EQ(dravel_test::Utf8(doc), "IDravelComm Interface");
  SysFreeString(name);
  SysFreeString(doc);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
  // Only the interface's own methods are counted here, while the table size also includes the
  // three IUnknown slots: 11 + 3 = 14 pointers. Adding a method changes both numbers.
  EXPECT_EQ(ta->cFuncs, 11);
  EXPECT_EQ(ta->cbSizeVft, 14 * sizeof(void*));
  // The attribute block belongs to the type information, so it is handed back before that object
  // is released.
  ti->ReleaseTypeAttr(ta);
  ti->Release();

  nv::com::TypeLibRegistration mgrLib(dravel::kDravelManagerLib);
  const nv::com::InterfaceDesc* d = nv::com::FindInterfaceDesc(IID_IDravelManager);
  ASSERT_NE(d, nullptr);
  // The manager interface is marked as automation compatible but not as dual, so its description
  // must not promise IDispatch calls.
  EXPECT_TRUE(d->flags & TYPEFLAG_FOLEAUTOMATION);
  EXPECT_FALSE(d->flags & TYPEFLAG_FDUAL);

  EXPECT_EQ(nv::com::RegisterModuleTypeLib(&LIBID_KQSERIALPORTLib, "/opt/norvale/bin/kqserialport", FALSE), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + DRAVEL_LIBID_KQSERIALPORTLib + "\\1.0"));
}

TEST_F(ContractTest, TransportCategoryDescription) {
  ASSERT_EQ(dravel::RegisterTransportCategory(), S_OK);
  CComPtr<ICatInformation> ci;
  ASSERT_EQ(ci.CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL), S_OK);
  LPWSTR desc = nullptr;
  ASSERT_EQ(ci->GetCategoryDesc(CATID_TransportCategory, LOCALE_USER_DEFAULT, &desc), S_OK);
  EXPECT_EQ(dravel_test::Utf8(reinterpret_cast<OLECHAR*>(desc)), "Dravel Communication @norvale");
  // GetCategoryDesc allocates the text with the COM task allocator, and the caller frees it.
  CoTaskMemFree(desc);
}

// Fetches up to n names and frees each BSTR after copying it. The result of Next goes out through
// hr, since S_FALSE with a few names is a normal answer at the end of the list.
std::vector<std::string> Fetch(IEnumDravelPorts* e, ULONG n, HRESULT* hr) {
  // At least one slot is allocated, so that data() points to real storage even when n is 0.
  std::vector<BSTR> buf(n ? n : 1, nullptr);
  // The odd start value exposes a Next that does not set the count; the loop is also bounded by n,
  // so it cannot run past the buffer.
  ULONG got = 99;
  *hr = e->Next(n, buf.data(), &got);
  std::vector<std::string> out;
  for (ULONG i = 0; i < got && i < n; ++i) {
    out.push_back(dravel_test::Utf8(buf[i]));
    SysFreeString(buf[i]);
  }
  return out;
}

TEST_F(ContractTest, PortEnumerator) {
  CComPtr<IEnumDravelPorts> e;
  ASSERT_EQ(dravel::CreatePortEnumerator({"COM1", "COM3", "COM7"}, &e), S_OK);
  HRESULT hr;
  EXPECT_EQ(Fetch(e, 2, &hr), (std::vector<std::string>{"COM1", "COM3"}));
  EXPECT_EQ(hr, S_OK);

  CComPtr<IEnumDravelPorts> clone;
  // Cloned when two of the three names are consumed, so original and clone both have only COM7
  // left. Reading the original to its end must not move the clone.
  ASSERT_EQ(e->Clone(&clone), S_OK);
  EXPECT_EQ(Fetch(e, 5, &hr), (std::vector<std::string>{"COM7"}));
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(Fetch(clone, 1, &hr), (std::vector<std::string>{"COM7"}));  // the clone kept its own position
  EXPECT_EQ(hr, S_OK);

  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(2), S_OK);
  // After Reset and Skip(2) one name is left, so skipping two more falls short and returns
  // S_FALSE. The position then stays at the end, and the next fetch finds nothing.
  EXPECT_EQ(e->Skip(2), S_FALSE);
  EXPECT_EQ(Fetch(e, 1, &hr).size(), 0u);
  EXPECT_EQ(hr, S_FALSE);

  EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
  EXPECT_EQ(dravel::CreatePortEnumerator({}, nullptr), E_POINTER);

  CComPtr<IEnumDravelPorts> empty;
  // An empty list is no error: the enumerator is created and reports its end on the first fetch.
  ASSERT_EQ(dravel::CreatePortEnumerator({}, &empty), S_OK);
  EXPECT_EQ(Fetch(empty, 15, &hr).size(), 0u);
  EXPECT_EQ(hr, S_FALSE);
}

// A manager that counts resets and fires OnResetData to its sinks.
class CFakeManager : public CComObjectRootEx<CComSingleThreadModel>,
                     public IDravelManager,
                     public IConnectionPointContainerImpl<CFakeManager>,
                     public IConnectionPointImpl<CFakeManager, &IID__IDravelManagerEvents> {
 public:
  // The connection point is not listed because clients reach it through the container's
  // FindConnectionPoint, not by QueryInterface on the object.
  BEGIN_COM_MAP(CFakeManager)
  COM_INTERFACE_ENTRY(IDravelManager)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  END_COM_MAP()
  BEGIN_CONNECTION_POINT_MAP(CFakeManager)
  CONNECTION_POINT_ENTRY(IID__IDravelManagerEvents)
  END_CONNECTION_POINT_MAP()

  STDMETHOD(ResetAll)() override {
    // The sinks are called before ResetAll returns, so the test can look at the sink's counter
    // straight after the call.
    ForEachSink<_IDravelManagerEvents>([](_IDravelManagerEvents* s) { s->OnResetData(); });
    return S_OK;
  }
};

// A class factory that creates nothing: CreateInstance queries the one object it was given, so
// every activation reaches the manager that the test holds and can inspect. It takes no reference
// of its own, so that object must outlive the factory.
class CFakeManagerFactory : public IClassFactory {
 public:
  explicit CFakeManagerFactory(IUnknown* obj) : m_obj(obj) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the factory lives on the test's stack and is not deleted
  // through Release; QueryInterface can therefore skip AddRef.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override { return m_obj->QueryInterface(riid, ppv); }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }

 private:
  IUnknown* m_obj;
};

// An event sink on the stack with a real reference count. Release only counts down and deletes
// nothing, so the test can read refs afterwards; it starts at 1 for the test's own hold.
class CCountingSink : public _IDravelManagerEvents {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID__IDravelManagerEvents) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(OnResetData)() override {
    ++resets;
    return S_OK;
  }
  int refs = 1;
  int resets = 0;
};

TEST_F(ContractTest, ManagerConnection) {
  CCountingSink sink;
  {
    dravel::CManagerConnection conn;
    // No manager registered: the creation's failure comes back, nothing is held.
    EXPECT_TRUE(FAILED(conn.Connect(&sink)));
    EXPECT_FALSE(conn.IsConnected());
    // Without a manager, ResetAll and Disconnect report E_FAIL instead of calling through a null
    // pointer.
    EXPECT_EQ(conn.ResetAll(), E_FAIL);
    EXPECT_EQ(conn.Disconnect(), E_FAIL);
  }

  CComObject<CFakeManager>* mgr = nullptr;
  ASSERT_EQ(CComObject<CFakeManager>::CreateInstance(&mgr), S_OK);
  // CreateInstance returns the object with a count of zero. This reference keeps it alive while
  // the factory and the connections use it.
  mgr->AddRef();
  CFakeManagerFactory factory(mgr->GetUnknown());
  DWORD reg = 0;
  // The class object is registered in this same process, so Connect finds the fake.
  // REGCLS_MULTIPLEUSE lets one registration serve both Connect calls below.
  ASSERT_EQ(CoRegisterClassObject(CLSID_DravelManager, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &reg), S_OK);
  {
    // The block ends the connection's life before the reference count is checked and the manager
    // is released.
    dravel::CManagerConnection conn;
    ASSERT_EQ(conn.Connect(&sink), S_OK);
    EXPECT_TRUE(conn.IsConnected());
    EXPECT_NE(conn.Cookie(), 0u);
    EXPECT_EQ(mgr->GetConnectionCount(), 1);
    EXPECT_EQ(conn.ResetAll(), S_OK);
    EXPECT_EQ(sink.resets, 1);
    EXPECT_EQ(conn.Disconnect(), S_OK);
    EXPECT_EQ(mgr->GetConnectionCount(), 0);
    EXPECT_EQ(conn.Cookie(), 0u);
    EXPECT_EQ(conn.ResetAll(), E_FAIL);

    // A sink the manager refuses: the creation succeeded, the manager is not kept.
    EXPECT_EQ(conn.Connect(nullptr), S_OK);
    EXPECT_FALSE(conn.IsConnected());
  }
  // Back at the initial 1: each reference taken while connecting was given back.
  EXPECT_EQ(sink.refs, 1);
  // Revoked while the factory still exists, since the registration refers to an object on this
  // stack.
  CoRevokeClassObject(reg);
  mgr->Release();
}

}  // namespace

namespace {

// Arguments that are no switch are passed over, so "-Embedding" does not hide the "/unregserver"
// behind it, and a later "/RegServer" no longer counts. Case is ignored, but the whole word must
// match: "/RegServer2" means Run.
TEST(ServerSwitch, FirstSwitchDecidesUnregisterTestedFirst) {
  struct {
    std::vector<std::string> args;
    dravel::ServerSwitch want;
  } cases[] = {
      {{}, dravel::ServerSwitch::Run},
      {{"-Embedding"}, dravel::ServerSwitch::Run},
      {{"/RegServer"}, dravel::ServerSwitch::RegServer},
      {{"/rEGsERVER"}, dravel::ServerSwitch::RegServer},
      {{"-UnregServer"}, dravel::ServerSwitch::UnregServer},
      {{"-Embedding", "/unregserver", "/RegServer"}, dravel::ServerSwitch::UnregServer},
      {{"RegServer"}, dravel::ServerSwitch::Run},  // no leading dash or slash
      {{"/RegServer2"}, dravel::ServerSwitch::Run},
  };
  for (auto& c : cases) {
    // Slot 0 holds the program name, as in main, so the switches start at index 1.
    std::vector<char*> argv{const_cast<char*>("server")};
    // The pointers refer to the strings inside the case itself, which outlive the call. The loops
    // bind by non-const reference because data() must give a char*.
    for (auto& a : c.args) argv.push_back(a.data());
    EXPECT_EQ(dravel::ParseServerSwitch(static_cast<int>(argv.size()), argv.data()), c.want);
  }
}

}  // namespace
