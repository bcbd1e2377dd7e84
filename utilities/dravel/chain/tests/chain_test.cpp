// The chain object, its registration, and the chain setup dialog's logic.
#include "chain_test_support.h"

#include <ChainInfo.h>
#include <DravelSerial.h>
#include <TransportCategory.h>

#include <win/comm_testing.h>

#include <dlfcn.h>

#include <memory>

using dravel_test::KeyExists;
using dravel_test::ReadString;

namespace {

// No class is registered under this identifier, so creating it has to fail.
NV_DEFINE_GUID(kUnknown, "{00000000-1111-2222-3333-444444444444}");

using chain_test::ChainSetupTest;
using chain_test::ChainTest;
using chain_test::Entry;

// Checks order through the log: each record holds the target's description at the moment of
// connecting.
TEST_F(ChainTest, CreatesAndConnectsBottomUp) {
  CComPtr<IDravelComm> top;
  ASSERT_EQ(Create(Entry(CLSID_TestBottomTransport, u"COM3"), &top.p), S_OK);
  EXPECT_EQ(g_testLog.connects, (std::vector<std::string>{"Bottom:COM3:-"}));
  top.Release();

  g_testLog.connects.clear();
  // Entries are joined bottom first. The second record must name "Bottom transport", which shows
  // that the lower object was passed as the target.
  ASSERT_EQ(Create(Entry(CLSID_TestBottomTransport, u"COM3") + Entry(CLSID_TestStackTransport, u"frames"), &top.p),
            S_OK);
  EXPECT_EQ(g_testLog.connects, (std::vector<std::string>{"Bottom:COM3:-", "Stack:frames:Bottom transport"}));
  // The caller's reference to the top keeps the stack alive.
  EXPECT_EQ(g_testLog.live.load(), 2);
  CComBSTR info;
  EXPECT_EQ(chain->GetChainInfo(top, &info), S_OK);
  // The description runs from the top down, the reverse of the entry order in the chain text.
  EXPECT_EQ(nv::com::ToUtf8(info), "Stack transport->Bottom transport");
  // Disconnect drops the Stack's reference to the Bottom; the Release that follows drops the last
  // one to the Stack, bringing the live count from 2 to 0.
  top->Disconnect();
  top.Release();
  EXPECT_EQ(g_testLog.live.load(), 0);
}

TEST_F(ChainTest, FailuresReleaseWhatWasMade) {
  CComPtr<IDravelComm> top;
  EXPECT_EQ(chain->CreateUsingChainInfo(nullptr, &top.p, nullptr), E_INVALIDARG);
  // A single leading space is enough to make the text invalid.
  EXPECT_EQ(Create(u" " + Entry(CLSID_TestBottomTransport, u"COM3"), &top.p), E_INVALIDARG);
  // The missing out pointer is reported although the text is valid.
  EXPECT_EQ(Create(Entry(CLSID_TestBottomTransport, u"COM3"), nullptr), E_POINTER);

  // A class nobody registered: nothing is connected.
  EXPECT_EQ(Create(Entry(CLSID_TestBottomTransport, u"COM3") + Entry(kUnknown, u"x"), &top.p), E_FAIL);
  // The Bottom had already been created when the second class failed, yet it was not connected,
  // since connecting starts after all creations.
  EXPECT_TRUE(g_testLog.connects.empty());
  EXPECT_EQ(top.p, nullptr);

  // A transport that refuses its connect info.
  g_testLog.refuse = {"bad"};
  // Here both objects exist and the Bottom is already connected when the Stack refuses. A live
  // count of 0 proves that the half-built stack was released.
  EXPECT_EQ(Create(Entry(CLSID_TestBottomTransport, u"COM3") + Entry(CLSID_TestStackTransport, u"bad"), &top.p),
            E_FAIL);
  EXPECT_EQ(top.p, nullptr);
  EXPECT_EQ(g_testLog.live.load(), 0);
}

TEST_F(ChainTest, DefaultStackUnderABottomEntryThatNeedsOne) {
  // "needs-base" refuses to stand alone; the default stack gives it a base.
  std::u16string def = Entry(CLSID_TestBottomTransport, u"COM7");
  CComBSTR defB(static_cast<int>(def.size()), def.c_str());
  CComPtr<IDravelComm> top;
  ASSERT_EQ(Create(Entry(CLSID_TestStackTransport, u"needs-base"), &top.p, defB), S_OK);
  // Three attempts in order: the Stack alone is refused, the default builds a Bottom on COM7, then
  // the same Stack is connected again on top of it.
  EXPECT_EQ(g_testLog.connects,
            (std::vector<std::string>{"Stack:needs-base:-", "Bottom:COM7:-", "Stack:needs-base:Bottom transport"}));
  CComPtr<IDravelComm> below;
  ASSERT_EQ(top->GetNextDravel(&below.p), S_OK);
  ASSERT_NE(below.p, nullptr);  // the entry keeps what it stands on
  below.Release();
  top->Disconnect();
  top.Release();

  // Without a default, and with an empty one (its own creation fails with
  // E_INVALIDARG), the entry stays refused.
  g_testLog.connects.clear();
  EXPECT_EQ(Create(Entry(CLSID_TestStackTransport, u"needs-base"), &top.p), E_FAIL);
  CComBSTR empty(u"");
  EXPECT_EQ(Create(Entry(CLSID_TestStackTransport, u"needs-base"), &top.p, empty), E_FAIL);
  // One record per call: the connect is repeated only once a default stack has been built, which
  // happens in neither case.
  EXPECT_EQ(g_testLog.connects, (std::vector<std::string>{"Stack:needs-base:-", "Stack:needs-base:-"}));
}

TEST_F(ChainTest, DisplayStringAndPointers) {
  CComBSTR out;
  // Nothing is created for a display string; the connect texts are taken from the entries and
  // joined with an arrow.
  std::u16string two = Entry(CLSID_Dravel_SerialPort, u"COM3") + Entry(CLSID_TestStackTransport, u"frames");
  EXPECT_EQ(chain->GetDisplayString(CComBSTR(static_cast<int>(two.size()), two.c_str()), &out), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(out), "COM3->frames");
  out.Empty();
  EXPECT_EQ(chain->GetDisplayString(nullptr, &out), S_OK);
  EXPECT_EQ(nv::com::ToUtf8(out), "");
  EXPECT_EQ(chain->GetDisplayString(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(chain->GetChainInfo(nullptr, &out), E_POINTER);
  EXPECT_EQ(chain->SetupChain(nullptr, nullptr), E_POINTER);
  // This program carries no dialog template: the setup ends as a cancelled
  // one, S_FALSE and no text.
  BSTR chosen = SysAllocString(u"left over");
  // SetupChain treats its output as uninitialised and overwrites it without freeing. The second
  // pointer keeps the old text reachable so that the test can release it.
  BSTR keep = chosen;
  EXPECT_EQ(chain->SetupChain(nullptr, &chosen), S_FALSE);
  EXPECT_EQ(chosen, nullptr);
  SysFreeString(keep);
}


TEST_F(ChainSetupTest, ListsTransportsWithTheirPortsAndBuildsAChain) {
  model->Init(CATID_TransportCategory, u"");
  ASSERT_EQ(model->Installed().size(), 2u);
  // The order of installed transports is not assumed, so both are looked up by class.
  int serial = IndexOf(CLSID_Dravel_SerialPort);
  int stack = IndexOf(CLSID_TestStackTransport);
  ASSERT_GE(serial, 0);
  ASSERT_GE(stack, 0);
  const auto& tree = model->InstalledTree();
  EXPECT_EQ(nv::com::Utf16ToUtf8(tree[static_cast<size_t>(serial)].text), "Serial Port");
  ASSERT_EQ(tree[static_cast<size_t>(serial)].children.size(), 2u);
  EXPECT_EQ(tree[static_cast<size_t>(serial)].children[0].text, u"COM1");
  EXPECT_EQ(tree[static_cast<size_t>(serial)].children[1].text, u"COM3");
  // Images are numbered one above the list index: a transport at index 1 uses image 2.
  EXPECT_EQ(tree[static_cast<size_t>(serial)].image, serial + 1);
  EXPECT_TRUE(tree[static_cast<size_t>(stack)].children.empty());  // its EnumPorts fails
  EXPECT_EQ(model->ChainRoot().text, u"Chain:");
  EXPECT_EQ(model->ChainRoot().data, CChainSetupModel::kRootData);

  // ">>" on a transport that lists ports does nothing; on a port it adds the port.
  model->SelectInstalled(serial);
  model->OnAdd();
  EXPECT_TRUE(ChainTexts().empty());
  // The second argument picks a child, counted from 0, so 1 is COM3.
  model->SelectInstalled(serial, 1);
  model->OnAdd();
  // Without listed ports the transport itself can be added, and its short name becomes both the
  // shown text and the connect info.
  model->SelectInstalled(stack);
  model->OnAdd();
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"COM3", "Test Stack"}));

  std::u16string text = model->OnOK();
  EXPECT_EQ(text, Entry(CLSID_Dravel_SerialPort, u"COM3") + Entry(CLSID_TestStackTransport, u"Test Stack"));

  // The chain text builds and connects that stack: the serial transport at the bottom.
  g_testLog.connects.clear();
  CComPtr<IDravelComm> top;
  ASSERT_EQ(Create(text, &top.p), S_OK);
  EXPECT_TRUE(l3->IsOpen());
  // The serial transport does not write to this log, so a single record is expected; its last part
  // is the serial transport's own description.
  EXPECT_EQ(g_testLog.connects, (std::vector<std::string>{"Stack:Test Stack:Hello Dravels..."}));
  // Disconnect makes the Stack let go of the serial transport, and Release then frees the Stack
  // itself.
  top->Disconnect();
  top.Release();
  EXPECT_FALSE(l3->IsOpen());
}

TEST_F(ChainSetupTest, PresetRemoveAndReorder) {
  // The third entry names a class that is absent from the installed list, so Init drops it and
  // keeps the order of the others.
  std::u16string preset = Entry(CLSID_Dravel_SerialPort, u"COM3") + Entry(CLSID_TestStackTransport, u"A") +
                          Entry(CLSID_TestBottomTransport, u"not installed") + Entry(CLSID_TestStackTransport, u"B");
  model->Init(CATID_TransportCategory, preset);
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"COM3", "A", "B"}));

  // "Down" on the last and "Up" on the first do nothing; "<<" on the root does nothing.
  model->SelectChain(2);
  model->OnDown();
  model->SelectChain(0);
  model->OnUp();
  model->SelectChain(CChainSetupModel::kRoot);
  model->OnRemove();
  model->OnUp();
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"COM3", "A", "B"}));

  // COM3 moves from 0 to 1 and the selection moves with it, so a further move would act on the
  // same entry.
  model->SelectChain(0);
  model->OnDown();
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"A", "COM3", "B"}));
  EXPECT_EQ(model->ChainSelection(), 1);
  // B goes from 2 to 1, and COM3 slides down to the end.
  model->SelectChain(2);
  model->OnUp();
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"A", "B", "COM3"}));
  EXPECT_EQ(model->ChainSelection(), 1);

  // "<<" selects the next sibling, or the previous one at the end.
  model->OnRemove();
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"A", "COM3"}));
  EXPECT_EQ(model->ChainSelection(), 1);
  model->OnRemove();
  EXPECT_EQ(model->ChainSelection(), 0);
  model->OnRemove();
  EXPECT_TRUE(ChainTexts().empty());
  EXPECT_EQ(model->ChainSelection(), CChainSetupModel::kNone);
  EXPECT_EQ(model->OnOK(), u"");

  // A default that does not parse shows an empty chain.
  model->Init(CATID_TransportCategory, u"junk");
  EXPECT_TRUE(ChainTexts().empty());
}

// The log shows which text the dialog was given: the entry's connect info for a chain item, the
// short name for an installed one.
TEST_F(ChainSetupTest, SetupOpensTheTransportsOwnDialog) {
  model->Init(CATID_TransportCategory, Entry(CLSID_TestStackTransport, u"frames"));
  // Called before SetFocus on purpose, since the focused tree decides which selection is used.
  model->OnSetup(nullptr);  // no tree had the focus
  model->SetFocus(CChainSetupModel::Focus::Chain);
  model->SelectChain(CChainSetupModel::kRoot);
  model->OnSetup(nullptr);  // the root opens nothing
  EXPECT_TRUE(g_testLog.setups.empty());
  model->SelectChain(0);
  model->OnSetup(nullptr);
  EXPECT_EQ(g_testLog.setups, (std::vector<std::string>{"frames"}));
  model->SetFocus(CChainSetupModel::Focus::Installed);
  model->SelectInstalled(IndexOf(CLSID_TestStackTransport));
  model->OnSetup(nullptr);
  EXPECT_EQ(g_testLog.setups.back(), "Test Stack");
  // The test dialog answers S_FALSE without a text, so the chain entry must keep its old one.
  EXPECT_EQ(ChainTexts(), (std::vector<std::string>{"frames"}));
}

TEST_F(ChainSetupTest, NothingInstalledLeavesBothTreesEmpty) {
  // The preset is well formed, but no installed transport matches its entry, so the chain stays
  // empty and OK returns an empty text.
  model->Init(std::vector<InstalledTransport>{}, Entry(CLSID_TestStackTransport, u"x"));
  EXPECT_TRUE(model->InstalledTree().empty());
  EXPECT_TRUE(ChainTexts().empty());
  EXPECT_EQ(model->OnOK(), u"");
}

// Loads the built module and runs its registration entry points, instead of using the classes
// linked into this program.
TEST(ChainModule, RegistersProxiesFirstThenTypeLibraryAndClass) {
  nv::test::TempDir tmp("dravel");
  auto dir = tmp.path();
  // Must come before registration, so that the keys land in a temporary database.
  ASSERT_EQ(NvRegistryUseDatabase((dir / "registry.db").c_str()), ERROR_SUCCESS);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // RTLD_NOW resolves symbols while loading, so a missing one fails here with a message from
  // dlerror.
  void* so = dlopen(DRAVEL_CHAIN_MODULE, RTLD_NOW);
  ASSERT_NE(so, nullptr) << dlerror();
  auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(so, "DllRegisterServer"));
  auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(so, "DllUnregisterServer"));
  ASSERT_TRUE(reg && unreg);
  ASSERT_EQ(reg(), S_OK);

  const std::string ps = DRAVEL_CLSID_DravelChainPS;
  // All four interfaces must point to the one proxy class, or calls on them could not cross
  // processes.
  for (const char* iid : {DRAVEL_IID_IDravelChain, DRAVEL_IID_IDravelComm, DRAVEL_IID_IEnumDravelPorts,
                          DRAVEL_IID__IDravelCommEvents})
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, std::string("Interface\\") + iid + "\\ProxyStubClsid32"), ps) << iid;
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + ps + "\\InprocServer32"));
  const std::string cls = std::string("CLSID\\") + DRAVEL_CLSID_DravelChain;
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, std::string("TypeLib\\") + DRAVEL_LIBID_CHAINLib + "\\1.0"),
            "Chain 1.0 Type Library");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("Component Categories\\") + DRAVEL_CATID_TransportCategory));

  // Activation by class identifier loads the module and answers the chain.
  {
    // The inner scope releases the object before the module is unregistered and COM is shut down.
    CComPtr<IDravelChain> c;
    ASSERT_EQ(c.CoCreateInstance(CLSID_DravelChain, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComBSTR out;
    std::u16string one = Entry(CLSID_Dravel_SerialPort, u"COM3");
    EXPECT_EQ(c->GetDisplayString(CComBSTR(static_cast<int>(one.size()), one.c_str()), &out), S_OK);
    EXPECT_EQ(nv::com::ToUtf8(out), "COM3");
  }

  ASSERT_EQ(unreg(), S_OK);
  // Both the class and the proxy entries must be gone.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("Interface\\") + DRAVEL_IID_IDravelComm + "\\ProxyStubClsid32"));
  // The category stays for the other transports.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::string("Component Categories\\") + DRAVEL_CATID_TransportCategory));
  CoUninitialize();
  // The database is closed before its directory is deleted.
  NvRegistryClose();
  // With an error code, remove_all reports a failed cleanup without throwing, so it cannot fail
  // the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
