#include "ManagerConnection.h"

#include <utility>

namespace dravel {

CManagerConnection::~CManagerConnection() {
  if (m_pManager) m_pManager->Release();
}

// A call to a manager in another process serves the calls that come in
// while it waits for the answer, and one of them may connect or disconnect
// this connection (a client leaving as a reset reaches it). Each call
// therefore works on a manager it holds itself, and the members change only
// between calls.

HRESULT CManagerConnection::Connect(_IDravelManagerEvents* pSink) {
  IDravelManager* manager = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DravelManager, nullptr, CLSCTX_SERVER, IID_IDravelManager,
                                reinterpret_cast<void**>(&manager));
  if (FAILED(hr)) return hr;
  if (m_pManager) Disconnect();
  DWORD cookie = 0;
  if (FAILED(AtlAdvise(manager, pSink, IID__IDravelManagerEvents, &cookie))) {
    manager->Release();
    return hr;
  }
  // Another connect served during the advise gives way to this one, whose
  // caller hears last.
  if (m_pManager) Disconnect();
  m_pManager = manager;
  m_dwCookie = cookie;
  return hr;
}

HRESULT CManagerConnection::Disconnect() {
  if (!m_pManager) return E_FAIL;
  IDravelManager* manager = std::exchange(m_pManager, nullptr);
  const DWORD cookie = std::exchange(m_dwCookie, 0);
  HRESULT hr = AtlUnadvise(manager, IID__IDravelManagerEvents, cookie);
  manager->Release();
  return hr;
}

HRESULT CManagerConnection::ResetAll() {
  if (!m_pManager) return E_FAIL;
  CComPtr<IDravelManager> manager(m_pManager);
  return manager->ResetAll();
}

}  // namespace dravel
