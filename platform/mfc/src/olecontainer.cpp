// The container side: sites of hosted controls, CWnd's calls by dispatch id,
// event routing to sink maps, and the application-wide OLE switches.
#include <mfc/olecontainer.h>
#include <mfc/olemodule.h>

#include "resources.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <string>

namespace {

bool g_containerEnabled = false;

// Containers by window handle, one map for each thread. A lookup from another thread than the one
// that made the container finds nothing.
std::map<HWND, COleControlContainer*>& Containers() {
  static thread_local std::map<HWND, COleControlContainer*> m;
  return m;
}

// Makes a BSTR from UTF-8 text; null text gives an empty string. The result is null when the
// allocation fails, and otherwise belongs to the caller, usually by way of a VARIANT that
// VariantClear frees.
BSTR NewBstr(LPCSTR s) {
  std::u16string w = nv::com::Utf8ToUtf16(s ? s : "");
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// One argument of an InvokeHelper or SetProperty call, as its VTS_ byte says.
HRESULT ArgFromList(VARTYPE vt, va_list& args, VARIANT* out) {
  // The out variant is initialised before anything can fail, so the caller may clear it even after
  // an error. The list is taken by reference because each va_arg must move the caller's position
  // on to the next argument.
  VariantInit(out);
  switch (vt) {
    // Variadic calls promote short, BYTE and BOOL-sized values to int and float to double, so they
    // are read as the promoted type and then narrowed.
    case VT_I2: out->vt = VT_I2; out->iVal = static_cast<SHORT>(va_arg(args, int)); return S_OK;
    // int and long both arrive in a full slot; the low half is the value.
    case VT_I4: out->vt = VT_I4; out->lVal = static_cast<LONG>(va_arg(args, long)); return S_OK;
    case VT_UI1: out->vt = VT_UI1; out->bVal = static_cast<BYTE>(va_arg(args, int)); return S_OK;
    // Any non-zero BOOL becomes VARIANT_TRUE, which is -1 and not 1.
    case VT_BOOL: out->vt = VT_BOOL; out->boolVal = va_arg(args, int) ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
    case VT_R4: out->vt = VT_R4; out->fltVal = static_cast<FLOAT>(va_arg(args, double)); return S_OK;
    case VT_R8: out->vt = VT_R8; out->dblVal = va_arg(args, double); return S_OK;
    case VT_BSTR:
      out->vt = VT_BSTR;
      out->bstrVal = NewBstr(va_arg(args, LPCSTR));
      return out->bstrVal ? S_OK : E_OUTOFMEMORY;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* p = va_arg(args, IUnknown*);
      // The variant holds a reference of its own, which InvokeHelperV gives back through
      // VariantClear after the call. The caller's reference is left as it was.
      if (p) p->AddRef();
      out->vt = vt;
      out->punkVal = p;
      return S_OK;
    }
    case VT_VARIANT: {
      // The caller's VARIANT travels by reference: nothing is copied.
      out->vt = VT_VARIANT | VT_BYREF;
      out->pvarVal = const_cast<VARIANT*>(va_arg(args, const VARIANT*));
      return S_OK;
    }
    default: return DISP_E_BADVARTYPE;
  }
}

// Converts the call's result to the type the caller asked for and writes it to pvRet, whose real
// type must match vtRet: a CString for VT_BSTR, a BOOL for VT_BOOL, an interface pointer for
// VT_DISPATCH. Nothing is written when pvRet is null or vtRet is VT_EMPTY.
void StoreResult(VARTYPE vtRet, VARIANT& r, void* pvRet) {
  if (!pvRet || vtRet == VT_EMPTY) return;
  if (vtRet == VT_VARIANT) {
    *static_cast<VARIANT*>(pvRet) = r;
    // The bits were moved into the caller's VARIANT, which now owns any string or interface in
    // them. Emptying r keeps the VariantClear in InvokeHelperV from freeing them a second time.
    r.vt = VT_EMPTY;
    return;
  }
  VARIANT c;
  VariantInit(&c);
  // The control may answer in another type than the one asked for. A long 7 asked for as VT_I2
  // arrives as the short 7, while 70000 does not fit and ends in the exception below.
  HRESULT hr = VariantChangeType(&c, &r, 0, vtRet);
  if (FAILED(hr)) AfxThrowOleException(hr);
  switch (vtRet) {
    case VT_I2: *static_cast<short*>(pvRet) = c.iVal; break;
    case VT_I4: *static_cast<long*>(pvRet) = c.lVal; break;
    case VT_UI1: *static_cast<BYTE*>(pvRet) = c.bVal; break;
    case VT_BOOL: *static_cast<BOOL*>(pvRet) = c.boolVal ? TRUE : FALSE; break;
    case VT_R4: *static_cast<float*>(pvRet) = c.fltVal; break;
    case VT_R8: *static_cast<double*>(pvRet) = c.dblVal; break;
    // The text is copied into the CString as UTF-8; the BSTR stays with c and is freed by the
    // VariantClear at the end.
    case VT_BSTR: *static_cast<CString*>(pvRet) = CString(nv::com::ToUtf8(c.bstrVal).c_str()); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      *static_cast<IUnknown**>(pvRet) = c.punkVal;
      // The reference has moved to the caller, who must release it; an emptied c makes the
      // VariantClear below leave it alone.
      c.vt = VT_EMPTY;
      break;
    default: break;
  }
  VariantClear(&c);
}

}  // namespace

// ------------------------------------------------------------ application support

BOOL AFXAPI AfxOleInit() {
  // OLE as a whole, not only COM: windows of the program register as drop
  // targets and use the OLE clipboard.
  HRESULT hr = OleInitialize(nullptr);
  // S_FALSE, which says that OLE was already initialised on this thread, counts as success too.
  return SUCCEEDED(hr) ? TRUE : FALSE;
}
void AFXAPI AfxEnableControlContainer() { g_containerEnabled = true; }
BOOL AFXAPI AfxOleControlContainerEnabled() { return g_containerEnabled ? TRUE : FALSE; }
// The program may end when the module has neither live objects nor locks left.
BOOL AFXAPI AfxOleCanExitApp() {
  AFX_MODULE_STATE* s = AfxGetModuleState();
  return s->m_nObjectCount.load() == 0 && s->m_nLockCount.load() == 0;
}
COleMessageFilter* AFXAPI AfxOleGetMessageFilter() {
  static COleMessageFilter filter;
  return &filter;
}

// ------------------------------------------------------------ event sink maps

BOOL nv::mfc::ole::DispatchEventSinkMap(CCmdTarget* pTarget, const AFX_EVENTSINKMAP_ENTRY* entries, UINT nID,
                                        AFX_EVENT* pEvent) {
  // Other kinds of AFX_EVENT are left to the caller; this table holds handlers of fired events.
  if (!entries || pEvent->m_eventKind != AFX_EVENT::event) return FALSE;
  // The table ends at the entry with a null pfn. Id ranges include both ends, so an entry for 100
  // to 105 matches 100 and 105. A handler that returns FALSE does not end the search, and a later
  // matching entry gets its turn.
  for (const AFX_EVENTSINKMAP_ENTRY* e = entries; e->pfn; ++e)
    if (nID >= e->nCtlIDFirst && nID <= e->nCtlIDLast && e->dispid == pEvent->m_dispid && e->pfn(pTarget, nID, pEvent))
      return TRUE;
  return FALSE;
}

// ------------------------------------------------------------ the site's COM side

class COleControlSite::XSite final : public IOleClientSite,
                                     public IOleInPlaceSiteWindowless,
                                     public IOleControlSite,
                                     public IDispatch {
 public:
  explicit XSite(COleControlSite* p) : m_p(p) {}
  // The site this object speaks for, not owned. The control may keep references to the XSite after
  // the site is gone, so DestroyControl sets this to null and the methods that use it test it
  // first.
  COleControlSite* m_p;
  // Starts at 1 for the reference the site itself holds; DestroyControl releases that one.
  std::atomic<ULONG> m_ref{1};

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // Each interface is reached through its own base subobject, so the cast must name the base
    // whose table the caller will use. IUnknown is always answered with the IOleClientSite base,
    // since COM compares that pointer to tell objects apart.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite || riid == IID_IOleInPlaceSiteEx ||
             riid == IID_IOleInPlaceSiteWindowless)
      *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IOleControlSite) *ppv = static_cast<IOleControlSite*>(this);
    else if (riid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_ref; }
  STDMETHOD_(ULONG, Release)() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    ULONG n = --m_ref;
    if (n == 0) delete this;
    return n;
  }

  // IOleClientSite
  STDMETHOD(SaveObject)() override { return S_OK; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  // No IOleContainer is offered, so a control cannot list its neighbours through the site.
  STDMETHOD(GetContainer)(IOleContainer** pp) override {
    if (pp) *pp = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD(ShowObject)() override { return S_OK; }
  STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
  STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceSite(Ex, Windowless)
  STDMETHOD(GetWindow)(HWND* phwnd) override {
    if (!phwnd) return E_POINTER;
    *phwnd = m_p && m_p->m_pCtrlCont ? m_p->m_pCtrlCont->m_pWnd->m_hWnd : nullptr;
    // The control takes this window as its parent. A site that has been detached has none to give
    // and fails.
    return *phwnd ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  // S_FALSE refuses activation once the site is detached.
  STDMETHOD(CanInPlaceActivate)() override { return m_p ? S_OK : S_FALSE; }
  STDMETHOD(OnInPlaceActivate)() override { return S_OK; }
  STDMETHOD(OnUIActivate)() override { return S_OK; }
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                              LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO) override {
    if (ppFrame) *ppFrame = nullptr;
    if (ppDoc) *ppDoc = nullptr;
    // Position and clip are the same rectangle, so the control is not clipped beyond its own
    // bounds. Both stay untouched when the site is detached.
    if (m_p) {
      if (lprcPosRect) *lprcPosRect = m_p->m_rect;
      if (lprcClipRect) *lprcClipRect = m_p->m_rect;
    }
    return S_OK;
  }
  STDMETHOD(Scroll)(SIZE) override { return E_NOTIMPL; }
  STDMETHOD(OnUIDeactivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnInPlaceDeactivate)() override { return S_OK; }
  STDMETHOD(DiscardUndoState)() override { return S_OK; }
  STDMETHOD(DeactivateAndUndo)() override { return S_OK; }
  STDMETHOD(OnPosRectChange)(LPCRECT) override { return S_OK; }
  STDMETHOD(OnInPlaceActivateEx)(BOOL* pfNoRedraw, DWORD dwFlags) override {
    if (pfNoRedraw) *pfNoRedraw = FALSE;
    // Records which way the control chose to activate; a windowless one has no window of its own
    // and draws in the container's.
    if (m_p) m_p->m_bWindowless = (dwFlags & ACTIVATE_WINDOWLESS) ? TRUE : FALSE;
    return S_OK;
  }
  STDMETHOD(OnInPlaceDeactivateEx)(BOOL) override { return S_OK; }
  STDMETHOD(RequestUIActivate)() override { return S_OK; }
  STDMETHOD(CanWindowlessActivate)() override { return S_OK; }
  STDMETHOD(GetCapture)() override { return S_FALSE; }
  STDMETHOD(SetCapture)(BOOL) override { return S_OK; }
  STDMETHOD(GetFocus)() override { return S_FALSE; }
  STDMETHOD(SetFocus)(BOOL) override { return S_OK; }
  // Hands out a DC of the whole container window, not clipped or shifted to the control's
  // rectangle. It has to come back through ReleaseDC below, which uses the same window.
  STDMETHOD(GetDC)(LPCRECT, DWORD, HDC* phDC) override {
    if (!phDC || !m_p || !m_p->m_pCtrlCont) return E_FAIL;
    *phDC = ::GetDC(m_p->m_pCtrlCont->m_pWnd->m_hWnd);
    return *phDC ? S_OK : E_FAIL;
  }
  STDMETHOD(ReleaseDC)(HDC hDC) override {
    if (!m_p || !m_p->m_pCtrlCont) return E_FAIL;
    ::ReleaseDC(m_p->m_pCtrlCont->m_pWnd->m_hWnd, hDC);
    return S_OK;
  }
  STDMETHOD(InvalidateRect)(LPCRECT pRect, BOOL fErase) override {
    if (!m_p || !m_p->m_pCtrlCont) return E_FAIL;
    ::InvalidateRect(m_p->m_pCtrlCont->m_pWnd->m_hWnd, pRect ? pRect : &m_p->m_rect, fErase);
    return S_OK;
  }
  // The region is not looked at: the control's whole rectangle is invalidated, which may repaint
  // more than was asked for.
  STDMETHOD(InvalidateRgn)(HRGN, BOOL fErase) override { return InvalidateRect(nullptr, fErase); }
  STDMETHOD(ScrollRect)(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
  STDMETHOD(AdjustRect)(LPRECT) override { return S_OK; }
  STDMETHOD(OnDefWindowMessage)(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }

  // IOleControlSite
  STDMETHOD(OnControlInfoChanged)() override { return S_OK; }
  STDMETHOD(LockInPlaceActive)(BOOL) override { return S_OK; }
  STDMETHOD(GetExtendedControl)(IDispatch** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(TransformCoords)(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(MSG*, DWORD) override { return S_FALSE; }
  STDMETHOD(OnFocus)(BOOL) override { return S_OK; }
  STDMETHOD(ShowPropertyFrame)() override { return E_NOTIMPL; }

  // IDispatch: the ambient properties
  STDMETHOD(GetTypeInfoCount)(UINT* p) override {
    if (p) *p = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  // Names are not resolved; controls ask for ambient properties by their fixed ids.
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
    // Ambient properties can be read but not set. An id not listed below gives the same error, on
    // which a control falls back to its own default.
    if (!(wFlags & DISPATCH_PROPERTYGET) || !r || !m_p) return DISP_E_MEMBERNOTFOUND;
    VariantInit(r);
    switch (id) {
      // True tells the control that it runs in a live program and not in a design surface.
      case DISPID_AMBIENT_USERMODE: r->vt = VT_BOOL; r->boolVal = VARIANT_TRUE; return S_OK;
      case DISPID_AMBIENT_UIDEAD: r->vt = VT_BOOL; r->boolVal = VARIANT_FALSE; return S_OK;
      // The control receives the BSTR and has to free it.
      case DISPID_AMBIENT_DISPLAYNAME: r->vt = VT_BSTR; r->bstrVal = NewBstr(m_p->m_strDisplayName); return S_OK;
      case DISPID_AMBIENT_BACKCOLOR: r->vt = VT_I4; r->lVal = static_cast<LONG>(m_p->m_clrBack); return S_OK;
      case DISPID_AMBIENT_FORECOLOR: r->vt = VT_I4; r->lVal = static_cast<LONG>(m_p->m_clrFore); return S_OK;
      case DISPID_AMBIENT_LOCALEID: r->vt = VT_I4; r->lVal = LOCALE_USER_DEFAULT; return S_OK;
      // False tells the control that this container does not reflect messages, so the control has
      // to do that itself if it needs it.
      case DISPID_AMBIENT_MESSAGEREFLECT: r->vt = VT_BOOL; r->boolVal = VARIANT_FALSE; return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
};

// The event sink advised on the control's default source.
class COleControlSite::XSink final : public IDispatch {
 public:
  XSink(COleControlSite* p, const IID& iid) : m_p(p), m_iid(iid) {}
  // Not owned. DestroyControl sets it to null, and events that arrive later are dropped.
  COleControlSite* m_p;
  IID m_iid;
  std::atomic<ULONG> m_ref{1};

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The event interface's own id is answered as well, because connection points commonly query
    // the sink for it during Advise. As a dispinterface it is called through plain IDispatch.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_ref; }
  STDMETHOD_(ULONG, Release)() override {
    ULONG n = --m_ref;
    if (n == 0) delete this;
    return n;
  }
  STDMETHOD(GetTypeInfoCount)(UINT* p) override {
    if (p) *p = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* pParams, VARIANT*, EXCEPINFO* pExcep,
                    UINT* puArgErr) override {
    // The site may have gone while the control still held the sink.
    if (!m_p) return S_OK;
    return m_p->OnEvent(id, pParams, pExcep, puArgErr);
  }
};

// ------------------------------------------------------------ sites

COleControlSite::COleControlSite(COleControlContainer* pCtrlCont) : m_pCtrlCont(pCtrlCont) {}

COleControlSite::~COleControlSite() { DestroyControl(); }

HRESULT COleControlSite::CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle,
                                       const RECT& rect, UINT nID) {
  // A site hosts one control at a time; DestroyControl has to run before it can take another.
  if (m_pObject) return E_UNEXPECTED;
  IUnknown* pUnk = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&pUnk));
  if (FAILED(hr)) return hr;
  hr = AttachControl(pWndCtrl, pUnk, lpszWindowName, dwStyle, rect, nID);
  // AttachControl has taken a reference of its own on success. After a failure this drops the last
  // one held here.
  pUnk->Release();
  return hr;
}

// Hosts an existing object: takes a reference, gives it the client site, initialises it, connects
// the event sink and then activates it in place. The CWnd is bound at the very end, so a failed
// activation leaves pWndCtrl untouched.
HRESULT COleControlSite::AttachControl(CWnd* pWndCtrl, IUnknown* pObject, LPCSTR lpszWindowName, DWORD dwStyle,
                                       const RECT& rect, UINT nID) {
  if (m_pObject || !pObject) return E_UNEXPECTED;
  m_nID = nID;
  m_rect = rect;
  m_strDisplayName = lpszWindowName ? lpszWindowName : "";
  HRESULT hr = S_OK;
  m_pObject = pObject;
  m_pObject->AddRef();
  m_pXSite = new XSite(this);
  m_pObject->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_pOleObject));
  m_pObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_pDispatch));
  // The client site comes before InitNew, so that the control can already read the ambient
  // properties while it sets its defaults.
  if (m_pOleObject) m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(m_pXSite));
  IPersistStreamInit* ps = nullptr;
  if (SUCCEEDED(m_pObject->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&ps)))) {
    ps->InitNew();
    ps->Release();
  }

  // The default source, from the control's class information.
  IProvideClassInfo2* pci = nullptr;
  if (SUCCEEDED(m_pObject->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&pci)))) {
    pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &m_iidEvents);
    pci->Release();
  }
  // Without a default event interface the control is hosted all the same, but fires no events into
  // the sink.
  if (m_iidEvents != IID_NULL) {
    IConnectionPointContainer* cpc = nullptr;
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
      if (SUCCEEDED(cpc->FindConnectionPoint(m_iidEvents, &m_pEventCP))) {
        m_pXSink = new XSink(this, m_iidEvents);
        // When Advise fails the connection point is dropped at once, so that DestroyControl does
        // not unadvise a cookie that was never given. The sink stays until DestroyControl releases
        // it.
        if (FAILED(m_pEventCP->Advise(static_cast<IDispatch*>(m_pXSink), &m_dwEventCookie))) {
          m_pEventCP->Release();
          m_pEventCP = nullptr;
        }
      }
      cpc->Release();
    }
  }

  // An object without IOleObject is not activated. It is still attached and can be called through
  // IDispatch, with m_hWnd left null.
  if (m_pOleObject) {
    HWND parent = m_pCtrlCont->m_pWnd->m_hWnd;
    RECT rc = rect;
    // The sink is already connected here, so events fired during activation reach the container
    // too.
    hr = m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pXSite), 0, parent,
                              &rc);
    if (FAILED(hr)) {
      // Undoes all the steps above, which leaves the site empty and ready for another attempt.
      DestroyControl();
      return hr;
    }
    IOleInPlaceObject* ipo = nullptr;
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ipo)))) {
      HWND h = nullptr;
      if (SUCCEEDED(ipo->GetWindow(&h))) m_hWnd = h;
      ipo->Release();
    }
    // The control made its window itself, so the dialog id is set afterwards, which lets id
    // lookups on the parent find it. It is also hidden here when the caller did not ask for
    // WS_VISIBLE.
    if (m_hWnd) {
      ::SetWindowLongPtr(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID));
      if (!(dwStyle & WS_VISIBLE)) ::ShowWindow(m_hWnd, SW_HIDE);
    }
  }
  m_pWndCtrl = pWndCtrl;
  if (pWndCtrl) pWndCtrl->m_pCtrlSite = this;
  return S_OK;
}

void COleControlSite::BindWnd(CWnd* pWnd) {
  // One CWnd at a time stands for the control. The earlier one loses its back pointer, so its
  // property calls throw from then on and no longer reach this site.
  if (m_pWndCtrl && m_pWndCtrl != pWnd) m_pWndCtrl->m_pCtrlSite = nullptr;
  m_pWndCtrl = pWnd;
  if (pWnd) pWnd->m_pCtrlSite = this;
}

// Takes the control down in the reverse direction of AttachControl. Each pointer is tested and
// then set to null, so it can run on a half-attached site and run again from the destructor.
void COleControlSite::DestroyControl() {
  if (m_pWndCtrl) {
    m_pWndCtrl->m_pCtrlSite = nullptr;
    m_pWndCtrl = nullptr;
  }
  if (m_pEventCP) {
    // Unadvise comes before the sink is cut off, so the control can let go of its reference while
    // the sink is whole.
    m_pEventCP->Unadvise(m_dwEventCookie);
    m_pEventCP->Release();
    m_pEventCP = nullptr;
  }
  if (m_pXSink) {
    // The control may still hold the sink after this release; the null pointer turns its later
    // calls into no-ops.
    m_pXSink->m_p = nullptr;
    m_pXSink->Release();
    m_pXSink = nullptr;
  }
  if (m_pOleObject) {
    // Close runs while m_pXSite still points here, because the control may call its client site
    // while it shuts down.
    m_pOleObject->Close(OLECLOSE_NOSAVE);
    m_pOleObject->SetClientSite(nullptr);
    m_pOleObject->Release();
    m_pOleObject = nullptr;
  }
  if (m_pDispatch) {
    m_pDispatch->Release();
    m_pDispatch = nullptr;
  }
  if (m_pObject) {
    m_pObject->Release();
    m_pObject = nullptr;
  }
  if (m_pXSite) {
    // Last, once the control's own pointers are released. If the control lives on through other
    // references, its calls reach an XSite with no site behind it.
    m_pXSite->m_p = nullptr;
    m_pXSite->Release();
    m_pXSite = nullptr;
  }
  m_hWnd = nullptr;
}

// Wraps the fired event in an AFX_EVENT and routes it as a CN_EVENT command under the control's
// id. The structure lives on this stack frame, so handlers must not keep its address. The control
// gets S_OK whether or not a handler was found.
HRESULT COleControlSite::OnEvent(DISPID dispid, DISPPARAMS* pParams, EXCEPINFO* pExcep, UINT* puArgErr) {
  if (!m_pCtrlCont || !m_pCtrlCont->m_pWnd) return S_OK;
  AFX_EVENT e{AFX_EVENT::event, dispid, pParams, pExcep, puArgErr, FALSE, S_OK};
  // The handler may pump messages, and the dialog may go meanwhile: the
  // container window is looked up again through its handle afterwards only.
  m_pCtrlCont->m_pWnd->OnCmdMsg(m_nID, CN_EVENT, &e, nullptr);
  return S_OK;
}

// Each byte of pbParamInfo is the VARTYPE of one argument in argList, so the string's length is
// the argument count. A failure in building the arguments, in the call or in converting the result
// is thrown as an OLE exception, after the variants made here are cleared.
void COleControlSite::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                                    va_list argList) {
  if (!m_pDispatch) AfxThrowOleException(E_NOINTERFACE);
  const char* vts = reinterpret_cast<const char*>(pbParamInfo ? pbParamInfo : reinterpret_cast<const BYTE*>(""));
  UINT n = static_cast<UINT>(std::strlen(vts));
  VARIANT local[8];
  std::vector<VARIANT> heap;
  VARIANT* argv = local;
  // Up to eight arguments use the stack array; more go to the heap.
  if (n > 8) {
    heap.resize(n);
    argv = heap.data();
  }
  va_list args;
  // Works on a copy, since the caller still owns argList and ends it with its own va_end.
  va_copy(args, argList);
  HRESULT hr = S_OK;
  UINT made = 0;
  // IDispatch expects arguments last first. With n = 3 the first goes to argv[2], the second to
  // argv[1] and the third to argv[0]. After a failure the bad argument is counted in made as well;
  // its slot is initialised, so it can be cleared.
  for (; made < n && SUCCEEDED(hr); ++made)
    hr = ArgFromList(static_cast<VARTYPE>(static_cast<unsigned char>(vts[made])), args, &argv[n - 1 - made]);
  va_end(args);
  VARIANT result;
  VariantInit(&result);
  if (SUCCEEDED(hr)) {
    // A property put must name its new value with DISPID_PROPERTYPUT; other calls pass no named
    // arguments.
    DISPID put = DISPID_PROPERTYPUT;
    bool isPut = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS dp = {n ? argv : nullptr, isPut ? &put : nullptr, n, isPut ? 1u : 0u};
    UINT argErr = 0;
    hr = m_pDispatch->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &dp,
                             vtRet != VT_EMPTY ? &result : nullptr, nullptr, &argErr);
  }
  // Clears just the slots that were filled, as the rest of the stack array was never initialised.
  // By-reference variants are passed over because they belong to the caller.
  for (UINT i = 0; i < made; ++i) {
    VARIANT& v = argv[n - 1 - i];
    if (v.vt != (VT_VARIANT | VT_BYREF)) VariantClear(&v);
  }
  if (FAILED(hr)) {
    VariantClear(&result);
    AfxThrowOleException(hr);
  }
  try {
    StoreResult(vtRet, result, pvRet);
  } catch (...) {
    VariantClear(&result);
    throw;
  }
  VariantClear(&result);
}

// ------------------------------------------------------------ containers

COleControlContainer::COleControlContainer(CWnd* pWnd) : m_pWnd(pWnd) {}

COleControlContainer::~COleControlContainer() {
  std::vector<COleControlSite*> sites;
  // The list is emptied first, so anything that asks this container for a site while the controls
  // close finds none and cannot disturb the loop.
  sites.swap(m_sites);
  for (COleControlSite* s : sites) delete s;
}

COleControlSite* COleControlContainer::FindItem(UINT nID) const {
  for (COleControlSite* s : m_sites)
    if (s->m_nID == nID) return s;
  return nullptr;
}

// The container owns the site and deletes it in DestroySite or in its own destructor.
COleControlSite* COleControlContainer::CreateSite() {
  auto* s = new COleControlSite(this);
  m_sites.push_back(s);
  return s;
}

// A pointer that is not in the list is ignored. The entry goes before the delete, so FindItem
// cannot return a site that is being torn down.
void COleControlContainer::DestroySite(COleControlSite* pSite) {
  for (auto it = m_sites.begin(); it != m_sites.end(); ++it) {
    if (*it == pSite) {
      m_sites.erase(it);
      delete pSite;
      return;
    }
  }
}

// Finds the container of a window that exists, and makes one if bCreate is set. Null means there
// is no window, or no container and none was asked for. The map keeps the container until
// DestroyFor removes it.
COleControlContainer* PASCAL COleControlContainer::FromWnd(CWnd* pWnd, BOOL bCreate) {
  if (!pWnd || !pWnd->m_hWnd) return nullptr;
  auto& m = Containers();
  auto it = m.find(pWnd->m_hWnd);
  if (it != m.end()) return it->second;
  if (!bCreate) return nullptr;
  auto* c = new COleControlContainer(pWnd);
  m[pWnd->m_hWnd] = c;
  return c;
}

void PASCAL COleControlContainer::DestroyFor(HWND hWnd) {
  auto& m = Containers();
  auto it = m.find(hWnd);
  if (it == m.end()) return;
  COleControlContainer* c = it->second;
  // Taken out of the map before the delete, so a lookup made while the controls close does not
  // find the dying container.
  m.erase(it);
  delete c;
}

namespace nv::mfc {
void DestroyControlContainer(HWND hWnd) {
  // Spares the lookup on threads that host no controls.
  if (!Containers().empty()) COleControlContainer::DestroyFor(hWnd);
}
}  // namespace nv::mfc

// ------------------------------------------------------------ CWnd's side

namespace {
// A call with no arguments still hands a (empty) list on.
void InvokeWithoutArgs(COleControlSite* site, DISPID id, WORD wFlags, VARTYPE vtRet, void* pvRet, ...) {
  va_list args;
  va_start(args, pvRet);
  try {
    site->InvokeHelperV(id, wFlags, vtRet, pvRet, nullptr, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}
}  // namespace

BOOL CWnd::CreateControl(REFCLSID clsid, LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID) {
  COleControlContainer* c = COleControlContainer::FromWnd(pParentWnd, TRUE);
  if (!c) return FALSE;
  COleControlSite* site = c->CreateSite();
  if (FAILED(site->CreateControl(this, clsid, pszWindowName, dwStyle, rect, nID))) {
    // The failed site is removed, but the container stays with the parent window for later
    // controls.
    c->DestroySite(site);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateControl(LPCSTR pszClass, LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID) {
  if (!pszClass) return FALSE;
  CLSID clsid = GUID_NULL;
  std::u16string w = nv::com::Utf8ToUtf16(pszClass);
  // A leading brace means a class id in text form; anything else is looked up as a ProgID.
  HRESULT hr = pszClass[0] == '{' ? CLSIDFromString(const_cast<LPOLESTR>(w.c_str()), &clsid)
                                  : CLSIDFromProgID(w.c_str(), &clsid);
  if (FAILED(hr)) return FALSE;
  return CreateControl(clsid, pszWindowName, dwStyle, rect, pParentWnd, nID);
}

void AFX_CDECL CWnd::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo,
                                  ...) {
  // Without a hosted control there is nothing to call, and the caller gets an exception instead of
  // a return code.
  if (!m_pCtrlSite) AfxThrowOleException(E_UNEXPECTED);
  va_list args;
  va_start(args, pbParamInfo);
  try {
    m_pCtrlSite->InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void CWnd::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
  if (!m_pCtrlSite) AfxThrowOleException(E_UNEXPECTED);
  InvokeWithoutArgs(m_pCtrlSite, dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp);
}

void AFX_CDECL CWnd::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
  if (!m_pCtrlSite) AfxThrowOleException(E_UNEXPECTED);
  // A one-argument type string made on the spot: VT_I4, which is 3, gives the bytes 3 and 0. The
  // type therefore has to fit in one byte.
  char vts[2] = {static_cast<char>(vtProp), 0};
  va_list args;
  va_start(args, vtProp);
  try {
    m_pCtrlSite->InvokeHelperV(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(vts),
                               args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

IUnknown* CWnd::GetControlUnknown() { return m_pCtrlSite ? m_pCtrlSite->GetControlUnknown() : nullptr; }

// ------------------------------------------------------------ control items of dialog templates
//
// A dialog template may name a control by its class id ("{...}" as the item's
// class). The dialog manager knows no such window class, so the dialog is
// made from a copy without those items, and the controls are made through
// the dialog's container before OnInitDialog (so DDX_Control finds them).

namespace {

struct DlgControlItem {
  CLSID clsid;
  UINT id;
  RECT rect;  // dialog units
  DWORD style;
};

// Control items by dialog, from PrepareControlItems until CreatePendingControls uses them or
// ForgetControlItems drops them. Being per thread, both steps must run on the same one.
thread_local std::map<const CWnd*, std::vector<DlgControlItem>> t_pendingItems;

struct Reader {
  const BYTE* base;
  size_t size;
  size_t pos = 0;
  // Stays false after the first read past the end, so a caller may read several fields and test it
  // once.
  bool ok = true;
  WORD Word() {
    if (pos + 2 > size) {
      ok = false;
      return 0;
    }
    // Low byte first: the bytes 34 12 (hex) give 0x1234.
    WORD w = static_cast<WORD>(base[pos] | (base[pos + 1] << 8));
    pos += 2;
    return w;
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  // sz_Or_Ord; the text when it is one.
  std::u16string SzOrOrd() {
    // A first word of 0 means no value, 0xFFFF means that an ordinal follows, and anything else is
    // the first character of a text. The ordinal is read past and gives an empty string, just like
    // no value.
    WORD w = Word();
    if (!ok || w == 0) return {};
    if (w == 0xFFFF) {
      Word();
      return {};
    }
    std::u16string s(1, static_cast<char16_t>(w));
    while (ok && (w = Word()) != 0) s.push_back(static_cast<char16_t>(w));
    return s;
  }
  // Moves up to the next multiple of 4, counted from the template's start: 21 becomes 24, and 24
  // stays.
  void Align() { pos = (pos + 3) & ~static_cast<size_t>(3); }
};

}  // namespace

namespace nv::mfc {

// Splits the control items off an extended template; false when it has none
// (or is not an extended template) and the dialog is made as it is.
bool PrepareControlItems(const CWnd* pDlg, const void* tmpl, std::vector<BYTE>& stripped) {
  if (!tmpl) return false;
  // Templates carry no size; the items' own fields bound every read, and a
  // template is never larger than this.
  Reader r{static_cast<const BYTE*>(tmpl), 1u << 20};
  // An extended template starts with version 1 and the signature 0xFFFF.
  if (r.Word() != 1 || r.Word() != 0xFFFF) return false;
  r.Dword();                  // helpID
  r.Dword();                  // exStyle
  DWORD style = r.Dword();
  // Remembered so that the item count can be rewritten in the copy.
  size_t countPos = r.pos;
  WORD count = r.Word();
  r.pos += 8;                 // x, y, cx, cy
  r.SzOrOrd();                // menu
  r.SzOrOrd();                // class
  r.SzOrOrd();                // caption
  if (style & (DS_SETFONT | DS_SHELLFONT)) {
    r.pos += 6;               // point size, weight, italic, charset
    r.SzOrOrd();              // face
  }
  if (!r.ok) return false;
  size_t headerEnd = r.pos;
  std::vector<std::pair<size_t, size_t>> kept;  // [start, end) of items that stay
  std::vector<DlgControlItem> controls;
  for (WORD i = 0; i < count && r.ok; ++i) {
    r.Align();
    size_t start = r.pos;
    r.Dword();  // helpID
    r.Dword();  // exStyle
    DWORD itemStyle = r.Dword();
    // Signed, because an item may lie partly outside the dialog at negative coordinates.
    short x = static_cast<short>(r.Word()), y = static_cast<short>(r.Word());
    short cx = static_cast<short>(r.Word()), cy = static_cast<short>(r.Word());
    DWORD id = r.Dword();
    std::u16string cls = r.SzOrOrd();
    r.SzOrOrd();  // text
    WORD extra = r.Word();
    r.pos += extra;
    if (!r.ok) return false;
    CLSID clsid;
    // An item whose class starts with a brace but does not parse as a class id is kept as an
    // ordinary item.
    if (!cls.empty() && cls[0] == u'{' &&
        SUCCEEDED(CLSIDFromString(const_cast<LPOLESTR>(cls.c_str()), &clsid))) {
      // Size becomes a far edge: x = 7 with cx = 50 gives left 7 and right 57.
      controls.push_back({clsid, id, {x, y, x + cx, y + cy}, itemStyle});
    } else {
      kept.emplace_back(start, r.pos);
    }
  }
  // Nothing has been written to stripped or to the pending table up to here, so the caller can use
  // the original template.
  if (!r.ok || controls.empty()) return false;
  const BYTE* b = static_cast<const BYTE*>(tmpl);
  stripped.assign(b, b + headerEnd);
  for (const auto& [start, end] : kept) {
    while (stripped.size() % 4) stripped.push_back(0);
    // Items have to start on a 4-byte boundary, which the zero padding restores: a header of 46
    // bytes gets two before the first item. The header and the kept items are copied byte for
    // byte.
    stripped.insert(stripped.end(), b + start, b + end);
  }
  WORD left = static_cast<WORD>(kept.size());
  // The count must match the items left, low byte first. Five items of which two are controls
  // leave 3.
  stripped[countPos] = static_cast<BYTE>(left);
  stripped[countPos + 1] = static_cast<BYTE>(left >> 8);
  t_pendingItems[pDlg] = std::move(controls);
  return true;
}

void CreatePendingControls(CWnd* pDlg) {
  auto it = t_pendingItems.find(pDlg);
  if (it == t_pendingItems.end()) return;
  std::vector<DlgControlItem> items = std::move(it->second);
  // The items leave the table before any control is made, since creating one may run other code,
  // such as another dialog that changes this table.
  t_pendingItems.erase(it);
  COleControlContainer* c = COleControlContainer::FromWnd(pDlg, TRUE);
  if (!c) return;
  for (const DlgControlItem& item : items) {
    // Dialog units turn into pixels by the dialog's own font, so the window must exist by now.
    CRect rc(item.rect);
    ::MapDialogRect(pDlg->m_hWnd, &rc);
    COleControlSite* site = c->CreateSite();
    // No CWnd is given yet; BindControlSite attaches one later if the dialog has a member for the
    // item. A control that fails is traced and dropped, and the others are still made.
    if (FAILED(site->CreateControl(nullptr, item.clsid, "", item.style, rc, item.id))) {
      TRACE("dialog control item %u could not be created\n", item.id);
      c->DestroySite(site);
    }
  }
}

// Drops what PrepareControlItems stored for a dialog whose controls will not be made; does nothing
// when there is no entry.
void ForgetControlItems(const CWnd* pDlg) { t_pendingItems.erase(pDlg); }

// Binds rControl to the site of control item nIDC of pParent; false when the
// item is no hosted control.
bool BindControlSite(CWnd* pParent, int nIDC, CWnd& rControl) {
  // Looks without creating, so a dialog that hosts no controls does not get a container from this
  // call.
  COleControlContainer* c = COleControlContainer::FromWnd(pParent, FALSE);
  COleControlSite* site = c ? c->FindItem(static_cast<UINT>(nIDC)) : nullptr;
  if (!site) return false;
  site->BindWnd(&rControl);
  return true;
}

}  // namespace nv::mfc
