/*
 * Keeps an array of advised event sinks, shows their number in a tray icon and passes a reset on
 * to each of them. Advise and Unadvise change the array and refresh the tray; ResetAll swaps the
 * icon, runs FireResetData and puts the icon back. Sinks of this process are called directly on
 * the calling thread, while a proxied sink gets a courier, a detached thread kept in a map under
 * the sink's cookie. Couriers and the firing thread share two counters and an idle event. A
 * running courier must be closed when it leaves the map, since its thread holds a reference and
 * would otherwise wait on.
 */
#include "DravelManager.h"

#include <win/userwait.h>

#include <algorithm>
#include <cstdio>
#include <thread>

DWORD CDravelManager::s_resetIconMs = 100;
DWORD CDravelManager::s_resetWaitMs = 250;

std::shared_ptr<CResetCourier> CResetCourier::Start(_IDravelManagerEvents* sink) {
  std::shared_ptr<CResetCourier> c(new CResetCourier(sink));
  // Without the event nobody could wait for this courier. Dropping c runs the destructor, which
  // gives the sink reference back.
  if (!c->m_hIdle) return nullptr;
  try {
    // The thread keeps its courier alive: one still inside a call when the
    // sink goes is freed by that thread once the call returns.
    std::thread([c] { c->Run(); }).detach();
  } catch (...) {
    // FireResetData takes null as the sign to call the sink itself.
    return nullptr;
  }
  return c;
}

CResetCourier::CResetCourier(_IDravelManagerEvents* sink) : m_sink(sink) {
  m_sink->AddRef();
  // Manual reset, so a wait does not use the signal up; signalled at first, as both counters start
  // at 0.
  m_hIdle = CreateEvent(nullptr, TRUE, TRUE, nullptr);
}

CResetCourier::~CResetCourier() {
  m_sink->Release();
  if (m_hIdle) CloseHandle(m_hIdle);
}

// With 3 requested and 3 delivered this returns true and leaves 4 against 3; a second request
// before the call returns gives false and leaves 5 against 3.
bool CResetCourier::Request() {
  bool answering;
  {
    std::lock_guard<std::mutex> g(m_mu);
    if (m_closed) return false;
    answering = m_requested == m_delivered;
    ++m_requested;
    // Done under the lock that Run holds when it sets the event, so the event cannot contradict
    // the counters.
    ResetEvent(m_hIdle);
  }
  m_cv.notify_one();
  return answering;
}

void CResetCourier::Close() {
  {
    std::lock_guard<std::mutex> g(m_mu);
    m_closed = true;
  }
  m_cv.notify_one();
}

void CResetCourier::Run() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::unique_lock<std::mutex> lk(m_mu);
  for (;;) {
    m_cv.wait(lk, [&] { return m_closed || m_requested != m_delivered; });
    // Closing wins over waiting requests: those whose call has not begun are dropped.
    if (m_closed) break;
    // Every reset asked for so far is made by this one call.
    const uint64_t upTo = m_requested;
    // The lock is free during the call, or Request and Close would hang along with a sink that
    // does not return.
    lk.unlock();
    m_sink->OnResetData();  // results are ignored
    lk.lock();
    // Takes upTo and not m_requested: if 5 were asked for at the start and 7 on return, 5 are
    // delivered and the loop makes one more call for 6 and 7.
    m_delivered = upTo;
    if (m_requested == m_delivered) SetEvent(m_hIdle);
  }
  lk.unlock();
  CoUninitialize();
}

void CManagerTrayIcon::OnCommand(UINT id) {
  if (id == ID_RESET_ALL && m_pOwner) m_pOwner->ResetAll();
}

void CManagerTrayIcon::OnDoubleClick() {
  // Posted, so the double-click handler returns first and the reset then takes the menu command's
  // path through OnCommand.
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
  // Sinks in other processes are called by their couriers, all at once; the
  // wait below is for the ones that have been answering, and only for a
  // while. Sinks of this process are called here. Sinks may come and go
  // during the calls (a sink's process may call back in); the slots are read
  // afresh for every call.
  std::vector<std::shared_ptr<CResetCourier>> waited;
  for (int i = 0; i < m_point.m_vec.GetSize(); ++i) {
    IUnknown* p = m_point.m_vec.GetAt(i);
    if (!p) continue;
    auto* sink = static_cast<_IDravelManagerEvents*>(p);
    if (nv::com::IsProxy(p)) {
      const DWORD cookie = m_point.m_vec.GetCookieAt(i);
      std::shared_ptr<CResetCourier>& c = m_point.m_couriers[cookie];
      if (!c) c = CResetCourier::Start(sink);
      if (c) {
        if (c->Request()) waited.push_back(c);
        continue;
      }
      // Removes the empty entry that operator[] made, since Unadvise and the destructor call Close
      // on what they find without a null test.
      m_point.m_couriers.erase(cookie);
    }
    // The sink may unadvise itself inside the call, which releases the array's reference.
    p->AddRef();
    sink->OnResetData();
    p->Release();
  }
  // One deadline covers all batches: with 250 ms in total, a first batch that takes 200 leaves 50
  // for the next.
  const ULONGLONG end = GetTickCount64() + s_resetWaitMs;
  for (size_t at = 0; at < waited.size();) {
    HANDLE events[MAXIMUM_WAIT_OBJECTS];
    DWORD n = 0;
    for (; at < waited.size() && n < MAXIMUM_WAIT_OBJECTS; ++at) events[n++] = waited[at]->IdleEvent();
    const ULONGLONG now = GetTickCount64();
    // Past the deadline this is 0, where the unsigned difference would wrap to a huge wait.
    const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
    // Calls into this process (a sink's program asking something back) are
    // served meanwhile.
    nv::WaitServing(n, events, nv::kWaitAll, left, 0);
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
    // CreateInstance returns the object with a count of zero; until QueryInterface takes the first
    // reference, delete is the way to free it.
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
  // Counts on the manager, because the point is a member of it: a client that holds the point
  // keeps the manager alive.
  m_point.AddRef();
  return S_OK;
}

CDravelManager::EventsPoint::~EventsPoint() {
  for (auto& [cookie, c] : m_couriers) c->Close();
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
  // The reference obtained here becomes the array's own; it is given back below when the array
  // refuses it, in Unadvise, or in the destructor.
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
  // Looked up before Remove, after which the cookie no longer leads to the sink.
  IUnknown* sink = m_vec.GetUnknown(dwCookie);
  if (!m_vec.Remove(dwCookie)) return CONNECT_E_NOCONNECTION;
  auto courier = m_couriers.find(dwCookie);
  if (courier != m_couriers.end()) {
    courier->second->Close();
    m_couriers.erase(courier);
  }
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
