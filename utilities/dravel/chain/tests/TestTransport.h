// A stackable test transport for the chain tests: it records how it was
// connected, keeps its target, and can be told to refuse a connect.
#pragma once

#include <DravelInterfaces.h>

#include <com.h>

#include <atomic>
#include <string>
#include <vector>

NV_DEFINE_GUID(CLSID_TestStackTransport, "{17ADBD75-1F2D-4360-8E6D-970D12937FD5}");
NV_DEFINE_GUID(CLSID_TestBottomTransport, "{8D0A84F1-FF82-4752-8880-2B3025DBFDCD}");

// One log is shared by all test transports in the program, so a test must clear what earlier steps
// left before comparing. A live count back at 0 shows that no reference leaked.
struct TestTransportLog {
  std::atomic<int> live{0};
  std::vector<std::string> connects;  // "<name>:<connect info>:<target's description or ->"
  std::vector<std::string> setups;    // default texts SetupDialog was shown with
  // Connect texts that are refused.
  std::vector<std::string> refuse;
};
inline TestTransportLog g_testLog;

class ATL_NO_VTABLE CTestTransport : public CComObjectRootEx<CComSingleThreadModel>, public IDravelComm {
 public:
  CTestTransport() { ++g_testLog.live; }
  ~CTestTransport() { --g_testLog.live; }
  BEGIN_COM_MAP(CTestTransport)
  COM_INTERFACE_ENTRY(IDravelComm)
  END_COM_MAP()

  std::string m_name = "Stack";
  bool m_stackable = true;
  CComPtr<IDravelComm> m_target;

  STDMETHOD(Connect)(BSTR info, IDravelComm* target) override {
    // This refusal comes before the logging below, so it leaves no trace in connects.
    if (target && !m_stackable) return E_INVALIDARG;
    std::string text = nv::com::ToUtf8(info);
    std::string below = "-";
    if (target) {
      CComBSTR d;
      target->GetDescription(&d);
      below = nv::com::ToUtf8(d);
    }
    // Logged ahead of the remaining checks, so refused attempts are recorded as well. A Stack
    // connected with "frames" on a Bottom gives "Stack:frames:Bottom transport"; with no target
    // the last part is "-".
    g_testLog.connects.push_back(m_name + ":" + text + ":" + below);
    if (text == "needs-base" && !target) return E_FAIL;
    for (const auto& r : g_testLog.refuse)
      if (r == text) return E_FAIL;
    // Kept after every check has passed; this reference is what holds the rest of the stack in
    // memory.
    m_target = target;
    return S_OK;
  }
  STDMETHOD(Disconnect)() override {
    // Letting go of the target can destroy the transports below if nobody else holds them.
    m_target.Release();
    return S_OK;
  }
  STDMETHOD(SetupDialog)(INT, BSTR def, LONG, BSTR*) override {
    g_testLog.setups.push_back(nv::com::ToUtf8(def));
    // Reports no change and leaves the output text untouched.
    return S_FALSE;
  }
  STDMETHOD(GetDescription)(BSTR* p) override {
    if (!p) return E_POINTER;
    *p = CComBSTR(m_name + " transport").Detach();
    return S_OK;
  }
  STDMETHOD(GetIcon)(INT* p) override {
    if (!p) return E_POINTER;
    *p = 0;
    return S_OK;
  }
  STDMETHOD(WriteData)(LONG, BYTE*, LONG* w) override {
    if (w) *w = 0;
    return E_FAIL;
  }
  STDMETHOD(GetConnectionInfo)(BSTR*) override { return S_FALSE; }
  STDMETHOD(GetNextDravel)(IDravelComm** pp) override {
    if (!pp) return E_POINTER;
    *pp = m_target;
    // The caller receives its own reference. At the bottom the result is S_OK with null, which
    // ends the walk in GetChainInfo.
    if (*pp) (*pp)->AddRef();
    return S_OK;
  }
  STDMETHOD(EnumPorts)(IEnumDravelPorts** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;  // lists no ports: it is added by its short name
  }
  STDMETHOD(GetShortName)(BSTR* p) override {
    if (!p) return E_POINTER;
    *p = CComBSTR("Test " + m_name).Detach();
    return S_OK;
  }
  STDMETHOD(Reset)() override { return S_OK; }
};

// The class object of a test transport, registered in the process.
class CTestTransportFactory : public IClassFactory {
 public:
  CTestTransportFactory(const char* name, bool stackable) : m_name(name), m_stackable(stackable) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the factory is not destroyed by Release, so its owner must keep it alive while
  // it is registered.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<CTestTransport>* t = nullptr;
    HRESULT hr = CComObject<CTestTransport>::CreateInstance(&t);
    if (FAILED(hr)) return hr;
    t->m_name = m_name;
    t->m_stackable = m_stackable;
    // A new CComObject starts with a count of zero. This reference holds it through
    // QueryInterface; the Release after it leaves the caller's reference, or destroys the object
    // if the interface was not found.
    t->AddRef();
    hr = t->QueryInterface(riid, ppv);
    t->Release();
    return hr;
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }

 private:
  std::string m_name;
  bool m_stackable;
};
