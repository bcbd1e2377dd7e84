// Fixtures of the chain tests: the chain object with the two test
// transports registered in this process, and the setup dialog's world: the
// serial transport (in this process, on fake lines COM1 and COM3) and the
// stackable test transport installed in the transport category.
#pragma once

#include "ChainSetupModel.h"
#include "DravelChain.h"
#include "dravel_test_support.h"
#include "TestTransport.h"

#include <ChainInfo.h>
#include <DravelSerial.h>
#include <TransportCategory.h>

#include <win/comm_testing.h>

#include <memory>

namespace chain_test {

inline std::u16string Entry(REFCLSID clsid, const char16_t* info) { return dravel::FormatChainEntry(clsid, info); }

class ChainTest : public dravel_test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The log is global to the process, so entries of an earlier test would show up in this one's
    // expectations. The live count is left alone here; TearDown checks it.
    g_testLog.connects.clear();
    g_testLog.setups.clear();
    g_testLog.refuse.clear();
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestStackTransport, &stackFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &regStack),
              S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestBottomTransport, &bottomFactory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &regBottom),
              S_OK);
    // A new CComObject starts with a reference count of zero; the assignment to the smart pointer
    // below takes the first reference.
    CComObject<CDravelChain>* c = nullptr;
    ASSERT_EQ(CComObject<CDravelChain>::CreateInstance(&c), S_OK);
    chain = c;
  }
  void TearDown() override {
    // The chain goes first because it may still hold transports, and the live count below must be
    // read after they are gone.
    chain.Release();
    CoRevokeClassObject(regStack);
    CoRevokeClassObject(regBottom);
    EXPECT_EQ(g_testLog.live.load(), 0);
    RegistryTest::TearDown();
  }
  HRESULT Create(const std::u16string& info, IDravelComm** top, const BSTR def = nullptr) {
    CComBSTR b(static_cast<int>(info.size()), info.c_str());
    return chain->CreateUsingChainInfo(b, top, def);
  }

  // COM is handed the addresses of these members, so both registrations must be revoked in
  // TearDown, before the fixture is destroyed.
  CTestTransportFactory stackFactory{"Stack", true};
  CTestTransportFactory bottomFactory{"Bottom", false};
  DWORD regStack = 0, regBottom = 0;
  CComPtr<IDravelChain> chain;
};

// The setup dialog's logic with the serial transport (in this process, on
// fake lines COM1 and COM3) and the stackable test transport installed.
class ChainSetupTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    // Empties the port map first, so that only COM1 and COM3, both on fake devices, are in it.
    NvComPortMapClear();
    l1 = std::make_unique<nv::FakeSerialLine>("chain-com1");
    l3 = std::make_unique<nv::FakeSerialLine>("chain-com3");
    NvComPortMapSet(1, l1->Device().c_str());
    NvComPortMapSet(3, l3->Device().c_str());
    ports = std::make_unique<CPortTable>();
    ASSERT_EQ(CoRegisterClassObject(CLSID_Dravel_SerialPort, &serialFactory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                    &regSerial),
              S_OK);
    ASSERT_EQ(dravel::RegisterTransportCategory(), S_OK);
    CComPtr<ICatRegister> cr;
    ASSERT_EQ(cr.CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL), S_OK);
    // The bottom transport is registered as a class but left out of the category, so the setup
    // logic treats it as not installed and drops it from a preset.
    CATID cat = CATID_TransportCategory;
    ASSERT_EQ(cr->RegisterClassImplCategories(CLSID_Dravel_SerialPort, 1, &cat), S_OK);
    ASSERT_EQ(cr->RegisterClassImplCategories(CLSID_TestStackTransport, 1, &cat), S_OK);
  }
  void TearDown() override {
    // The model goes while the port table and the fake lines still exist, and the table goes
    // before the lines. The base TearDown must come last, since it expects no live test transport.
    model.reset();
    CoRevokeClassObject(regSerial);
    ports.reset();
    l1.reset();
    l3.reset();
    NvComPortMapClear();
    ChainTest::TearDown();
  }
  // Gives the position of the class in the model's installed list, or -1 when it is not there.
  int IndexOf(REFCLSID clsid) {
    for (size_t i = 0; i < model->Installed().size(); ++i)
      if (model->Installed()[i].clsid == clsid) return static_cast<int>(i);
    return -1;
  }
  // Lists the items below the chain root in their order, without the root's own text, as UTF-8 for
  // comparison with plain string literals.
  std::vector<std::string> ChainTexts() {
    std::vector<std::string> out;
    for (const auto& it : model->ChainRoot().children) out.push_back(nv::com::Utf16ToUtf8(it.text));
    return out;
  }

  class SerialFactory : public CTestTransportFactory {
   public:
    SerialFactory() : CTestTransportFactory("", false) {}
    STDMETHOD(CreateInstance)(IUnknown*, REFIID riid, void** ppv) override {
      CComObject<CDravelSerial>* s = nullptr;
      HRESULT hr = CComObject<CDravelSerial>::CreateInstance(&s);
      if (FAILED(hr)) return hr;
      // The object is held during QueryInterface: the count goes from 0 to 1, then to 2 on
      // success, and Release leaves the caller's one. If the interface is refused, the same
      // Release destroys the object.
      s->AddRef();
      hr = s->QueryInterface(riid, ppv);
      s->Release();
      return hr;
    }
  } serialFactory;
  DWORD regSerial = 0;
  std::unique_ptr<nv::FakeSerialLine> l1, l3;
  std::unique_ptr<CPortTable> ports;
  // Created with the fixture, so it exists before SetUp has registered a transport.
  std::unique_ptr<CChainSetupModel> model = std::make_unique<CChainSetupModel>();
};

}  // namespace chain_test
