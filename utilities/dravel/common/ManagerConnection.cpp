#include "ManagerConnection.h"

namespace dravel {

CManagerConnection::~CManagerConnection() {
  if (m_pManager) m_pManager->Release();
}

HRESULT CManagerConnection::Connect(_IDravelManagerEvents* pSink) {
  IDravelManager* manager = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DravelManager, nullptr, CLSCTX_SERVER, IID_IDravelManager,
                                reinterpret_cast<void**>(&manager));
  if (FAILED(hr)) return hr;
  if (m_pManager) Disconnect();
  m_pManager = manager;
  DWORD cookie = 0;
  if (FAILED(AtlAdvise(m_pManager, pSink, IID__IDravelManagerEvents, &cookie))) {
    m_pManager->Release();
    m_pManager = nullptr;
    cookie = 0;
  }
  m_dwCookie = cookie;
  return hr;
}

HRESULT CManagerConnection::Disconnect() {
  if (!m_pManager) return E_FAIL;
  HRESULT hr = AtlUnadvise(m_pManager, IID__IDravelManagerEvents, m_dwCookie);
  IDravelManager* manager = m_pManager;
  m_pManager = nullptr;
  m_dwCookie = 0;
  manager->Release();
  return hr;
}

HRESULT CManagerConnection::ResetAll() {
  if (!m_pManager) return E_FAIL;
  return m_pManager->ResetAll();
}

}  // namespace dravel
