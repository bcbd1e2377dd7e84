// The control framework: COleControl with its dispatch and event maps,
// property exchange and persistence.
//
// A control is a CWnd (its window exists while it is active in place and not
// windowless) and one COM object: the interfaces it serves live in a single
// nested object, so their method names never meet CWnd's.
//
//   class CGaugeCtrl : public COleControl {
//     DECLARE_DISPATCH_MAP()
//     DECLARE_EVENT_MAP()
//     BSTR GetCaption();
//     void SetCaption(LPCTSTR s);
//     long Add(short a, long b);
//     void FireDone(LPCTSTR s) { FireEvent(eventidDone, EVENT_PARAM(VTS_BSTR), s); }
//   };
//   BEGIN_DISPATCH_MAP(CGaugeCtrl, COleControl)
//     DISP_PROPERTY_EX(CGaugeCtrl, "Caption", GetCaption, SetCaption, VT_BSTR)
//     DISP_FUNCTION(CGaugeCtrl, "Add", Add, VT_I4, VTS_I2 VTS_I4)
//   END_DISPATCH_MAP()
//   BEGIN_EVENT_MAP(CGaugeCtrl, COleControl)
//     EVENT_CUSTOM_ID("Done", eventidDone, FireDone, VTS_BSTR)
//   END_EVENT_MAP()
//
// Dispatch ids of map entries follow their position (1, 2, ...); the _ID
// forms give one explicitly. The compiler checks each handler against the
// VTS_ list and result type written beside it.
#pragma once

#include <com/cpimpl.h>
#include <com/object.h>
#include <com/oleidl.h>
#include <com/text.h>
#include <mfc/wnd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class COleControl;
struct AFX_MODULE_STATE;

namespace nv::mfc::ole {
// What a class factory needs of the objects it makes (controls, pages).
class NVAPI IComObjectHost {
 public:
  virtual ~IComObjectHost() = default;
  virtual ULONG ExternalAddRef() = 0;
  virtual ULONG ExternalRelease() = 0;
  virtual HRESULT ExternalQueryInterface(REFIID riid, void** ppv) = 0;
};
}  // namespace nv::mfc::ole

// Parameter type lists: one byte per parameter, the VARTYPE.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_COLOR VTS_I4

typedef IDispatch* LPFONTDISP;

// ---------------------------------------------------------------- dispatch maps

typedef HRESULT (*AFX_DISPINVOKE)(CCmdTarget* pTarget, WORD wFlags, DISPPARAMS* pParams, VARIANT* pvarResult,
                                  UINT* puArgErr);

#define AFX_DISP_METHOD 1
#define AFX_DISP_PROPERTY 2

struct AFX_DISPMAP_ENTRY {
  const char* lpszName;
  DISPID lDispID;         // DISPID_UNKNOWN: taken from the entry's position
  const char* lpszParams; // VTS_ list of a method; the property's type for a property
  VARTYPE vt;             // result of a method, type of a property
  UINT nKind;             // AFX_DISP_METHOD or AFX_DISP_PROPERTY
  BOOL bReadOnly;
  AFX_DISPINVOKE pfnInvoke;
};

struct AFX_DISPMAP {
  const AFX_DISPMAP* (*pfnGetBaseMap)();
  const AFX_DISPMAP_ENTRY* lpEntries;
};

// ---------------------------------------------------------------- event maps

struct AFX_EVENTMAP_ENTRY {
  const char* pszName;
  DISPID dispid;
  const char* pvtsParams;
};

struct AFX_EVENTMAP {
  const AFX_EVENTMAP* (*pfnGetBaseMap)();
  const AFX_EVENTMAP_ENTRY* lpEntries;
};

#define EVENT_PARAM(vtsParams) (const BYTE*)(vtsParams)

// ---------------------------------------------------------------- property exchange

// Walks a control's properties to load, save or reset them. PX_ functions
// take the default used when loading finds no value (and by reset).
class NVAPI CPropExchange {
 public:
  virtual ~CPropExchange() = default;
  BOOL IsLoading() const { return m_bLoading; }
  DWORD GetVersion() const { return m_dwVersion; }
  // Loading: reads the stored version (the default when none); saving:
  // stores dwVersionDefault. FALSE when the stored version is newer and
  // bConvert is FALSE.
  virtual BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert);
  // Exchanges one value of type vt (VT_I2, VT_I4, VT_BOOL, VT_BSTR with a
  // CString, VT_UI4) named pszPropName.
  virtual BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) = 0;

 protected:
  BOOL m_bLoading = FALSE;
  DWORD m_dwVersion = 0;
};

NVAPI BOOL AFXAPI PX_Short(CPropExchange* pPX, LPCSTR pszPropName, short& sValue);
NVAPI BOOL AFXAPI PX_Short(CPropExchange* pPX, LPCSTR pszPropName, short& sValue, short sDefault);
NVAPI BOOL AFXAPI PX_Long(CPropExchange* pPX, LPCSTR pszPropName, long& lValue);
NVAPI BOOL AFXAPI PX_Long(CPropExchange* pPX, LPCSTR pszPropName, long& lValue, long lDefault);
NVAPI BOOL AFXAPI PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue);
NVAPI BOOL AFXAPI PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault);
NVAPI BOOL AFXAPI PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue);
NVAPI BOOL AFXAPI PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, LPCSTR lpszDefault);

// ---------------------------------------------------------------- argument conversion

namespace nv::mfc::ole {

// A parameter of a dispatch handler as it arrives, coerced to the type the
// VTS_ list declares, then read in the handler's C++ type.
template <class T>
struct DispArg;

template <>
struct DispArg<LPCSTR> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_BSTR; }
  std::string text;
  HRESULT Set(const VARIANT& v) {
    text = nv::com::ToUtf8(v.bstrVal);
    return S_OK;
  }
  LPCSTR Get() { return text.c_str(); }
};
template <>
struct DispArg<short> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_I2; }
  short value = 0;
  HRESULT Set(const VARIANT& v) {
    value = v.iVal;
    return S_OK;
  }
  short Get() { return value; }
};
template <>
struct DispArg<long> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_I4; }
  long value = 0;
  HRESULT Set(const VARIANT& v) {
    value = v.lVal;
    return S_OK;
  }
  long Get() { return value; }
};
// int is BOOL: a VTS_BOOL or a VTS_I4.
template <>
struct DispArg<int> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_BOOL || vt == VT_I4; }
  int value = 0;
  HRESULT Set(const VARIANT& v) {
    value = v.vt == VT_BOOL ? (v.boolVal ? TRUE : FALSE) : static_cast<int>(v.lVal);
    return S_OK;
  }
  int Get() { return value; }
};
template <>
struct DispArg<double> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_R8; }
  double value = 0;
  HRESULT Set(const VARIANT& v) {
    value = v.dblVal;
    return S_OK;
  }
  double Get() { return value; }
};
template <>
struct DispArg<BYTE> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_UI1; }
  BYTE value = 0;
  HRESULT Set(const VARIANT& v) {
    value = v.bVal;
    return S_OK;
  }
  BYTE Get() { return value; }
};
// A VARIANT parameter: the caller's value (by-reference ones followed), read only.
template <>
struct DispArg<const VARIANT&> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_VARIANT; }
  const VARIANT* value = nullptr;
  HRESULT Set(const VARIANT& v) {
    value = &v;
    return S_OK;
  }
  const VARIANT& Get() { return *value; }
};

template <class R>
struct DispResult;
template <>
struct DispResult<void> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_EMPTY; }
};
template <>
struct DispResult<BSTR> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_BSTR; }
  static void Put(VARIANT* r, BSTR b) {
    r->vt = VT_BSTR;
    r->bstrVal = b;
  }
};
template <>
struct DispResult<short> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_I2; }
  static void Put(VARIANT* r, short v) {
    r->vt = VT_I2;
    r->iVal = v;
  }
};
template <>
struct DispResult<long> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_I4; }
  static void Put(VARIANT* r, long v) {
    r->vt = VT_I4;
    r->lVal = static_cast<LONG>(v);
  }
};
template <>
struct DispResult<int> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_BOOL || vt == VT_I4; }
};
template <>
struct DispResult<double> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_R8; }
  static void Put(VARIANT* r, double v) {
    r->vt = VT_R8;
    r->dblVal = v;
  }
};
template <>
struct DispResult<VARIANT> {
  static constexpr bool Accepts(VARTYPE vt) { return vt == VT_VARIANT; }
  static void Put(VARIANT* r, VARIANT v) { *r = v; }
};

// Coerces pParams' argument i (given in reverse order) to vt into *out.
NVAPI HRESULT CoerceArg(DISPPARAMS* pParams, UINT i, VARTYPE vt, VARIANT* out, UINT* puArgErr);
// Stores an int result as VT_BOOL or VT_I4.
NVAPI void PutIntResult(VARIANT* r, VARTYPE vt, int v);

template <class F>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  static constexpr size_t kArity = sizeof...(A);
  template <size_t I>
  using Arg = std::tuple_element_t<I, std::tuple<A...>>;

  template <size_t... Is>
  static constexpr bool ArgsMatch(const char* vts, std::index_sequence<Is...>) {
    return (DispArg<A>::Accepts(static_cast<VARTYPE>(static_cast<unsigned char>(vts[Is]))) && ... && true);
  }
  static constexpr bool Matches(const char* vts, VARTYPE vtResult) {
    size_t n = 0;
    while (vts[n]) ++n;
    return n == kArity && ArgsMatch(vts, std::index_sequence_for<A...>{}) && DispResult<R>::Accepts(vtResult);
  }
};

// Calls pmf with the arguments coerced to vts; writes the result as vtResult.
template <auto pmf>
struct DispMethod {
  using Traits = MemberTraits<decltype(pmf)>;
  using C = typename Traits::Class;
  using R = typename Traits::Result;

  template <size_t... Is>
  static HRESULT CallWith(C* self, const char* vts, VARTYPE vtResult, DISPPARAMS* p, VARIANT* pResult,
                          UINT* puArgErr, std::index_sequence<Is...>) {
    constexpr UINT n = sizeof...(Is);
    (void)p;
    (void)puArgErr;
    VARIANT coerced[n == 0 ? 1 : n];
    for (UINT i = 0; i < n; ++i) VariantInit(&coerced[i]);
    std::tuple<DispArg<typename Traits::template Arg<Is>>...> args;
    HRESULT hr = S_OK;
    ((SUCCEEDED(hr) && (hr = CoerceArg(p, Is, static_cast<VARTYPE>(static_cast<unsigned char>(vts[Is])),
                                       &coerced[Is], puArgErr),
                        SUCCEEDED(hr)) &&
      (hr = std::get<Is>(args).Set(coerced[Is]), true)),
     ...);
    if (SUCCEEDED(hr)) {
      if constexpr (std::is_void_v<R>) {
        (self->*pmf)(std::get<Is>(args).Get()...);
      } else {
        R r = (self->*pmf)(std::get<Is>(args).Get()...);
        if constexpr (std::is_same_v<R, int>) {
          if (pResult) PutIntResult(pResult, vtResult, r);
        } else if (pResult) {
          DispResult<R>::Put(pResult, r);
        } else if constexpr (std::is_same_v<R, BSTR>) {
          SysFreeString(r);
        } else if constexpr (std::is_same_v<R, VARIANT>) {
          VariantClear(&r);
        }
      }
    }
    for (UINT i = 0; i < n; ++i) VariantClear(&coerced[i]);
    return hr;
  }
  static HRESULT Call(CCmdTarget* t, const char* vts, VARTYPE vtResult, DISPPARAMS* p, VARIANT* r, UINT* e) {
    if (p->cArgs != Traits::kArity) return DISP_E_BADPARAMCOUNT;
    return CallWith(static_cast<C*>(t), vts, vtResult, p, r, e, std::make_index_sequence<Traits::kArity>{});
  }
};

// The invoker of a property with a get and a set member.
NVAPI HRESULT InvokeProperty(CCmdTarget* pTarget, WORD wFlags, DISPPARAMS* p, VARIANT* pResult, UINT* puArgErr,
                             VARTYPE vt, HRESULT (*get)(CCmdTarget*, VARIANT*),
                             HRESULT (*set)(CCmdTarget*, DISPPARAMS*, UINT*));

template <auto pmfGet, auto pmfSet, VARTYPE vt>
struct DispProperty {
  static constexpr char kType[] = {static_cast<char>(vt), 0};
  static_assert(MemberTraits<decltype(pmfGet)>::Matches("", vt), "a property's get member does not return its type");
  static_assert(MemberTraits<decltype(pmfSet)>::kArity == 0 ||
                    MemberTraits<decltype(pmfSet)>::Matches(kType, VT_EMPTY),
                "a property's set member does not take its type");
  static HRESULT Get(CCmdTarget* t, VARIANT* r) {
    static constexpr char kNone[] = "";
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return DispMethod<pmfGet>::Call(t, kNone, vt, &none, r, nullptr);
  }
  static HRESULT Set(CCmdTarget* t, DISPPARAMS* p, UINT* e) {
    if constexpr (MemberTraits<decltype(pmfSet)>::kArity == 0) {
      (void)t;
      (void)p;
      (void)e;
      return DISP_E_MEMBERNOTFOUND;  // a read-only property (SetNotSupported)
    } else {
      DISPPARAMS one = {p->rgvarg, nullptr, 1, 0};
      return DispMethod<pmfSet>::Call(t, kType, VT_EMPTY, &one, nullptr, e);
    }
  }
  static HRESULT Invoke(CCmdTarget* t, WORD wFlags, DISPPARAMS* p, VARIANT* r, UINT* e) {
    return InvokeProperty(t, wFlags, p, r, e, vt, &Get, &Set);
  }
};

}  // namespace nv::mfc::ole

#define DECLARE_DISPATCH_MAP()                                 \
 protected:                                                    \
  static const AFX_DISPMAP* PASCAL GetThisDispatchMap();       \
  const AFX_DISPMAP* GetDispatchMap() const override;          \
                                                               \
 private:

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                          \
  const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); }   \
  const AFX_DISPMAP* PASCAL theClass::GetThisDispatchMap() {                             \
    typedef baseClass TheBaseClass;                                                      \
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP()                                                                          \
  {nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, 0, FALSE, nullptr}                                   \
  };                                                                                                \
  static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
  return &dispatchMap;                                                                              \
  }

#define NV_DISP_FUNCTION(theClass, szName, dispid, pfnMember, vtRetVal, vtsParams)                             \
  {(szName), (dispid), (vtsParams), (VARTYPE)(vtRetVal), AFX_DISP_METHOD, FALSE,                                 \
   [](CCmdTarget* t, WORD wFlags, DISPPARAMS* p, VARIANT* r, UINT* e) -> HRESULT {                               \
     static_assert(::nv::mfc::ole::MemberTraits<decltype(&theClass::pfnMember)>::Matches(vtsParams, vtRetVal),   \
                   #pfnMember ": the handler's signature does not match its VTS_ list or result type");        \
     if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;                                              \
     return ::nv::mfc::ole::DispMethod<&theClass::pfnMember>::Call(t, vtsParams, vtRetVal, p, r, e);             \
   }},

#define DISP_FUNCTION(theClass, szName, pfnMember, vtRetVal, vtsParams) \
  NV_DISP_FUNCTION(theClass, szName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)
#define DISP_FUNCTION_ID(theClass, szName, dispid, pfnMember, vtRetVal, vtsParams) \
  NV_DISP_FUNCTION(theClass, szName, dispid, pfnMember, vtRetVal, vtsParams)

#define NV_DISP_PROPERTY_EX(theClass, szName, dispid, pfnGet, pfnSet, vtPropType)                                \
  {(szName), (dispid), "", (VARTYPE)(vtPropType), AFX_DISP_PROPERTY,                                               \
   ::nv::mfc::ole::MemberTraits<decltype(&theClass::pfnSet)>::kArity == 0,                                         \
   &::nv::mfc::ole::DispProperty<&theClass::pfnGet, &theClass::pfnSet, (VARTYPE)(vtPropType)>::Invoke},

#define DISP_PROPERTY_EX(theClass, szName, pfnGet, pfnSet, vtPropType) \
  NV_DISP_PROPERTY_EX(theClass, szName, DISPID_UNKNOWN, pfnGet, pfnSet, vtPropType)
#define DISP_PROPERTY_EX_ID(theClass, szName, dispid, pfnGet, pfnSet, vtPropType) \
  NV_DISP_PROPERTY_EX(theClass, szName, dispid, pfnGet, pfnSet, vtPropType)

#define DECLARE_EVENT_MAP()                                  \
 protected:                                                  \
  static const AFX_EVENTMAP* PASCAL GetThisEventMap();       \
  const AFX_EVENTMAP* GetEventMap() const override;          \
                                                             \
 private:

#define BEGIN_EVENT_MAP(theClass, baseClass)                                       \
  const AFX_EVENTMAP* theClass::GetEventMap() const { return GetThisEventMap(); }  \
  const AFX_EVENTMAP* PASCAL theClass::GetThisEventMap() {                         \
    typedef theClass ThisClass;                                                    \
    typedef baseClass TheBaseClass;                                                \
    static const AFX_EVENTMAP_ENTRY _eventEntries[] = {

#define END_EVENT_MAP()                                                                          \
  {nullptr, DISPID_UNKNOWN, nullptr}                                                             \
  };                                                                                             \
  static const AFX_EVENTMAP eventMap = {&TheBaseClass::GetThisEventMap, &_eventEntries[0]};      \
  return &eventMap;                                                                              \
  }

// The firing member is named so that a map never lists an event nobody can raise.
#define EVENT_CUSTOM_ID(pszName, dispid, pfnFire, vtsParams) \
  {(pszName), (sizeof(&ThisClass::pfnFire) ? (DISPID)(dispid) : (DISPID)(dispid)), (vtsParams)},

// Property pages a control names (ISpecifyPropertyPages).
#define DECLARE_PROPPAGEIDS(class_name) \
 protected:                             \
  LPCLSID GetPropPageIDs(ULONG& cPropPages) override;

#define BEGIN_PROPPAGEIDS(class_name, count)                   \
  LPCLSID class_name::GetPropPageIDs(ULONG& cPropPages) {      \
    static CLSID _pages[(count) + 1] = {
#define PROPPAGEID(clsid) clsid,
#define END_PROPPAGEIDS(class_name)                                   \
  GUID_NULL};                                                         \
  cPropPages = static_cast<ULONG>(sizeof(_pages) / sizeof(_pages[0]) - 1); \
  return _pages;                                                      \
  }

// The user type name (a string of the module) and OLEMISC bits of a control class.
#define DECLARE_OLECTLTYPE(class_name) \
 protected:                            \
  UINT GetUserTypeNameID() override;   \
  DWORD GetMiscStatus() override;

#define IMPLEMENT_OLECTLTYPE(class_name, idsUserTypeName, dwOleMisc) \
  UINT class_name::GetUserTypeNameID() { return (idsUserTypeName); } \
  DWORD class_name::GetMiscStatus() { return (dwOleMisc); }

// ---------------------------------------------------------------- the control

class NVAPI COleControl : public CWnd, public nv::mfc::ole::IComObjectHost {
  DECLARE_DYNAMIC(COleControl)
 public:
  COleControl();
  ~COleControl() override;

  // GetControlFlags.
  enum ControlFlags {
    fastBeginPaint = 0x0001,
    clipPaintDC = 0x0002,
    pointerInactive = 0x0004,
    noFlickerActivate = 0x0008,
    windowlessActivation = 0x0010,
    canOptimizeDraw = 0x0020,
  };

  // ------------------------------------------------ the COM object
  // The control's IUnknown (no reference added).
  LPUNKNOWN GetControllingUnknown();
  ULONG ExternalAddRef() override;
  ULONG ExternalRelease() override;
  HRESULT ExternalQueryInterface(REFIID riid, void** ppv) override;
  // The module the control was made in; its COM entry points run in it.
  AFX_MODULE_STATE* GetModuleState() const { return m_pModuleState; }
  // The last reference went: deletes the control (destroying its window).
  virtual void OnFinalRelease();
  // The class id, from the factory that made the control.
  void SetClassID(REFCLSID clsid) { m_clsid = clsid; }
  CLSID GetClassID() const { return m_clsid; }
  // The primary dispatch interface and the event interface (the default source).
  void InitializeIIDs(const IID* piidPrimary, const IID* piidEvents);

  // ------------------------------------------------ events
  // Raises an event on every sink of the default source, each held across
  // its call. Only on the thread that made the control: from any other
  // thread nothing is delivered (see PostToControlThread).
  void AFX_CDECL FireEvent(DISPID dispid, const BYTE* pbParams, ...);
  // Runs fn on the control's thread from its message loop; never waits.
  // The control stays alive until fn has run.
  BOOL PostToControlThread(std::function<void()> fn);
  BOOL IsOnControlThread() const;
  // While the container froze events, fired events are dropped.
  BOOL AreEventsFrozen() const { return m_nFreezeEvents > 0; }
  // Property-change notifications to IPropertyNotifySink connections.
  void BoundPropertyChanged(DISPID dispid);
  BOOL BoundPropertyRequestEdit(DISPID dispid);

  // The set member of a read-only property.
  void SetNotSupported() {}

  // ------------------------------------------------ state and persistence
  void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
  BOOL IsModified() const { return m_bModified; }
  virtual void DoPropExchange(CPropExchange* pPX);
  // Properties back to their defaults (DoPropExchange with no stored values).
  virtual void OnResetState();
  // The stream form of the properties; a damaged one is refused as a whole.
  HRESULT SaveState(IStream* pStm);
  HRESULT LoadState(IStream* pStm);

  // ------------------------------------------------ drawing and activation
  virtual void OnDraw(CDC* pDC, const CRect& rcBounds, const CRect& rcInvalid);
  void InvalidateControl(LPCRECT lpRect = nullptr, BOOL bErase = TRUE);
  virtual DWORD GetControlFlags();
  BOOL IsInPlaceActive() const { return m_bInPlaceActive; }
  BOOL IsWindowlessActive() const { return m_bInPlaceActive && m_bWindowless; }
  void GetControlSize(int* pcx, int* pcy) const;
  BOOL SetControlSize(int cx, int cy);
  // Messages a windowless control gets from its site.
  virtual BOOL OnWindowlessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult);

  // ------------------------------------------------ verbs
  virtual BOOL OnEdit(LPMSG lpMsg, HWND hWndParent, LPCRECT lpRect);
  virtual BOOL OnProperties(LPMSG lpMsg, HWND hWndParent, LPCRECT lpRect);
  virtual BOOL OnDoVerb(LONG iVerb, LPMSG lpMsg, HWND hWndParent, LPCRECT lpRect);

  // ------------------------------------------------ the container
  LPOLECLIENTSITE GetClientSite() { return m_pClientSite; }
  virtual void OnSetClientSite();
  BOOL GetAmbientProperty(DISPID dwDispid, VARTYPE vtProp, void* pvProp);
  BOOL AmbientUserMode();
  CString AmbientDisplayName();
  // The container's font object, with a reference for the caller; null when none.
  LPFONTDISP AmbientFont();
  OLE_COLOR AmbientBackColor();
  OLE_COLOR AmbientForeColor();
  LCID AmbientLocaleID();
  virtual void OnAmbientPropertyChange(DISPID dispid);
  COLORREF TranslateColor(OLE_COLOR clrColor, HPALETTE hpal = nullptr);

  // ------------------------------------------------ class facts
  virtual UINT GetUserTypeNameID();
  virtual DWORD GetMiscStatus();
  virtual LPCLSID GetPropPageIDs(ULONG& cPropPages);
  const AFX_DISPMAP_ENTRY* FindDispEntry(DISPID dispid, DISPID* pAssigned = nullptr) const;
  // Every dispatch entry of the class chain with its dispatch id, most derived first.
  void GetDispEntries(std::vector<std::pair<DISPID, const AFX_DISPMAP_ENTRY*>>& out) const;
  void GetEventEntries(std::vector<const AFX_EVENTMAP_ENTRY*>& out) const;
  const AFX_EVENTMAP_ENTRY* FindEventEntry(DISPID dispid) const;
  const IID& GetPrimaryIID() const { return m_piidPrimary ? *m_piidPrimary : IID_IDispatch; }
  const IID& GetEventIID() const { return m_piidEvents ? *m_piidEvents : IID_NULL; }

  // How many sinks are connected to the default source.
  int GetEventSinkCount();

 protected:
  static const AFX_DISPMAP* PASCAL GetThisDispatchMap();
  virtual const AFX_DISPMAP* GetDispatchMap() const;
  static const AFX_EVENTMAP* PASCAL GetThisEventMap();
  virtual const AFX_EVENTMAP* GetEventMap() const;

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 public:
  // Behind the COM interfaces (the nested object calls these).
  HRESULT InvokeDispatch(DISPID dispid, WORD wFlags, DISPPARAMS* pParams, VARIANT* pvarResult, EXCEPINFO* pExcep,
                         UINT* puArgErr);
  HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid);
  HRESULT SetClientSiteImpl(IOleClientSite* pSite);
  HRESULT DoVerbImpl(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, HWND hwndParent, LPCRECT lprcPosRect);
  HRESULT InPlaceActivate(LONG iVerb, HWND hwndParent, LPCRECT lprcPosRect);
  HRESULT InPlaceDeactivateImpl();
  HRESULT SetObjectRectsImpl(LPCRECT lprcPosRect, LPCRECT lprcClipRect);
  HRESULT DrawImpl(HDC hdcDraw, LPCRECTL lprcBounds);
  HRESULT FreezeEventsImpl(BOOL bFreeze);
  HRESULT CloseImpl(DWORD dwSaveOption);
  // Runs the oldest call PostToControlThread queued (from the notify window).
  void RunNextPosted();

  class XControl;
  struct XConnPt;

 private:
  void FireEventV(DISPID dispid, const BYTE* pbParams, va_list args);
  void EnsureNotifyWindow();
  IDispatch* AmbientDispatch();

  std::atomic<ULONG> m_dwRef{0};
  AFX_MODULE_STATE* m_pModuleState = nullptr;
  XControl* m_pCom = nullptr;
  XConnPt* m_pEventCP = nullptr;
  XConnPt* m_pNotifyCP = nullptr;
  const IID* m_piidPrimary = nullptr;
  const IID* m_piidEvents = nullptr;
  CLSID m_clsid = GUID_NULL;
  DWORD m_dwThreadId = 0;
  HWND m_hWndNotify = nullptr;
  std::mutex m_postedLock;
  std::vector<std::function<void()>> m_posted;
  BOOL m_bModified = FALSE;
  int m_nFreezeEvents = 0;

 protected:
  IOleClientSite* m_pClientSite = nullptr;
  IOleControlSite* m_pControlSite = nullptr;
  IOleInPlaceSite* m_pInPlaceSite = nullptr;
  IOleInPlaceSiteWindowless* m_pInPlaceSiteWndless = nullptr;
  IAdviseSink* m_pViewAdviseSink = nullptr;
  IDispatch* m_pAmbientDispatch = nullptr;
  BOOL m_bInPlaceActive = FALSE;
  BOOL m_bWindowless = FALSE;
  BOOL m_bFinalReleased = FALSE;
  CRect m_rcPos;
  // The size in HIMETRIC.
  SIZEL m_cxyExtent = {2540, 2540};
};

// Compares a control's dispatch and event maps with the description of its
// class (the default interface and the default source of the coclass):
// every member must be there with the same dispatch id, name and types, and
// the other way round. S_OK when they agree; otherwise S_FALSE with the
// first difference in *pstrProblem.
NVAPI HRESULT AFXAPI AfxOleCheckControlTypeInfo(const COleControl* pControl, const nv::com::TypeLibDesc& lib,
                                                REFCLSID clsid, CString* pstrProblem);
