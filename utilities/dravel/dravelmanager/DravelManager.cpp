#include "DravelManager.h"

#include <cstdio>

DWORD CDravelManager::s_resetIconMs = 100;

void CManagerTrayIcon::OnCommand(UINT id) {
  if (id == ID_RESET_ALL && m_pOwner) m_pOwner->ResetAll();
}

void CManagerTrayIcon::OnDoubleClick() {
  if (m_hWnd) PostMessage(m_hWnd, WM_COMMAND, ID_RESET_ALL, 0);
}

HRESULT CDravelManager::FinalConstruct() {
  // Built shown; the first update hides it again while nobody is connected.
  m_tray = std::make_unique<CManagerTrayIcon>(this);
  UpdateTrayTip();
  return S_OK;
}

void CDravelManager::FinalRelease() { m_tray.reset(); }

void CDravelManager::UpdateTrayTip() {
  if (!m_tray) return;
  int n = ConnectedSinks();
  if (n > 0) {
    m_tray->Show(true);
    char tip[64];
    std::snprintf(tip, sizeof tip, "%d Dravels Running", n);
    m_tray->SetTip(tip);
  } else {
    m_tray->Show(false);
  }
}

void CDravelManager::FireResetData() {
  // Sinks may come and go during the calls (a sink's process may call back
  // in); the slots are read afresh for every call.
  for (int i = 0; i < m_point.m_vec.GetSize(); ++i) {
    IUnknown* p = m_point.m_vec.GetAt(i);
    if (!p) continue;
    p->AddRef();
    static_cast<_IDravelManagerEvents*>(p)->OnResetData();
    p->Release();
  }
}

STDMETHODIMP CDravelManager::ResetAll() {
  if (m_tray) m_tray->SetIcon(IDI_MANAGER_RESET);
  FireResetData();
  Sleep(s_resetIconMs);
  if (m_tray) m_tray->SetIcon(IDI_MANAGER);
  return S_OK;
}

STDMETHODIMP CDravelManager::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  typedef CComObject<CComEnum<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*,
                              _CopyInterface<IConnectionPoint>>>
      EnumObj;
  EnumObj* e = nullptr;
  HRESULT hr = EnumObj::CreateInstance(&e);
  if (FAILED(hr)) return hr;
  IConnectionPoint* cp = &m_point;
  hr = e->Init(&cp, &cp + 1, nullptr, AtlFlagCopy);
  if (FAILED(hr)) {
    delete e;
    return hr;
  }
  return e->QueryInterface(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum));
}

STDMETHODIMP CDravelManager::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  if (riid != IID__IDravelManagerEvents) return CONNECT_E_NOCONNECTION;
  *ppCP = &m_point;
  m_point.AddRef();
  return S_OK;
}

CDravelManager::EventsPoint::~EventsPoint() {
  for (int i = 0; i < m_vec.GetSize(); ++i)
    if (IUnknown* p = m_vec.GetAt(i)) p->Release();
}

STDMETHODIMP CDravelManager::EventsPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CDravelManager::EventsPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = IID__IDravelManagerEvents;
  return S_OK;
}

STDMETHODIMP CDravelManager::EventsPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  return m_owner->GetUnknown()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(ppCPC));
}

STDMETHODIMP CDravelManager::EventsPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  if (!pUnkSink) return E_POINTER;
  IUnknown* sink = nullptr;
  if (FAILED(pUnkSink->QueryInterface(IID__IDravelManagerEvents, reinterpret_cast<void**>(&sink))) || !sink)
    return CONNECT_E_CANNOTCONNECT;
  DWORD cookie = m_vec.Add(sink);
  if (!cookie) {
    sink->Release();
    return CONNECT_E_ADVISELIMIT;
  }
  *pdwCookie = cookie;
  m_owner->UpdateTrayTip();
  return S_OK;
}

STDMETHODIMP CDravelManager::EventsPoint::Unadvise(DWORD dwCookie) {
  IUnknown* sink = m_vec.GetUnknown(dwCookie);
  if (!m_vec.Remove(dwCookie)) return CONNECT_E_NOCONNECTION;
  if (sink) sink->Release();
  m_owner->UpdateTrayTip();
  return S_OK;
}

STDMETHODIMP CDravelManager::EventsPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  typedef CComObject<CComEnum<IEnumConnections, &IID_IEnumConnections, CONNECTDATA, _Copy<CONNECTDATA>>> EnumObj;
  EnumObj* e = nullptr;
  HRESULT hr = EnumObj::CreateInstance(&e);
  if (FAILED(hr)) return hr;
  std::vector<CONNECTDATA> data;
  for (int i = 0; i < m_vec.GetSize(); ++i)
    if (IUnknown* p = m_vec.GetAt(i)) data.push_back({p, m_vec.GetCookieAt(i)});
  hr = e->Init(data.data(), data.data() + data.size(), nullptr, AtlFlagCopy);
  if (FAILED(hr)) {
    delete e;
    return hr;
  }
  return e->QueryInterface(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum));
}
