// DravelChain: the in-process server of the chain class, carrying the proxies
// and stubs of the transport interfaces.
#include "DravelChain.h"
#include "TransportMarshal.h"

#include <DravelTypeInfo.h>
#include <TransportCategory.h>

namespace {

NV_REGISTRY_SCRIPT(dravel::IDR_DRAVELCHAIN, dravel::kChainClassScript);
nv::com::TypeLibRegistration g_typeLib(dravel::kChainLib);

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_DravelChain, CDravelChain)
END_OBJECT_MAP()

CComModule _Module;

struct ModuleLifetime {
  ModuleLifetime() { _Module.Init(ObjectMap, nullptr, &LIBID_CHAINLib); }
  ~ModuleLifetime() { _Module.Term(); }
} g_moduleLifetime;

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (rclsid == CLSID_DravelChainPS) {
    UINT count = 0;
    const nv::com::InterfaceMarshaller* table = dravel::TransportMarshallers(&count);
    return nv::com::CreateProxyStubFactory(table, count, riid, ppv);
  }
  return _Module.DllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return _Module.DllCanUnloadNow(); }

STDAPI DllRegisterServer() {
  // The proxies and stubs first: the type library and class come after them.
  UINT count = 0;
  const nv::com::InterfaceMarshaller* table = dravel::TransportMarshallers(&count);
  HRESULT hr = nv::com::RegisterProxyStubs(CLSID_DravelChainPS, table, count, TRUE);
  if (FAILED(hr)) return hr;
  dravel::RegisterTransportCategory();  // its result does not decide the registration
  return _Module.RegisterServer(TRUE);
}

STDAPI DllUnregisterServer() {
  UINT count = 0;
  const nv::com::InterfaceMarshaller* table = dravel::TransportMarshallers(&count);
  nv::com::RegisterProxyStubs(CLSID_DravelChainPS, table, count, FALSE);
  return _Module.UnregisterServer(TRUE);
}
