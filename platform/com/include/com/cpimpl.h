// Connection points of a server object: the sink array, IConnectionPointImpl
// for each outgoing interface, IConnectionPointContainerImpl with its map,
// and the firing helpers.
#pragma once

#include <com/enumimpl.h>

#include <vector>

// The sinks of one connection point. A sink that leaves empties its slot;
// slots keep their positions, empty ones are skipped when firing and reused by
// later advises. Cookies are never reused, so a stale cookie cannot remove a
// sink that took the slot over.
class CComDynamicUnkArray {
 public:
  struct Slot {
    IUnknown* p;
    DWORD cookie;
  };

  int GetSize() const { return static_cast<int>(m_slots.size()); }
  IUnknown* GetAt(int i) const { return (i < 0 || i >= GetSize()) ? nullptr : m_slots[static_cast<size_t>(i)].p; }
  DWORD GetCookieAt(int i) const {
    return (i < 0 || i >= GetSize() || !m_slots[static_cast<size_t>(i)].p) ? 0 : m_slots[static_cast<size_t>(i)].cookie;
  }
  // Number of connected sinks (non-empty slots).
  int GetConnectionCount() const {
    int n = 0;
    for (const Slot& s : m_slots)
      if (s.p) ++n;
    return n;
  }
  // Stores the pointer (the caller's reference passes to the array); 0 when full.
  DWORD Add(IUnknown* pUnk) {
    if (!pUnk || m_nextCookie == 0) return 0;
    DWORD cookie = m_nextCookie++;
    for (Slot& s : m_slots) {
      if (!s.p) {
        s = {pUnk, cookie};
        return cookie;
      }
    }
    try {
      m_slots.push_back({pUnk, cookie});
    } catch (...) {
      return 0;
    }
    return cookie;
  }
  IUnknown* GetUnknown(DWORD dwCookie) const {
    if (!dwCookie) return nullptr;
    for (const Slot& s : m_slots)
      if (s.p && s.cookie == dwCookie) return s.p;
    return nullptr;
  }
  // Empties the slot; the caller releases the pointer it held.
  BOOL Remove(DWORD dwCookie) {
    if (!dwCookie) return FALSE;
    for (Slot& s : m_slots) {
      if (s.p && s.cookie == dwCookie) {
        s = {nullptr, 0};
        return TRUE;
      }
    }
    return FALSE;
  }

 private:
  std::vector<Slot> m_slots;
  DWORD m_nextCookie = 1;
};

namespace nv::com {
// Finds the connection point of an outgoing interface among an object's bases.
template <const IID* piid>
struct ConnectionPointLocator {
  IConnectionPoint* m_pCPInterface = nullptr;
};

struct _ATL_CONNMAP_ENTRY {
  const IID* piid;
  IConnectionPoint* (*get)(void* pThis);
};
}  // namespace nv::com

// The connection point of T for the outgoing interface *piid. T derives from
// it (once per outgoing interface) and from IConnectionPointContainerImpl<T>.
template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class IConnectionPointImpl : public nv::com::ConnectionPointLocator<piid> {
 public:
  IConnectionPointImpl() : m_cp(this) { this->m_pCPInterface = &m_cp; }
  IConnectionPointImpl(const IConnectionPointImpl&) = delete;
  IConnectionPointImpl& operator=(const IConnectionPointImpl&) = delete;
  ~IConnectionPointImpl() {
    // Sinks still advised when the object goes lose their connection.
    for (int i = 0; i < m_vec.GetSize(); ++i)
      if (IUnknown* p = m_vec.GetAt(i)) p->Release();
  }

  CDV m_vec;

  // Calls f(Sink*) for every connected sink in slot order, holding a reference
  // across each call. Sinks may advise or unadvise from inside the call.
  template <class Sink = IUnknown, class F>
  void ForEachSink(F&& f) {
    T* pT = static_cast<T*>(this);
    for (int i = 0;; ++i) {
      pT->Lock();
      if (i >= m_vec.GetSize()) {
        pT->Unlock();
        break;
      }
      IUnknown* p = m_vec.GetAt(i);
      if (p) p->AddRef();
      pT->Unlock();
      if (p) {
        f(static_cast<Sink*>(p));
        p->Release();
      }
    }
  }

  // Raises an event of a dispinterface on every sink by dispatch id; args are
  // in their natural order and stay the caller's. Results are ignored.
  void FireDispatch(DISPID dispid, VARIANT* args, UINT cArgs) {
    VARIANT local[8];
    VARIANT* reversed = cArgs <= 8 ? local : new (std::nothrow) VARIANT[cArgs];
    if (!reversed) return;
    for (UINT i = 0; i < cArgs; ++i) reversed[cArgs - 1 - i] = args[i];
    DISPPARAMS dp = {cArgs ? reversed : nullptr, nullptr, cArgs, 0};
    ForEachSink<IDispatch>([&](IDispatch* d) {
      d->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    });
    if (reversed != local) delete[] reversed;
  }

  int GetConnectionCount() {
    T* pT = static_cast<T*>(this);
    pT->Lock();
    int n = m_vec.GetConnectionCount();
    pT->Unlock();
    return n;
  }

 private:
  class ConnectionPoint : public IConnectionPoint {
   public:
    explicit ConnectionPoint(IConnectionPointImpl* outer) : m_outer(outer) {}
    T* Owner() { return static_cast<T*>(m_outer); }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
      }
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    // The connection point lives and dies with its object.
    STDMETHOD_(ULONG, AddRef)() override { return Owner()->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return Owner()->Release(); }

    STDMETHOD(GetConnectionInterface)(IID* pIID) override {
      if (!pIID) return E_POINTER;
      *pIID = *piid;
      return S_OK;
    }
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override {
      if (!ppCPC) return E_POINTER;
      return Owner()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(ppCPC));
    }
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override {
      if (!pdwCookie) return E_POINTER;
      *pdwCookie = 0;
      if (!pUnkSink) return E_POINTER;
      IUnknown* p = nullptr;
      if (FAILED(pUnkSink->QueryInterface(*piid, reinterpret_cast<void**>(&p))) || !p) return CONNECT_E_CANNOTCONNECT;
      T* pT = Owner();
      pT->Lock();
      DWORD cookie = m_outer->m_vec.Add(p);
      pT->Unlock();
      if (!cookie) {
        p->Release();
        return CONNECT_E_ADVISELIMIT;
      }
      *pdwCookie = cookie;
      return S_OK;
    }
    STDMETHOD(Unadvise)(DWORD dwCookie) override {
      T* pT = Owner();
      pT->Lock();
      IUnknown* p = m_outer->m_vec.GetUnknown(dwCookie);
      BOOL removed = m_outer->m_vec.Remove(dwCookie);
      pT->Unlock();
      if (!removed) return CONNECT_E_NOCONNECTION;
      if (p) p->Release();
      return S_OK;
    }
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override {
      if (!ppEnum) return E_POINTER;
      *ppEnum = nullptr;
      typedef CComObject<CComEnum<IEnumConnections, &IID_IEnumConnections, CONNECTDATA, _Copy<CONNECTDATA>>> EnumObj;
      EnumObj* e = nullptr;
      HRESULT hr = EnumObj::CreateInstance(&e);
      if (FAILED(hr)) return hr;
      T* pT = Owner();
      pT->Lock();
      int n = m_outer->m_vec.GetSize();
      CONNECTDATA* data = new (std::nothrow) CONNECTDATA[static_cast<size_t>(n > 0 ? n : 1)];
      int count = 0;
      if (data) {
        for (int i = 0; i < n; ++i) {
          IUnknown* p = m_outer->m_vec.GetAt(i);
          if (!p) continue;
          p->AddRef();
          data[count].pUnk = p;
          data[count].dwCookie = m_outer->m_vec.GetCookieAt(i);
          ++count;
        }
      }
      pT->Unlock();
      if (!data) {
        delete e;
        return E_OUTOFMEMORY;
      }
      e->Init(data, data + count, nullptr, AtlFlagTakeOwnership);
      return e->_InternalQueryInterface(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum));
    }

   private:
    IConnectionPointImpl* m_outer;
  };

  ConnectionPoint m_cp;
};

#define BEGIN_CONNECTION_POINT_MAP(x)                                                \
  typedef x _atl_conn_classtype;                                                     \
  static const ::nv::com::_ATL_CONNMAP_ENTRY* GetConnMap(int* pnEntries) {           \
    static const ::nv::com::_ATL_CONNMAP_ENTRY _entries[] = {
#define CONNECTION_POINT_ENTRY(iid)                                                                  \
  {&(iid), [](void* p) -> IConnectionPoint* {                                                        \
     return static_cast<::nv::com::ConnectionPointLocator<&(iid)>*>(static_cast<_atl_conn_classtype*>(p)) \
         ->m_pCPInterface;                                                                           \
   }},
#define END_CONNECTION_POINT_MAP()                                               \
      {nullptr, nullptr}};                                                       \
    if (pnEntries) *pnEntries = static_cast<int>(sizeof(_entries) / sizeof(_entries[0])) - 1; \
    return _entries;                                                             \
  }

template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    typedef CComObject<CComEnum<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*,
                                _CopyInterface<IConnectionPoint>>>
        EnumObj;
    int n = 0;
    const nv::com::_ATL_CONNMAP_ENTRY* map = T::GetConnMap(&n);
    EnumObj* e = nullptr;
    HRESULT hr = EnumObj::CreateInstance(&e);
    if (FAILED(hr)) return hr;
    IConnectionPoint** cps = new (std::nothrow) IConnectionPoint*[static_cast<size_t>(n > 0 ? n : 1)];
    if (!cps) {
      delete e;
      return E_OUTOFMEMORY;
    }
    for (int i = 0; i < n; ++i) {
      cps[i] = map[i].get(static_cast<T*>(this));
      cps[i]->AddRef();
    }
    e->Init(cps, cps + n, nullptr, AtlFlagTakeOwnership);
    return e->_InternalQueryInterface(IID_IEnumConnectionPoints, reinterpret_cast<void**>(ppEnum));
  }
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    for (const nv::com::_ATL_CONNMAP_ENTRY* e = T::GetConnMap(nullptr); e->piid; ++e) {
      if (*e->piid == riid) {
        IConnectionPoint* p = e->get(static_cast<T*>(this));
        p->AddRef();
        *ppCP = p;
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }
};

// Advise and unadvise through an object's connection point container.
inline HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw) {
  if (!pUnkCP || !pdw) return E_INVALIDARG;
  CComPtr<IConnectionPointContainer> cpc;
  HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (FAILED(hr)) return hr;
  CComPtr<IConnectionPoint> cp;
  hr = cpc->FindConnectionPoint(iid, &cp);
  if (FAILED(hr)) return hr;
  return cp->Advise(pUnk, pdw);
}

inline HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw) {
  if (!pUnkCP) return E_INVALIDARG;
  CComPtr<IConnectionPointContainer> cpc;
  HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (FAILED(hr)) return hr;
  CComPtr<IConnectionPoint> cp;
  hr = cpc->FindConnectionPoint(iid, &cp);
  if (FAILED(hr)) return hr;
  return cp->Unadvise(dw);
}
