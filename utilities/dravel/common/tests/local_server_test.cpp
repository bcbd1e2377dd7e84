// The local servers' module at the end of its idle time: it stops handing
// out class objects before it leaves its loop, so that a client arriving
// then starts another server instead of being served by one on its way out.
#include "LocalServer.h"

#include <win32.h>
#include <win/testsandbox.h>

#include <gtest/gtest.h>

NV_TEST_SANDBOX();

namespace {

// {5A0E7C31-2B1D-4C6E-9F10-3A55710D4E21}
const CLSID kProbeClsid = {0x5a0e7c31, 0x2b1d, 0x4c6e, {0x9f, 0x10, 0x3a, 0x55, 0x71, 0x0d, 0x4e, 0x21}};

class CIdleProbe : public CComObjectRootEx<CComSingleThreadModel>,
                   public CComCoClass<CIdleProbe, &kProbeClsid>,
                   public IPersist {
 public:
  DECLARE_NO_REGISTRY()
  BEGIN_COM_MAP(CIdleProbe)
  COM_INTERFACE_ENTRY(IPersist)
  END_COM_MAP()
  STDMETHOD(GetClassID)(CLSID* pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = kProbeClsid;
    return S_OK;
  }
};

BEGIN_OBJECT_MAP(ProbeMap)
OBJECT_ENTRY(kProbeClsid, CIdleProbe)
END_OBJECT_MAP()

HRESULT TakeClassObject(IClassFactory** cf) {
  return CoGetClassObject(kProbeClsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(cf));
}

// Pumps this thread's queue until the monitor's WM_QUIT comes (false when
// it has not come within the bound).
bool QuitComes(DWORD boundMs) {
  const ULONGLONG end = GetTickCount64() + boundMs;
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return true;
      DispatchMessage(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)), QS_ALLINPUT);
  }
}

TEST(LocalServerModule, AtTheEndOfItsIdleTimeItHandsOutNoClassObject) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    dravel::CLocalServerModule module;
    module.Init(ProbeMap, GetModuleHandle(nullptr));
    ASSERT_EQ(module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE), S_OK);
    // While it serves, a client gets its class object and makes an object.
    {
      CComPtr<IClassFactory> cf;
      ASSERT_EQ(TakeClassObject(&cf), S_OK);
      CComPtr<IPersist> object;
      ASSERT_EQ(cf->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&object.p)), S_OK);
      CLSID got{};
      EXPECT_EQ(object->GetClassID(&got), S_OK);
      EXPECT_EQ(got, kProbeClsid);
    }
    // Nobody left: after the idle time the monitor ends the loop, and from
    // then on the class is refused (the client's activation starts another
    // server) instead of handed out by a server about to end.
    MSG warm;
    PeekMessage(&warm, nullptr, 0, 0, PM_NOREMOVE);
    module.StartMonitor(50);
    ASSERT_TRUE(QuitComes(20000));
    CComPtr<IClassFactory> late;
    EXPECT_NE(TakeClassObject(&late), S_OK);
    EXPECT_EQ(late, nullptr);
    module.RevokeClassObjects();
    module.Term();
  }
  CoUninitialize();
}

}  // namespace
