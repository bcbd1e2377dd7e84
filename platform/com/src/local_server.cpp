// Local-server activation and class-object publication.
//
// Calls between processes are not served yet: a class that only a local
// server provides cannot be activated, and class objects registered for
// CLSCTX_LOCAL_SERVER are visible inside their own process only.
#include "activation.h"

namespace nv::com::detail {

HRESULT GetLocalServerClassObject(REFCLSID, const std::string&, REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CO_E_SERVER_EXEC_FAILURE;
}

HRESULT PublishClassObject(REFCLSID, IUnknown*, DWORD, DWORD) { return S_OK; }

void WithdrawClassObject(DWORD) {}

}  // namespace nv::com::detail
