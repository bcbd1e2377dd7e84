#include "ManagerConnection.h"

#include "DravelTypeInfo.h"

namespace dravel {

namespace {
// The manager's interfaces are marshalled by the automation marshaller from
// their description. Every process that connects to the manager carries that
// description itself, so that the marshaller never has to load the
// manager's program to find it.
nv::com::TypeLibRegistration g_managerLib(kDravelManagerLib);
}  // namespace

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
