// IDispatch served from a type library described in code (see <com/typelib.h>),
// and class information for connection-point clients.
#pragma once

#include <com/connpt.h>
#include <com/object.h>

#include <atomic>

// Implements IDispatch for the dual interface T from the description of
// *piid in the library *plibid (GUID_NULL: any library known to the process
// that describes the interface). Arguments are converted to the declared
// types; failures come back as DISP_E_* results.
template <class T, const IID* piid = &__uuidof(T), const GUID* plibid = &GUID_NULL, WORD wMajor = 1,
          WORD wMinor = 0>
class IDispatchImpl : public T {
 public:
  IDispatchImpl() = default;
  IDispatchImpl(const IDispatchImpl&) = delete;
  IDispatchImpl& operator=(const IDispatchImpl&) = delete;
  ~IDispatchImpl() {
    if (ITypeInfo* ti = m_pTypeInfo.load()) ti->Release();
  }

  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT itinfo, LCID, ITypeInfo** pptinfo) override {
    if (!pptinfo) return E_POINTER;
    *pptinfo = nullptr;
    if (itinfo != 0) return DISP_E_BADINDEX;
    ITypeInfo* ti = nullptr;
    HRESULT hr = GetDispTypeInfo(&ti);
    if (FAILED(hr)) return hr;
    ti->AddRef();
    *pptinfo = ti;
    return S_OK;
  }
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgdispid) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* ti = nullptr;
    HRESULT hr = GetDispTypeInfo(&ti);
    if (FAILED(hr)) return hr;
    return ti->GetIDsOfNames(rgszNames, cNames, rgdispid);
  }
  STDMETHOD(Invoke)(DISPID dispidMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pdispparams,
                    VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* ti = nullptr;
    HRESULT hr = GetDispTypeInfo(&ti);
    if (FAILED(hr)) return hr;
    return ti->Invoke(static_cast<T*>(this), dispidMember, wFlags, pdispparams, pvarResult, pexcepinfo, puArgErr);
  }

 protected:
  // The type information, looked up once per object.
  HRESULT GetDispTypeInfo(ITypeInfo** ppti) {
    ITypeInfo* ti = m_pTypeInfo.load(std::memory_order_acquire);
    if (!ti) {
      HRESULT hr = nv::com::GetInterfaceTypeInfo(*plibid, wMajor, wMinor, *piid, &ti);
      if (FAILED(hr)) return hr;
      ITypeInfo* expected = nullptr;
      if (!m_pTypeInfo.compare_exchange_strong(expected, ti)) {
        ti->Release();
        ti = expected;
      }
    }
    *ppti = ti;
    return S_OK;
  }

 private:
  std::atomic<ITypeInfo*> m_pTypeInfo{nullptr};
};

// Class information of a coclass of the library, and its default source interface.
template <const CLSID* pcoclsid, const IID* psrcid, const GUID* plibid = &GUID_NULL, WORD wMajor = 1,
          WORD wMinor = 0>
class IProvideClassInfo2Impl : public IProvideClassInfo2 {
 public:
  STDMETHOD(GetClassInfo)(ITypeInfo** pptinfo) override {
    if (!pptinfo) return E_POINTER;
    *pptinfo = nullptr;
    return nv::com::GetInterfaceTypeInfo(*plibid, wMajor, wMinor, *pcoclsid, pptinfo);
  }
  STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) override {
    if (!pGUID) return E_POINTER;
    if (dwGuidKind == GUIDKIND_DEFAULT_SOURCE_DISP_IID && psrcid) {
      *pGUID = *psrcid;
      return S_OK;
    }
    *pGUID = GUID_NULL;
    return E_FAIL;
  }
};
