// Hosting controls: the container's sites, calls by dispatch id through the
// CWnd bound to a control, and event sink maps.
//
//   class CHostDlg : public CDialog {
//     CWnd m_ctl;
//     void OnDone(LPCTSTR text);
//     DECLARE_EVENTSINK_MAP()
//   };
//   BEGIN_EVENTSINK_MAP(CHostDlg, CDialog)
//     ON_EVENT(CHostDlg, IDC_CTL, 1, OnDone, VTS_BSTR)
//   END_EVENTSINK_MAP()
//
// Events of a hosted control reach the container window's OnCmdMsg with
// CN_EVENT and an AFX_EVENT; the sink map answers there (DECLARE_EVENTSINK_MAP
// overrides OnCmdMsg, falling back to the base class's routing).
#pragma once

#include <mfc/olectl.h>
#include <mfc/olevariant.h>

class COleControlContainer;

// ---------------------------------------------------------------- application support

// Joins the thread to a single-threaded apartment; FALSE when COM refuses.
NVAPI BOOL AFXAPI AfxOleInit();
NVAPI void AFXAPI AfxEnableControlContainer();
NVAPI BOOL AFXAPI AfxOleControlContainerEnabled();
// Whether the program's objects and locks allow it to end.
NVAPI BOOL AFXAPI AfxOleCanExitApp();

// The platform's COM waits never show busy dialogs; the filter only keeps
// what the program asked for.
class NVAPI COleMessageFilter : public CCmdTarget {
 public:
  void EnableBusyDialog(BOOL bEnableBusy = TRUE) { m_bEnableBusy = bEnableBusy; }
  void EnableNotRespondingDialog(BOOL bEnableNotResponding = TRUE) { m_bEnableNotResponding = bEnableNotResponding; }
  void SetBusyReply(int nBusyReply) { m_nBusyReply = nBusyReply; }
  void SetRetryReply(DWORD nRetryReply = 0) { m_nRetryReply = nRetryReply; }
  void SetMessagePendingDelay(DWORD nTimeout = 5000) { m_nTimeout = nTimeout; }
  BOOL Register() { return TRUE; }
  void Revoke() {}
  BOOL m_bEnableBusy = TRUE;
  BOOL m_bEnableNotResponding = TRUE;
  int m_nBusyReply = 0;
  DWORD m_nRetryReply = 0;
  DWORD m_nTimeout = 5000;
};
NVAPI COleMessageFilter* AFXAPI AfxOleGetMessageFilter();

// ---------------------------------------------------------------- events

// What a hosted control's event brings to the container's OnCmdMsg.
struct AFX_EVENT {
  enum { event, propRequest, propChanged, propDSCNotify };
  int m_eventKind;
  DISPID m_dispid;
  DISPPARAMS* m_pDispParams;
  EXCEPINFO* m_pExcepInfo;
  UINT* m_puArgError;
  BOOL m_bPropChanged;
  HRESULT m_hResult;
};

typedef BOOL (*AFX_EVENTSINK_INVOKE)(CCmdTarget* pTarget, UINT nID, AFX_EVENT* pEvent);

struct AFX_EVENTSINKMAP_ENTRY {
  UINT nCtlIDFirst;
  UINT nCtlIDLast;
  DISPID dispid;
  AFX_EVENTSINK_INVOKE pfn;
};

namespace nv::mfc::ole {

// Calls an event handler with the event's arguments converted to vts; its
// BOOL result (if any) says whether the event was handled.
template <auto pmf, bool withId>
struct EventCall {
  using Traits = MemberTraits<decltype(pmf)>;
  using C = typename Traits::Class;
  using R = typename Traits::Result;
  static constexpr size_t kSkip = withId ? 1 : 0;

  template <size_t... Is>
  static BOOL CallWith(C* self, UINT nID, const char* vts, AFX_EVENT* e, std::index_sequence<Is...>) {
    DISPPARAMS* p = e->m_pDispParams;
    constexpr UINT n = sizeof...(Is);
    if (!p || p->cArgs != n) {
      e->m_hResult = DISP_E_BADPARAMCOUNT;
      return FALSE;
    }
    VARIANT coerced[n == 0 ? 1 : n];
    for (UINT i = 0; i < n; ++i) VariantInit(&coerced[i]);
    std::tuple<DispArg<typename Traits::template Arg<Is + kSkip>>...> args;
    HRESULT hr = S_OK;
    ((SUCCEEDED(hr) && (hr = CoerceArg(p, Is, static_cast<VARTYPE>(static_cast<unsigned char>(vts[Is])),
                                       &coerced[Is], e->m_puArgError),
                        SUCCEEDED(hr)) &&
      (hr = std::get<Is>(args).Set(coerced[Is]), true)),
     ...);
    BOOL handled = FALSE;
    if (SUCCEEDED(hr)) {
      if constexpr (withId) {
        if constexpr (std::is_void_v<R>) {
          (self->*pmf)(nID, std::get<Is>(args).Get()...);
          handled = TRUE;
        } else {
          handled = (self->*pmf)(nID, std::get<Is>(args).Get()...) ? TRUE : FALSE;
        }
      } else {
        (void)nID;
        if constexpr (std::is_void_v<R>) {
          (self->*pmf)(std::get<Is>(args).Get()...);
          handled = TRUE;
        } else {
          handled = (self->*pmf)(std::get<Is>(args).Get()...) ? TRUE : FALSE;
        }
      }
    }
    e->m_hResult = hr;
    for (UINT i = 0; i < n; ++i) VariantClear(&coerced[i]);
    return handled;
  }
  static BOOL Call(CCmdTarget* t, UINT nID, const char* vts, AFX_EVENT* e) {
    return CallWith(static_cast<C*>(t), nID, vts, e, std::make_index_sequence<Traits::kArity - kSkip>{});
  }
};

template <class F, bool withId>
struct EventTraits;
template <class C, class R, class... A>
struct EventTraits<R (C::*)(A...), false> : MemberTraits<R (C::*)(A...)> {
  static constexpr bool Matches(const char* vts) { return MemberTraits<void (C::*)(A...)>::Matches(vts, VT_EMPTY); }
};
template <class C, class R, class First, class... A>
struct EventTraits<R (C::*)(First, A...), true> {
  static constexpr bool Matches(const char* vts) { return MemberTraits<void (C::*)(A...)>::Matches(vts, VT_EMPTY); }
};

// Runs the entries of one class's event sink map; FALSE when none answered.
NVAPI BOOL DispatchEventSinkMap(CCmdTarget* pTarget, const AFX_EVENTSINKMAP_ENTRY* entries, UINT nID, AFX_EVENT* pEvent);

}  // namespace nv::mfc::ole

#define DECLARE_EVENTSINK_MAP()                                                                     \
 public:                                                                                            \
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;       \
                                                                                                    \
 protected:                                                                                         \
  static const AFX_EVENTSINKMAP_ENTRY* PASCAL GetThisEventSinkMap();                                \
                                                                                                    \
 private:

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                     \
  BOOL theClass::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {     \
    if (static_cast<UINT>(nCode) == CN_EVENT && pExtra &&                                            \
        ::nv::mfc::ole::DispatchEventSinkMap(this, GetThisEventSinkMap(), nID,                       \
                                             static_cast<AFX_EVENT*>(pExtra)))                       \
      return TRUE;                                                                                   \
    return baseClass::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);                                    \
  }                                                                                                  \
  const AFX_EVENTSINKMAP_ENTRY* PASCAL theClass::GetThisEventSinkMap() {                             \
    typedef theClass ThisClass;                                                                      \
    static const AFX_EVENTSINKMAP_ENTRY _eventsinkEntries[] = {

#define END_EVENTSINK_MAP()                        \
  {0, 0, DISPID_UNKNOWN, nullptr}                  \
  };                                               \
  return &_eventsinkEntries[0];                    \
  }

#define ON_EVENT(theClass, id, dispid, pfnHandler, vtsParams)                                          \
  {(UINT)(id), (UINT)(id), (DISPID)(dispid), [](CCmdTarget* t, UINT nID, AFX_EVENT* e) -> BOOL {        \
     static_assert(::nv::mfc::ole::EventTraits<decltype(&ThisClass::pfnHandler), false>::Matches(vtsParams), \
                   #pfnHandler ": the handler's parameters do not match its VTS_ list");               \
     return ::nv::mfc::ole::EventCall<&ThisClass::pfnHandler, false>::Call(t, nID, vtsParams, e);        \
   }},

// The handler takes the control's id first.
#define ON_EVENT_RANGE(theClass, idFirst, idLast, dispid, pfnHandler, vtsParams)                        \
  {(UINT)(idFirst), (UINT)(idLast), (DISPID)(dispid), [](CCmdTarget* t, UINT nID, AFX_EVENT* e) -> BOOL { \
     static_assert(::nv::mfc::ole::EventTraits<decltype(&ThisClass::pfnHandler), true>::Matches(vtsParams), \
                   #pfnHandler ": the handler's parameters do not match its VTS_ list");                \
     return ::nv::mfc::ole::EventCall<&ThisClass::pfnHandler, true>::Call(t, nID, vtsParams, e);          \
   }},

// ---------------------------------------------------------------- sites

// One hosted control: its client site, in-place site, control site and
// ambient properties, and the sink advised on its default source.
class NVAPI COleControlSite : public CCmdTarget {
 public:
  explicit COleControlSite(COleControlContainer* pCtrlCont);
  ~COleControlSite() override;

  // Makes the control (CLSID), activates it in place at rect (pixels, in the
  // container's client area) and binds pWndCtrl to it.
  HRESULT CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        UINT nID);
  // The same for a control object made otherwise (the site adds its reference).
  HRESULT AttachControl(CWnd* pWndCtrl, IUnknown* pObject, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        UINT nID);
  // Deactivates and releases the control; the bound CWnd lets go.
  void DestroyControl();

  void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, va_list argList);
  IUnknown* GetControlUnknown() const { return m_pObject; }
  UINT GetDlgCtrlID() const { return m_nID; }
  HWND GetWindowHandle() const { return m_hWnd; }
  CWnd* GetWnd() const { return m_pWndCtrl; }
  // Binds a CWnd to the control (DDX_Control); the one bound before lets go.
  void BindWnd(CWnd* pWnd);
  COleControlContainer* GetContainer() const { return m_pCtrlCont; }
  // Events the control fired through the site (the container's routing runs them).
  HRESULT OnEvent(DISPID dispid, DISPPARAMS* pParams, EXCEPINFO* pExcep, UINT* puArgErr);
  // Ambient properties as the site answers them.
  CString m_strDisplayName;
  OLE_COLOR m_clrBack = 0x80000000 | COLOR_BTNFACE;
  OLE_COLOR m_clrFore = 0x80000000 | COLOR_BTNTEXT;

  class XSite;
  class XSink;

 private:
  friend class COleControlContainer;
  COleControlContainer* m_pCtrlCont;
  CWnd* m_pWndCtrl = nullptr;
  UINT m_nID = 0;
  HWND m_hWnd = nullptr;
  CRect m_rect;
  IUnknown* m_pObject = nullptr;
  IOleObject* m_pOleObject = nullptr;
  IDispatch* m_pDispatch = nullptr;
  IConnectionPoint* m_pEventCP = nullptr;
  DWORD m_dwEventCookie = 0;
  IID m_iidEvents = IID_NULL;
  XSite* m_pXSite = nullptr;
  XSink* m_pXSink = nullptr;
  BOOL m_bWindowless = FALSE;
};

// The sites of one container window.
class NVAPI COleControlContainer : public CCmdTarget {
 public:
  explicit COleControlContainer(CWnd* pWnd);
  ~COleControlContainer() override;
  CWnd* m_pWnd;
  COleControlSite* FindItem(UINT nID) const;
  COleControlSite* CreateSite();
  void DestroySite(COleControlSite* pSite);
  // Every site, for windowless drawing and for tests.
  const std::vector<COleControlSite*>& Sites() const { return m_sites; }

  // The container of a window (made on first use); null without a window.
  static COleControlContainer* PASCAL FromWnd(CWnd* pWnd, BOOL bCreate);
  // Destroys the container of a window and its controls (the window goes).
  static void PASCAL DestroyFor(HWND hWnd);

 private:
  std::vector<COleControlSite*> m_sites;
};
