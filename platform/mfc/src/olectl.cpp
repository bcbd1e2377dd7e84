// COleControl: the COM object behind a control, its maps, events, property
// exchange and persistence.
#include <mfc/olectl.h>
#include <mfc/app.h>
#include <mfc/olemodule.h>
#include <mfc/olepage.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

// Implements a control that a host reaches over COM while its state and behaviour sit in a window
// class. Host calls arrive at XControl, which forwards them to the control, switching to the
// control's module state where its code may need it. The COM object and the connection points
// share the control's reference count, so one count governs the lifetime of the whole. Calls come
// in through the dispatch map, and events go out to connected sinks on the thread that created the
// control; other threads queue work for that thread through a hidden window. Saving, loading and
// resetting run the same DoPropExchange with different exchange objects. A client site has to be
// set before activation, which fails without one.
IMPLEMENT_DYNAMIC(COleControl, CWnd)

namespace {

// ------------------------------------------------------------ property streams
//
// The stream form: magic, payload length, then one record per property
// (name length, name, VARTYPE, value). Loading parses the whole payload
// before a single property changes, so a damaged or short stream is refused
// as a whole.

constexpr DWORD kStateMagic = 0x5043564E;  // "NVCP"
// 16 MB, or 16,777,216 bytes. SaveState refuses to write more, and LoadState checks the stored
// length against it before allocating, so a damaged header cannot ask for a buffer of gigabytes.
constexpr DWORD kMaxStatePayload = 16u << 20;
// The version travels as an ordinary VT_UI4 record under this name. A control that exchanges its
// version must not give a property the same name: the stream would hold it twice and ParseProps
// would refuse it.
constexpr const char* kVersionName = "_Version";

// One parsed value. The numeric types share num, including VT_UI4, whose bits survive the trip
// through a signed LONG: 0xFFFFFFFF is held as -1 and cast back to 0xFFFFFFFF on load. VT_BSTR
// uses text instead.
struct PropValue {
  VARTYPE vt = VT_EMPTY;
  LONG num = 0;
  std::string text;
};

using PropMap = std::map<std::string, PropValue>;

// Appends the low bytes of v, lowest first, so the stream does not depend on the machine's byte
// order: PutLE(out, 0x1234, 2) adds 34 12. Higher bits are dropped without notice, so a value has
// to fit the width given.
void PutLE(std::vector<BYTE>& out, DWORD v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Reads what PutLE wrote and moves p past it. On a short buffer it returns false and leaves p and
// v as they were. bytes may be at most 4, the width of v.
bool GetLE(const BYTE*& p, const BYTE* end, int bytes, DWORD& v) {
  if (end - p < bytes) return false;
  v = 0;
  // The cast comes before the shift because a BYTE would otherwise be promoted to int, and a top
  // byte of 0x80 or more shifted by 24 does not fit a signed int.
  for (int i = 0; i < bytes; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  p += bytes;
  return true;
}

// Turns a payload into a map, failing on an empty name, an unknown type, a truncated record or a
// repeated name. The records must fill the range exactly, since leftover bytes are read as another
// record. An empty range is valid and gives an empty map. After a failure out may hold the records
// ahead of the bad one and is not to be used.
bool ParseProps(const BYTE* p, const BYTE* end, PropMap& out) {
  while (p < end) {
    DWORD nameLen = 0, vt = 0;
    // The length is compared with the distance to the end instead of being added to p, so no
    // pointer beyond the buffer is formed from a damaged length.
    if (!GetLE(p, end, 2, nameLen) || nameLen == 0 || end - p < static_cast<ptrdiff_t>(nameLen)) return false;
    std::string name(reinterpret_cast<const char*>(p), nameLen);
    p += nameLen;
    if (!GetLE(p, end, 2, vt)) return false;
    PropValue v;
    v.vt = static_cast<VARTYPE>(vt);
    DWORD n = 0;
    switch (vt) {
      case VT_I2:
      case VT_BOOL:
        if (!GetLE(p, end, 2, n)) return false;
        // The 16 bits pass through SHORT to regain their sign: the bytes FF FF give 65535 in n and
        // -1 in num.
        v.num = vt == VT_I2 ? static_cast<SHORT>(n) : (n ? TRUE : FALSE);
        // The writer emits 0 or 0xFFFF for a BOOL, so another value, such as 1, marks the stream
        // as damaged.
        if (vt == VT_BOOL && n != 0 && n != 0xFFFF) return false;
        break;
      case VT_I4:
      case VT_UI4:
        if (!GetLE(p, end, 4, n)) return false;
        v.num = static_cast<LONG>(n);
        break;
      case VT_BSTR:
        if (!GetLE(p, end, 4, n) || end - p < static_cast<ptrdiff_t>(n)) return false;
        // The length counts bytes and no terminator is stored, so text containing zero bytes keeps
        // its full length. A length of 0 is valid and gives empty text.
        v.text.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        break;
      default:
        return false;
    }
    if (!out.emplace(std::move(name), std::move(v)).second) return false;  // a name twice
  }
  return true;
}

// Appends properties to m_bytes as records, in the order DoPropExchange names them. Defaults are
// ignored: a value equal to its default is still written, so a stream keeps its meaning if the
// default changes later. The header is not part of m_bytes; SaveState puts it in front, while
// LoadState uses the bare records as a backup.
class CSavePropExchange : public CPropExchange {
 public:
  CSavePropExchange() { m_bLoading = FALSE; }
  BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) override {
    // Set before the record is written, so code in DoPropExchange that branches on the version
    // sees the current one while saving.
    m_dwVersion = dwVersionDefault;
    dwVersionLoaded = dwVersionDefault;
    DWORD v = dwVersionDefault;
    return ExchangeProp(kVersionName, VT_UI4, &v, nullptr);
  }
  BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vt, void* pv, const void*) override {
    size_t nameLen = std::strlen(pszPropName);
    // The length goes into a two byte field, hence the limit of 65535. An empty name is refused
    // because ParseProps treats one as damage.
    if (nameLen == 0 || nameLen > 0xFFFF) return FALSE;
    PutLE(m_bytes, static_cast<DWORD>(nameLen), 2);
    m_bytes.insert(m_bytes.end(), pszPropName, pszPropName + nameLen);
    PutLE(m_bytes, vt, 2);
    switch (vt) {
      case VT_I2: PutLE(m_bytes, static_cast<WORD>(*static_cast<short*>(pv)), 2); break;
      // pv points to a full BOOL, but the record holds two bytes; a nonzero value of whatever size
      // becomes 0xFFFF.
      case VT_BOOL: PutLE(m_bytes, *static_cast<BOOL*>(pv) ? 0xFFFF : 0, 2); break;
      case VT_I4: PutLE(m_bytes, static_cast<DWORD>(*static_cast<long*>(pv)), 4); break;
      case VT_UI4: PutLE(m_bytes, *static_cast<DWORD*>(pv), 4); break;
      case VT_BSTR: {
        const CString& s = *static_cast<CString*>(pv);
        PutLE(m_bytes, static_cast<DWORD>(s.GetLength()), 4);
        m_bytes.insert(m_bytes.end(), s.GetString(), s.GetString() + s.GetLength());
        break;
      }
      default: return FALSE;
    }
    return TRUE;
  }
  std::vector<BYTE> m_bytes;
};

// Loads from parsed values; a property missing from them takes its default
// (with an empty map this is the reset to defaults).
class CLoadPropExchange : public CPropExchange {
 public:
  // Keeps a reference to the map, not a copy, so the map must outlive the exchange object.
  explicit CLoadPropExchange(const PropMap& props) : m_props(props) { m_bLoading = TRUE; }
  BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert) override {
    DWORD v = dwVersionDefault;
    // Passing the default here makes a stream without a version record count as the current
    // version.
    if (!ExchangeProp(kVersionName, VT_UI4, &v, &dwVersionDefault)) return FALSE;
    m_dwVersion = v;
    dwVersionLoaded = v;
    // With a default of 3, a stored 2 or 3 gives TRUE and a stored 5 gives FALSE unless bConvert
    // is set. The stored version has been reported to the caller in either case.
    return bConvert || v <= dwVersionDefault;
  }
  // Looks a property up by its exact, case-sensitive name. A missing one is no failure: it takes
  // the default, or keeps its present value if no default was given. A wrong or unsupported type
  // sets m_bFailed, which stays set, so LoadState learns of it even if DoPropExchange ignores what
  // a PX_ function returned.
  BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vt, void* pv, const void* pvDefault) override {
    auto it = m_props.find(pszPropName);
    if (it == m_props.end()) {
      if (pvDefault) {
        switch (vt) {
          case VT_I2: *static_cast<short*>(pv) = *static_cast<const short*>(pvDefault); break;
          case VT_BOOL: *static_cast<BOOL*>(pv) = *static_cast<const BOOL*>(pvDefault); break;
          case VT_I4: *static_cast<long*>(pv) = *static_cast<const long*>(pvDefault); break;
          case VT_UI4: *static_cast<DWORD*>(pv) = *static_cast<const DWORD*>(pvDefault); break;
          // For text pvDefault is the characters themselves, as PX_String passes them; for the
          // other types it is the address of a value.
          case VT_BSTR: *static_cast<CString*>(pv) = static_cast<LPCSTR>(pvDefault); break;
          default: return Fail();
        }
      }
      return TRUE;
    }
    const PropValue& v = it->second;
    // There is no conversion between types: a VT_I2 record asked for as VT_I4 fails the load.
    // Changing the type of a property therefore makes earlier streams unreadable unless
    // DoPropExchange handles their version.
    if (v.vt != vt) return Fail();
    switch (vt) {
      case VT_I2: *static_cast<short*>(pv) = static_cast<short>(v.num); break;
      case VT_BOOL: *static_cast<BOOL*>(pv) = v.num ? TRUE : FALSE; break;
      case VT_I4: *static_cast<long*>(pv) = v.num; break;
      case VT_UI4: *static_cast<DWORD*>(pv) = static_cast<DWORD>(v.num); break;
      case VT_BSTR: *static_cast<CString*>(pv) = CString(v.text.data(), static_cast<int>(v.text.size())); break;
      default: return Fail();
    }
    return TRUE;
  }
  BOOL Failed() const { return m_bFailed; }

 private:
  BOOL Fail() {
    m_bFailed = TRUE;
    return FALSE;
  }
  const PropMap& m_props;
  BOOL m_bFailed = FALSE;
};

// Treats a short read as an error. A stream may report success with fewer bytes than asked, for
// instance at its end, and the rest of the buffer would then be parsed as if it had been read.
HRESULT ReadAll(IStream* pStm, void* pv, ULONG cb) {
  ULONG got = 0;
  HRESULT hr = pStm->Read(pv, cb, &got);
  if (FAILED(hr)) return hr;
  return got == cb ? S_OK : STG_E_READFAULT;
}

// The notify window that runs calls posted to a control's thread.
constexpr UINT WM_NV_RUNPOSTED = WM_APP + 0x3F10;
constexpr const char* kNotifyClass = "NvOleControlNotify";

// Runs one posted call for each WM_NV_RUNPOSTED message. The window's user data holds the control:
// EnsureNotifyWindow sets it and the destructor zeroes it, and with a zero there the message does
// nothing.
LRESULT CALLBACK NotifyWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NV_RUNPOSTED) {
    auto* pCtl = reinterpret_cast<COleControl*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    // The control may go away inside (the call held its last reference):
    // nothing here touches it afterwards.
    if (pCtl) {
      // Posted calls come from the message loop and not through a COM method, so the switch to the
      // control's module state has to happen here.
      AFX_MANAGE_STATE(pCtl->GetModuleState());
      pCtl->RunNextPosted();
    }
    return 0;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

// ------------------------------------------------------------ exchange helpers

BOOL CPropExchange::ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) {
  dwVersionLoaded = dwVersionDefault;
  m_dwVersion = dwVersionDefault;
  return TRUE;
}

// The PX_ forms without a default pass null, so a load or reset leaves the variable alone when the
// name is missing. A property that has to return to a known value in OnResetState needs the form
// with a default.
BOOL AFXAPI PX_Short(CPropExchange* pPX, LPCSTR pszPropName, short& sValue) {
  return pPX->ExchangeProp(pszPropName, VT_I2, &sValue, nullptr);
}
BOOL AFXAPI PX_Short(CPropExchange* pPX, LPCSTR pszPropName, short& sValue, short sDefault) {
  return pPX->ExchangeProp(pszPropName, VT_I2, &sValue, &sDefault);
}
BOOL AFXAPI PX_Long(CPropExchange* pPX, LPCSTR pszPropName, long& lValue) {
  return pPX->ExchangeProp(pszPropName, VT_I4, &lValue, nullptr);
}
BOOL AFXAPI PX_Long(CPropExchange* pPX, LPCSTR pszPropName, long& lValue, long lDefault) {
  return pPX->ExchangeProp(pszPropName, VT_I4, &lValue, &lDefault);
}
BOOL AFXAPI PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue) {
  return pPX->ExchangeProp(pszPropName, VT_BOOL, &bValue, nullptr);
}
BOOL AFXAPI PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault) {
  return pPX->ExchangeProp(pszPropName, VT_BOOL, &bValue, &bDefault);
}
BOOL AFXAPI PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue) {
  return pPX->ExchangeProp(pszPropName, VT_BSTR, &strValue, nullptr);
}
BOOL AFXAPI PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, LPCSTR lpszDefault) {
  // A null default becomes empty text. Passed on as null it would mean "no default", and the old
  // string would stay in place.
  return pPX->ExchangeProp(pszPropName, VT_BSTR, &strValue, lpszDefault ? lpszDefault : "");
}

// ------------------------------------------------------------ dispatch helpers

namespace nv::mfc::ole {

// Converts argument i, counted from the left, to vt. rgvarg holds the arguments last to first, so
// with three of them i = 0 reads index 2 and i = 2 reads index 0. i must be below cArgs or the
// unsigned subtraction wraps. out must be an initialised VARIANT, since what it held is freed; on
// success the caller has to clear it.
HRESULT CoerceArg(DISPPARAMS* p, UINT i, VARTYPE vt, VARIANT* out, UINT* puArgErr) {
  UINT idx = p->cArgs - 1 - i;
  VARIANT* src = &p->rgvarg[idx];
  HRESULT hr;
  if (vt == VT_VARIANT) {
    hr = VariantCopyInd(out, src);
  } else {
    VARIANT tmp;
    VariantInit(&tmp);
    // An argument may arrive as a VT_BYREF pointer. VariantCopyInd follows it, so the conversion
    // works on a plain value and the caller's variable is not changed.
    hr = VariantCopyInd(&tmp, src);
    if (SUCCEEDED(hr)) hr = VariantChangeType(out, &tmp, 0, vt);
    VariantClear(&tmp);
  }
  if (FAILED(hr)) {
    // The index reported is the position in rgvarg, as IDispatch::Invoke defines it, not the
    // number counted from the left.
    if (puArgErr) *puArgErr = idx;
    return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Stores an int as an automation result, with VT_I4 for a vt other than VT_BOOL. r must not be
// null, and it is overwritten without being cleared, so it must hold nothing that needs freeing.
// True is -1 in automation, which is why v is mapped and not copied.
void PutIntResult(VARIANT* r, VARTYPE vt, int v) {
  if (vt == VT_BOOL) {
    r->vt = VT_BOOL;
    r->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    r->vt = VT_I4;
    r->lVal = v;
  }
}

// Picks getter or setter from the call flags, testing for a put first. A put takes exactly one
// argument, the new value, and a get takes none. DISPATCH_METHOD counts as a get because
// automation clients may set both flags when they read a value.
HRESULT InvokeProperty(CCmdTarget* t, WORD wFlags, DISPPARAMS* p, VARIANT* r, UINT* e, VARTYPE,
                       HRESULT (*get)(CCmdTarget*, VARIANT*), HRESULT (*set)(CCmdTarget*, DISPPARAMS*, UINT*)) {
  if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    return set(t, p, e);
  }
  if (wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
    if (p->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    VARIANT local;
    VariantInit(&local);
    // A caller that wants no result passes null. The getter then writes to local, which is cleared
    // so that a string or object in it does not leak; when r is used, local is still empty and
    // clearing it has no effect.
    HRESULT hr = get(t, r ? r : &local);
    VariantClear(&local);
    return hr;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace nv::mfc::ole

// ------------------------------------------------------------ connection points

struct COleControl::XConnPt final : public IConnectionPoint {
  // One connection point holds the sinks for one interface. piid is the interface it reports;
  // piidAlt, if given, is a second one accepted from sinks that lack the first. Both pointers are
  // kept as they are, so the ids must outlive the object.
  XConnPt(COleControl* pOwner, const IID* piid, const IID* piidAlt) : m_pOwner(pOwner), m_piid(piid), m_piidAlt(piidAlt) {}
  virtual ~XConnPt() {
    // Runs from the control's destructor and drops the sinks still connected. Slots emptied by
    // Unadvise are null.
    for (int i = 0; i < m_sinks.GetSize(); ++i)
      if (IUnknown* p = m_sinks.GetAt(i)) p->Release();
  }
  XConnPt(const XConnPt&) = delete;
  XConnPt& operator=(const XConnPt&) = delete;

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
  // The count belongs to the control, so a host holding just a connection point keeps the whole
  // control alive, and this object must not delete itself.
  STDMETHOD_(ULONG, AddRef)() override { return m_pOwner->ExternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_pOwner->ExternalRelease(); }
  STDMETHOD(GetConnectionInterface)(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = *m_piid;
    return S_OK;
  }
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override {
    return m_pOwner->ExternalQueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(ppCPC));
  }
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink) return E_POINTER;
    IUnknown* p = nullptr;
    // A sink may know only IDispatch, so the alternative id is tried after the exact one. The
    // reference obtained here passes to m_sinks and is given back in Unadvise or the destructor.
    if (FAILED(pUnkSink->QueryInterface(*m_piid, reinterpret_cast<void**>(&p))) &&
        (!m_piidAlt || FAILED(pUnkSink->QueryInterface(*m_piidAlt, reinterpret_cast<void**>(&p)))))
      return CONNECT_E_CANNOTCONNECT;
    std::lock_guard<std::mutex> lock(m_lock);
    DWORD cookie = m_sinks.Add(p);
    // A cookie of 0 means the list did not take the sink, so its reference is dropped here.
    if (!cookie) {
      p->Release();
      return CONNECT_E_ADVISELIMIT;
    }
    *pdwCookie = cookie;
    return S_OK;
  }
  STDMETHOD(Unadvise)(DWORD dwCookie) override {
    IUnknown* p;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      p = m_sinks.GetUnknown(dwCookie);
      if (!p) return CONNECT_E_NOCONNECTION;
      m_sinks.Remove(dwCookie);
    }
    // Released outside the lock: Release may run host code that calls back into this connection
    // point, and locking a std::mutex twice on one thread is not allowed.
    p->Release();
    return S_OK;
  }
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return E_NOTIMPL;
  }

  // The sink in slot i with a reference for the caller; false past the end.
  bool SinkAt(int i, IUnknown** pp) {
    // Delivery fetches one slot at a time under the lock and calls the sink outside it, so a
    // handler may itself call Advise or Unadvise. The added reference keeps the sink alive if it
    // is disconnected meanwhile. An emptied slot gives true with a null pointer, which the callers
    // skip.
    std::lock_guard<std::mutex> lock(m_lock);
    if (i >= m_sinks.GetSize()) return false;
    *pp = m_sinks.GetAt(i);
    if (*pp) (*pp)->AddRef();
    return true;
  }
  int Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sinks.GetConnectionCount();
  }

  COleControl* m_pOwner;
  const IID* m_piid;
  const IID* m_piidAlt;
  std::mutex m_lock;
  CComDynamicUnkArray m_sinks;
};

// ------------------------------------------------------------ the COM object

class COleControl::XControl final : public IDispatch,
                                    public IConnectionPointContainer,
                                    public IProvideClassInfo2,
                                    public IOleObject,
                                    public IOleControl,
                                    public IOleInPlaceObjectWindowless,
                                    public IOleInPlaceActiveObject,
                                    public IViewObject2,
                                    public IPersistStreamInit,
                                    public ISpecifyPropertyPages {
 public:
  // XControl holds nothing but the back pointer. The control creates it in its constructor and
  // deletes it in its destructor, so m_p stays valid for its whole life.
  explicit XControl(COleControl* p) : m_p(p) {}

  // IUnknown: the control's identity.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return m_p->ExternalQueryInterface(riid, ppv); }
  STDMETHOD_(ULONG, AddRef)() override { return m_p->ExternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_p->ExternalRelease(); }

  // Gives the address of the base that implements riid, or null. The casts matter because each
  // interface base may have its own address in the object. No reference is added;
  // ExternalQueryInterface does that.
  void* Find(REFIID riid) {
    // COM compares IUnknown pointers to decide whether two interfaces belong to one object, so
    // this query must give the same address each time. GetControllingUnknown uses the same
    // IOleObject cast; change the two together.
    if (riid == IID_IUnknown) return static_cast<IOleObject*>(this);
    if (riid == IID_IDispatch || riid == m_p->GetPrimaryIID()) return static_cast<IDispatch*>(this);
    if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    if (riid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (riid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless)
      return static_cast<IOleInPlaceObjectWindowless*>(this);
    if (riid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (riid == IID_IViewObject || riid == IID_IViewObject2) return static_cast<IViewObject2*>(this);
    if (riid == IID_IPersist || riid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
    if (riid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
    return nullptr;
  }

  // IDispatch
  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    // Reports 1 only if GetTypeInfo really delivers, so a control whose primary interface has no
    // type description answers 0.
    ITypeInfo* ti = nullptr;
    *pctinfo = SUCCEEDED(GetTypeInfo(0, 0, &ti)) ? 1 : 0;
    if (ti) ti->Release();
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT itinfo, LCID, ITypeInfo** pptinfo) override {
    if (!pptinfo) return E_POINTER;
    *pptinfo = nullptr;
    if (itinfo != 0) return DISP_E_BADINDEX;
    return nv::com::GetInterfaceTypeInfo(GUID_NULL, 0, 0, m_p->GetPrimaryIID(), pptinfo);
  }
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgdispid) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    // The host calls in with its own module state. Control code may load resources or use module
    // data, so the control's state is put in place first; the macro restores the former one on
    // return.
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->GetIDsOfNames(rgszNames, cNames, rgdispid);
  }
  STDMETHOD(Invoke)(DISPID dispid, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pParams, VARIANT* pvarResult,
                    EXCEPINFO* pExcep, UINT* puArgErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->InvokeDispatch(dispid, wFlags, pParams, pvarResult, pExcep, puArgErr);
  }

  // IConnectionPointContainer
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    XConnPt* cp = nullptr;
    // The event point is found under the exact event interface id. IDispatch does not lead to it
    // here, even though its Advise accepts sinks that offer just IDispatch.
    if (m_p->m_piidEvents && riid == *m_p->m_piidEvents) cp = m_p->m_pEventCP;
    else if (riid == IID_IPropertyNotifySink) cp = m_p->m_pNotifyCP;
    if (!cp) return CONNECT_E_NOCONNECTION;
    cp->AddRef();
    *ppCP = cp;
    return S_OK;
  }

  // IProvideClassInfo2
  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override {
    if (!ppTI) return E_POINTER;
    *ppTI = nullptr;
    return nv::com::GetInterfaceTypeInfo(GUID_NULL, 0, 0, m_p->m_clsid, ppTI);
  }
  STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) override {
    if (!pGUID) return E_POINTER;
    // Lets a host find out which interface to connect for events. A control without events, or a
    // request for another kind of id, gets GUID_NULL and E_INVALIDARG.
    if (dwGuidKind == GUIDKIND_DEFAULT_SOURCE_DISP_IID && m_p->m_piidEvents) {
      *pGUID = *m_p->m_piidEvents;
      return S_OK;
    }
    *pGUID = GUID_NULL;
    return E_INVALIDARG;
  }

  // IOleObject
  STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->SetClientSiteImpl(pClientSite);
  }
  STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) override {
    if (!ppClientSite) return E_POINTER;
    *ppClientSite = m_p->m_pClientSite;
    if (*ppClientSite) (*ppClientSite)->AddRef();
    return S_OK;
  }
  STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHOD(Close)(DWORD dwSaveOption) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->CloseImpl(dwSaveOption);
  }
  STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk) override {
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetClipboardData)(DWORD, IDataObject** ppDataObject) override {
    if (ppDataObject) *ppDataObject = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(DoVerb)(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG, HWND hwndParent,
                    LPCRECT lprcPosRect) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->DoVerbImpl(iVerb, lpmsg, pActiveSite, hwndParent, lprcPosRect);
  }
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) override {
    if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
    return OLE_S_USEREG;
  }
  STDMETHOD(Update)() override { return S_OK; }
  STDMETHOD(IsUpToDate)() override { return S_OK; }
  STDMETHOD(GetUserClassID)(CLSID* pClsid) override {
    if (!pClsid) return E_POINTER;
    *pClsid = m_p->m_clsid;
    return S_OK;
  }
  STDMETHOD(GetUserType)(DWORD, LPOLESTR* pszUserType) override {
    if (!pszUserType) return E_POINTER;
    *pszUserType = nullptr;
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    CString name;
    UINT ids = m_p->GetUserTypeNameID();
    // Without a name of its own the control answers OLE_S_USEREG, which sends the host to the
    // registry for it. That is a success code, with *pszUserType left null.
    if (!ids || !name.LoadString(ids)) return OLE_S_USEREG;
    std::u16string w = nv::com::Utf8ToUtf16(std::string_view(name.GetString(), static_cast<size_t>(name.GetLength())));
    // The host frees the text with CoTaskMemFree, so it has to come from the matching allocator.
    // The extra element holds the terminating zero.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
    *pszUserType = out;
    return S_OK;
  }
  STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override {
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!psizel) return E_POINTER;
    // The extent is kept for GetExtent and is separate from m_rcPos; setting it does not move or
    // resize the window.
    m_p->m_cxyExtent = *psizel;
    return S_OK;
  }
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override {
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!psizel) return E_POINTER;
    *psizel = m_p->m_cxyExtent;
    return S_OK;
  }
  STDMETHOD(Advise)(IAdviseSink*, DWORD* pdwConnection) override {
    if (pdwConnection) *pdwConnection = 0;
    return E_NOTIMPL;
  }
  STDMETHOD(Unadvise)(DWORD) override { return OLE_E_NOCONNECTION; }
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) override {
    if (!pdwStatus) return E_POINTER;
    *pdwStatus = dwAspect == DVASPECT_CONTENT ? m_p->GetMiscStatus() : 0;
    return S_OK;
  }
  STDMETHOD(SetColorScheme)(tagLOGPALETTE*) override { return E_NOTIMPL; }

  // IOleControl
  STDMETHOD(GetControlInfo)(CONTROLINFO* pCI) override {
    if (!pCI) return E_POINTER;
    pCI->hAccel = nullptr;
    pCI->cAccel = 0;
    pCI->dwFlags = 0;
    return S_OK;
  }
  STDMETHOD(OnMnemonic)(MSG*) override { return S_OK; }
  STDMETHOD(OnAmbientPropertyChange)(DISPID dispID) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    m_p->OnAmbientPropertyChange(dispID);
    return S_OK;
  }
  STDMETHOD(FreezeEvents)(BOOL bFreeze) override { return m_p->FreezeEventsImpl(bFreeze); }

  // IOleWindow, IOleInPlaceObject(Windowless)
  STDMETHOD(GetWindow)(HWND* phwnd) override {
    // A control that has no window, because it is inactive or windowless, gives a null handle and
    // E_FAIL.
    if (!phwnd) return E_POINTER;
    *phwnd = m_p->m_hWnd;
    return *phwnd ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(InPlaceDeactivate)() override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->InPlaceDeactivateImpl();
  }
  STDMETHOD(UIDeactivate)() override { return S_OK; }
  STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override {
    return m_p->SetObjectRectsImpl(lprcPosRect, lprcClipRect);
  }
  STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }
  STDMETHOD(OnWindowMessage)(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override {
    LRESULT r = 0;
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    // S_FALSE tells the host that the message was not handled and default processing is still to
    // be done. r starts at 0, so *plResult is defined in that case too.
    BOOL handled = m_p->OnWindowlessMessage(msg, wParam, lParam, &r);
    if (plResult) *plResult = r;
    return handled ? S_OK : S_FALSE;
  }
  STDMETHOD(GetDropTarget)(IDropTarget** ppDropTarget) override {
    if (ppDropTarget) *ppDropTarget = nullptr;
    return E_NOTIMPL;
  }

  // IOleInPlaceActiveObject
  STDMETHOD(TranslateAccelerator)(LPMSG) override { return S_FALSE; }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }

  // IViewObject2
  STDMETHOD(Draw)(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL,
                  BOOL (*)(ULONG_PTR), ULONG_PTR) override {
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->DrawImpl(hdcDraw, lprcBounds);
  }
  STDMETHOD(GetColorSet)(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, tagLOGPALETTE** ppColorSet) override {
    if (ppColorSet) *ppColorSet = nullptr;
    return S_FALSE;
  }
  STDMETHOD(Freeze)(DWORD, LONG, void*, DWORD* pdwFreeze) override {
    if (pdwFreeze) *pdwFreeze = 0;
    return E_NOTIMPL;
  }
  STDMETHOD(Unfreeze)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetAdvise)(DWORD, DWORD, IAdviseSink* pAdvSink) override {
    // The new sink is referenced before the old one is released. If the host sets the same sink
    // again, the other order could free it in between.
    if (pAdvSink) pAdvSink->AddRef();
    if (m_p->m_pViewAdviseSink) m_p->m_pViewAdviseSink->Release();
    m_p->m_pViewAdviseSink = pAdvSink;
    return S_OK;
  }
  STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override {
    if (pAspects) *pAspects = DVASPECT_CONTENT;
    if (pAdvf) *pAdvf = 0;
    if (ppAdvSink) {
      *ppAdvSink = m_p->m_pViewAdviseSink;
      if (*ppAdvSink) (*ppAdvSink)->AddRef();
    }
    return S_OK;
  }
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) override {
    // The line index and target device make no difference here, so the IOleObject overload gives
    // the answer.
    return GetExtent(dwDrawAspect, lpsizel);
  }

  // IPersistStreamInit
  STDMETHOD(GetClassID)(CLSID* pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = m_p->m_clsid;
    return S_OK;
  }
  // S_OK means there are changes to save and S_FALSE means none. Both are success codes, so a
  // caller has to compare the value itself.
  STDMETHOD(IsDirty)() override { return m_p->IsModified() ? S_OK : S_FALSE; }
  STDMETHOD(Load)(LPSTREAM pStm) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    return m_p->LoadState(pStm);
  }
  STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty) override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    HRESULT hr = m_p->SaveState(pStm);
    // The modified mark is removed only after a successful save and if the host asks for it. A
    // host that saves a copy passes FALSE and the control stays modified.
    if (SUCCEEDED(hr) && fClearDirty) m_p->SetModifiedFlag(FALSE);
    return hr;
  }
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) override {
    if (!pCbSize) return E_POINTER;
    // The size is measured by saving into memory, plus 8 bytes of magic and length. A single short
    // named "Size" takes 2 + 4 + 2 + 2 = 10 bytes, so the answer would be 18. It fits the present
    // values and grows with their text.
    CSavePropExchange px;
    m_p->DoPropExchange(&px);
    pCbSize->QuadPart = 8 + px.m_bytes.size();
    return S_OK;
  }
  STDMETHOD(InitNew)() override {
    AFX_MANAGE_STATE(m_p->m_pModuleState);
    m_p->OnResetState();
    // Setting the defaults may have marked the control as modified; a new control starts out
    // unmodified, so the mark is removed afterwards.
    m_p->SetModifiedFlag(FALSE);
    return S_OK;
  }

  // ISpecifyPropertyPages
  STDMETHOD(GetPages)(CAUUID* pPages) override {
    if (!pPages) return E_POINTER;
    pPages->cElems = 0;
    pPages->pElems = nullptr;
    ULONG n = 0;
    LPCLSID ids = m_p->GetPropPageIDs(n);
    // Having no pages is a valid answer: the count is 0, the pointer null and the result S_OK.
    if (!n || !ids) return S_OK;
    // The host frees the array with CoTaskMemFree, so it gets a copy and the ids from
    // GetPropPageIDs stay with the control.
    auto* out = static_cast<GUID*>(CoTaskMemAlloc(n * sizeof(GUID)));
    if (!out) return E_OUTOFMEMORY;
    std::copy(ids, ids + n, out);
    pPages->cElems = n;
    pPages->pElems = out;
    return S_OK;
  }

 private:
  COleControl* m_p;
};

// ------------------------------------------------------------ the control

BEGIN_MESSAGE_MAP(COleControl, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
END_MESSAGE_MAP()

const AFX_DISPMAP* PASCAL COleControl::GetThisDispatchMap() {
  // The root of the map chain. The loops that walk it stop at an entry with a null name and at a
  // map without a base function, so both endings have to be present.
  static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, 0, FALSE, nullptr}};
  static const AFX_DISPMAP map = {nullptr, entries};
  return &map;
}
const AFX_DISPMAP* COleControl::GetDispatchMap() const { return GetThisDispatchMap(); }
const AFX_EVENTMAP* PASCAL COleControl::GetThisEventMap() {
  static const AFX_EVENTMAP_ENTRY entries[] = {{nullptr, DISPID_UNKNOWN, nullptr}};
  static const AFX_EVENTMAP map = {nullptr, entries};
  return &map;
}
const AFX_EVENTMAP* COleControl::GetEventMap() const { return GetThisEventMap(); }

// The creating thread becomes the control's thread: events may fire there, and the notify window
// made here belongs to it. The module's object count stays raised until the destructor lowers it.
// The event connection point comes later, in InitializeIIDs.
COleControl::COleControl() : m_pModuleState(AfxGetModuleState()), m_dwThreadId(GetCurrentThreadId()) {
  ++m_pModuleState->m_nObjectCount;
  m_pCom = new XControl(this);
  m_pNotifyCP = new XConnPt(this, &IID_IPropertyNotifySink, nullptr);
  EnsureNotifyWindow();
}

COleControl::~COleControl() {
  if (m_hWndNotify) {
    // Cleared before the window goes, so a message delivered during its destruction does not reach
    // a control that is being torn down.
    SetWindowLongPtr(m_hWndNotify, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWndNotify);
  }
  delete m_pEventCP;
  delete m_pNotifyCP;
  // These releases run host code, which might still call the control through a COM pointer it
  // holds. m_pCom is what such pointers lead to, so it must be deleted after them.
  if (m_pAmbientDispatch) m_pAmbientDispatch->Release();
  if (m_pViewAdviseSink) m_pViewAdviseSink->Release();
  if (m_pInPlaceSiteWndless) m_pInPlaceSiteWndless->Release();
  if (m_pInPlaceSite) m_pInPlaceSite->Release();
  if (m_pControlSite) m_pControlSite->Release();
  if (m_pClientSite) m_pClientSite->Release();
  delete m_pCom;
  --m_pModuleState->m_nObjectCount;
}

// Call this before a host can reach the control. A second call deletes the event connection point,
// and pointers handed out by FindConnectionPoint would dangle, since their references count on the
// control and not on the connection point.
void COleControl::InitializeIIDs(const IID* piidPrimary, const IID* piidEvents) {
  m_piidPrimary = piidPrimary;
  m_piidEvents = piidEvents;
  delete m_pEventCP;
  m_pEventCP = piidEvents ? new XConnPt(this, piidEvents, &IID_IDispatch) : nullptr;
}

// The pointer comes without a reference of its own; a caller that keeps it has to add one.
LPUNKNOWN COleControl::GetControllingUnknown() { return static_cast<IOleObject*>(m_pCom); }

ULONG COleControl::ExternalAddRef() { return ++m_dwRef; }

// At zero the control is finished. During destruction outside code may add and drop a reference
// again, taking the count from 0 to 1 and back; m_bFinalReleased stops that from deleting a second
// time. The result is a local copy because the object may be gone by then.
ULONG COleControl::ExternalRelease() {
  ULONG n = --m_dwRef;
  if (n == 0 && !m_bFinalReleased) {
    m_bFinalReleased = TRUE;
    OnFinalRelease();
  }
  return n;
}

HRESULT COleControl::ExternalQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = m_pCom->Find(riid);
  if (!*ppv) return E_NOINTERFACE;
  ExternalAddRef();
  return S_OK;
}

void COleControl::OnFinalRelease() {
  // Deleting a CWnd whose window lives destroys the window first.
  delete this;
}

void COleControl::PostNcDestroy() {
  // The window comes and goes with in-place activation; the object lives
  // as long as its references.
}

// ------------------------------------------------------------ maps

void COleControl::GetDispEntries(std::vector<std::pair<DISPID, const AFX_DISPMAP_ENTRY*>>& out) const {
  // Lists the dispatch entries of the whole chain with their ids, most derived class first.
  // FindDispEntry repeats the same walk and id rule; a change to one must be made in the other, or
  // GetIDsOfNames would hand out ids that InvokeDispatch cannot find.
  out.clear();
  WORD depth = 0;
  for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (UINT i = 0; map->lpEntries[i].lpszName; ++i) {
      const AFX_DISPMAP_ENTRY& e = map->lpEntries[i];
      // An entry without a fixed id gets one from its place: position counted from 1 in the low
      // word, map depth counted from 0 in the high word. The third entry of the first base map
      // gets MAKELONG(3, 1) = 0x00010003, or 65539. Inserting an entry or a class level shifts
      // such ids.
      DISPID id = e.lDispID != DISPID_UNKNOWN ? e.lDispID : static_cast<DISPID>(MAKELONG(i + 1, depth));
      out.emplace_back(id, &e);
    }
    ++depth;
  }
}

// The first match wins, so an entry in a derived class hides a base entry with the same id.
// pAssigned may be null and is not written when nothing is found.
const AFX_DISPMAP_ENTRY* COleControl::FindDispEntry(DISPID dispid, DISPID* pAssigned) const {
  WORD depth = 0;
  for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (UINT i = 0; map->lpEntries[i].lpszName; ++i) {
      const AFX_DISPMAP_ENTRY& e = map->lpEntries[i];
      DISPID id = e.lDispID != DISPID_UNKNOWN ? e.lDispID : static_cast<DISPID>(MAKELONG(i + 1, depth));
      if (id == dispid) {
        if (pAssigned) *pAssigned = id;
        return &e;
      }
    }
    ++depth;
  }
  return nullptr;
}

void COleControl::GetEventEntries(std::vector<const AFX_EVENTMAP_ENTRY*>& out) const {
  out.clear();
  for (const AFX_EVENTMAP* map = GetEventMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (UINT i = 0; map->lpEntries[i].pszName; ++i) out.push_back(&map->lpEntries[i]);
}

// The walk starts at the most derived map, so a derived event takes precedence over a base event
// with the same id.
const AFX_EVENTMAP_ENTRY* COleControl::FindEventEntry(DISPID dispid) const {
  for (const AFX_EVENTMAP* map = GetEventMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (UINT i = 0; map->lpEntries[i].pszName; ++i)
      if (map->lpEntries[i].dispid == dispid) return &map->lpEntries[i];
  return nullptr;
}

HRESULT COleControl::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid) {
  if (!rgszNames || !rgdispid || cNames == 0) return E_INVALIDARG;
  // The slots are preset so that a failure leaves no stale id for the caller to use.
  for (UINT i = 0; i < cNames; ++i) rgdispid[i] = DISPID_UNKNOWN;
  std::string name = nv::com::ToUtf8(rgszNames[0]);
  std::vector<std::pair<DISPID, const AFX_DISPMAP_ENTRY*>> entries;
  GetDispEntries(entries);
  for (const auto& [id, e] : entries) {
    // Case is ignored, as callers from case-insensitive languages need. The entries come derived
    // class first, so a redefined name gives the derived id.
    if (strcasecmp(e->lpszName, name.c_str()) == 0) {
      rgdispid[0] = id;
      // Named parameters are not served: a name past the member's is unknown.
      return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT COleControl::InvokeDispatch(DISPID dispid, WORD wFlags, DISPPARAMS* pParams, VARIANT* pvarResult,
                                    EXCEPINFO*, UINT* puArgErr) {
  if (!pParams) return E_INVALIDARG;
  if (pParams->cArgs && !pParams->rgvarg) return E_INVALIDARG;
  const AFX_DISPMAP_ENTRY* e = FindDispEntry(dispid);
  if (!e) return DISP_E_MEMBERNOTFOUND;
  // A property put names its value DISPID_PROPERTYPUT; anything else named is refused.
  if (pParams->cNamedArgs > 1 ||
      (pParams->cNamedArgs == 1 &&
       (!(wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) || pParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
    return DISP_E_NONAMEDARGS;
  // Callers of Invoke need not initialise the result, while handlers may write it without
  // clearing, as PutIntResult does. A handler that sets nothing leaves it VT_EMPTY.
  if (pvarResult) VariantInit(pvarResult);
  // Handlers run in the control's own code; keep it alive across the call.
  ExternalAddRef();
  HRESULT hr = e->pfnInvoke(this, wFlags, pParams, pvarResult, puArgErr);
  ExternalRelease();
  return hr;
}

// ------------------------------------------------------------ events

BOOL COleControl::IsOnControlThread() const { return GetCurrentThreadId() == m_dwThreadId; }

int COleControl::GetEventSinkCount() { return m_pEventCP ? m_pEventCP->Count() : 0; }

// pbParams is a zero-terminated string with one VARTYPE byte per argument; null means no
// arguments. The values that follow must match it in number and type, as nothing can check them.
// An event with a long and a text passes the bytes 3 and 8 (VT_I4 and VT_BSTR), then the two
// values.
void AFX_CDECL COleControl::FireEvent(DISPID dispid, const BYTE* pbParams, ...) {
  va_list args;
  va_start(args, pbParams);
  FireEventV(dispid, pbParams, args);
  va_end(args);
}

// Builds the arguments once and offers them to the sinks in slot order, ignoring what they return.
// Events fired while frozen are dropped, not kept for later.
void COleControl::FireEventV(DISPID dispid, const BYTE* pbParams, va_list args) {
  if (!IsOnControlThread()) {
    // The sinks live in the host's apartment; a call from here would run
    // host code on a thread it never expects. PostToControlThread is the way.
    TRACE("COleControl::FireEvent: event %ld fired from a foreign thread; no sink called\n",
          static_cast<long>(dispid));
    return;
  }
  if (!m_pEventCP || AreEventsFrozen()) return;

  const char* vts = reinterpret_cast<const char*>(pbParams ? pbParams : reinterpret_cast<const BYTE*>(""));
  UINT n = static_cast<UINT>(std::strlen(vts));
  // Up to eight arguments use the stack and a longer list goes to the heap; argv points to
  // whichever is in use.
  VARIANT local[8];
  std::vector<VARIANT> heap;
  VARIANT* argv = local;
  if (n > 8) {
    heap.resize(n);
    argv = heap.data();
  }
  // DISPPARAMS holds the arguments last to first.
  for (UINT i = 0; i < n; ++i) {
    // With n = 3 the first argument goes to argv[2] and the last to argv[0].
    VARIANT& v = argv[n - 1 - i];
    VariantInit(&v);
    switch (static_cast<VARTYPE>(static_cast<unsigned char>(vts[i]))) {
      // Variadic arguments are promoted: short, BYTE and BOOL arrive as int and float arrives as
      // double. They have to be read as those types and narrowed afterwards.
      case VT_I2: v.vt = VT_I2; v.iVal = static_cast<SHORT>(va_arg(args, int)); break;
      // int and long both arrive in a full slot; the low half is the value.
      case VT_I4: v.vt = VT_I4; v.lVal = static_cast<LONG>(va_arg(args, int)); break;
      case VT_UI1: v.vt = VT_UI1; v.bVal = static_cast<BYTE>(va_arg(args, int)); break;
      case VT_BOOL: v.vt = VT_BOOL; v.boolVal = va_arg(args, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
      case VT_R4: v.vt = VT_R4; v.fltVal = static_cast<FLOAT>(va_arg(args, double)); break;
      case VT_R8: v.vt = VT_R8; v.dblVal = va_arg(args, double); break;
      case VT_BSTR: {
        LPCSTR s = va_arg(args, LPCSTR);
        // A null text is sent as an empty one. v owns the new BSTR, which the VariantClear calls
        // at the end free.
        std::u16string w = nv::com::Utf8ToUtf16(s ? s : "");
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        break;
      }
      case VT_DISPATCH:
      case VT_UNKNOWN: {
        IUnknown* p = va_arg(args, IUnknown*);
        // VariantClear gives back one reference per object, so the array needs its own; the
        // caller's is left alone.
        if (p) p->AddRef();
        v.vt = static_cast<VARTYPE>(static_cast<unsigned char>(vts[i]));
        v.punkVal = p;
        break;
      }
      case VT_VARIANT: {
        const VARIANT* p = va_arg(args, const VARIANT*);
        // A null pointer leaves v as VT_EMPTY from VariantInit. Otherwise v is a copy, so the
        // caller's VARIANT is not freed here.
        if (p) VariantCopy(&v, p);
        break;
      }
      default:
        TRACE("COleControl::FireEvent: event %ld has an unsupported parameter type %d\n", static_cast<long>(dispid),
              static_cast<int>(static_cast<unsigned char>(vts[i])));
        // An unknown type also has an unknown size, so the later arguments cannot be found and the
        // event is given up. Slots not reached yet may be uninitialised, so clearing covers the
        // ones built: with n = 3 and a bad second type, that is argv[2].
        for (UINT j = 0; j < i; ++j) VariantClear(&argv[n - 1 - j]);
        return;
    }
  }

  DISPPARAMS dp = {n ? argv : nullptr, nullptr, n, 0};
  ExternalAddRef();  // a sink may release the control from inside its handler
  IUnknown* pSink = nullptr;
  // The slot is looked up afresh on each pass, so a sink that an earlier handler disconnected is
  // not called.
  for (int i = 0; m_pEventCP->SinkAt(i, &pSink); ++i) {
    if (!pSink) continue;
    static_cast<IDispatch*>(pSink)->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr,
                                           nullptr, nullptr);
    pSink->Release();
    pSink = nullptr;
  }
  for (UINT i = 0; i < n; ++i) VariantClear(&argv[i]);
  ExternalRelease();
}

// The window class is registered once, however many controls are created and on whichever threads.
// The window belongs to the constructing thread, so its messages are handled there, and without
// WS_VISIBLE it stays hidden. If creation fails, PostToControlThread returns FALSE.
void COleControl::EnsureNotifyWindow() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = NotifyWndProc;
    wc.lpszClassName = kNotifyClass;
    RegisterClass(&wc);
  });
  m_hWndNotify = CreateWindowEx(0, kNotifyClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (m_hWndNotify) SetWindowLongPtr(m_hWndNotify, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

BOOL COleControl::PostToControlThread(std::function<void()> fn) {
  if (!fn || !m_hWndNotify) return FALSE;
  // This reference belongs to the queued call. RunNextPosted drops it after running the call, so
  // the control is not deleted while work for it is waiting.
  ExternalAddRef();
  {
    std::lock_guard<std::mutex> lock(m_postedLock);
    m_posted.push_back(std::move(fn));
  }
  if (!::PostMessage(m_hWndNotify, WM_NV_RUNPOSTED, 0, 0)) {
    std::lock_guard<std::mutex> lock(m_postedLock);
    m_posted.pop_back();
    ExternalRelease();
    return FALSE;
  }
  return TRUE;
}

void COleControl::RunNextPosted() {
  // One message per posted call: run the oldest one.
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(m_postedLock);
    if (m_posted.empty()) return;
    fn = std::move(m_posted.front());
    m_posted.erase(m_posted.begin());
  }
  // Runs outside the lock so that fn may post further calls. The release after it matches the
  // reference from PostToControlThread and may delete the control, so no member may be used beyond
  // that point.
  fn();
  ExternalRelease();
}

// Tells the property sinks that a value has changed. Call it once the new value is stored, as a
// sink may read it back at once.
void COleControl::BoundPropertyChanged(DISPID dispid) {
  IUnknown* p = nullptr;
  for (int i = 0; m_pNotifyCP->SinkAt(i, &p); ++i) {
    if (!p) continue;
    static_cast<IPropertyNotifySink*>(p)->OnChanged(dispid);
    p->Release();
    p = nullptr;
  }
}

// Asks the sinks whether a property may change, so it belongs before the change. One S_FALSE is
// enough for a refusal, but the remaining sinks are still asked. An error from a sink is not a
// refusal, and with no sinks the answer is TRUE.
BOOL COleControl::BoundPropertyRequestEdit(DISPID dispid) {
  IUnknown* p = nullptr;
  BOOL ok = TRUE;
  for (int i = 0; m_pNotifyCP->SinkAt(i, &p); ++i) {
    if (!p) continue;
    if (static_cast<IPropertyNotifySink*>(p)->OnRequestEdit(dispid) == S_FALSE) ok = FALSE;
    p->Release();
    p = nullptr;
  }
  return ok;
}

// Freezing nests: after two freezes, one thaw leaves events frozen. A thaw too many is ignored, so
// the count does not go below zero and the next freeze still takes effect.
HRESULT COleControl::FreezeEventsImpl(BOOL bFreeze) {
  if (bFreeze) ++m_nFreezeEvents;
  else if (m_nFreezeEvents > 0) --m_nFreezeEvents;
  return S_OK;
}

// ------------------------------------------------------------ persistence

void COleControl::DoPropExchange(CPropExchange*) {}

// Runs a load with nothing stored, so the defaults written in DoPropExchange are the ones used and
// there is no second list to keep in step.
void COleControl::OnResetState() {
  PropMap none;
  CLoadPropExchange px(none);
  DoPropExchange(&px);
}

HRESULT COleControl::SaveState(IStream* pStm) {
  if (!pStm) return E_POINTER;
  CSavePropExchange px;
  DoPropExchange(&px);
  // The same limit applies when loading, so a control does not write a state it could not read
  // back. It also keeps the size within the four byte length field.
  if (px.m_bytes.size() > kMaxStatePayload) return E_FAIL;
  std::vector<BYTE> out;
  // Lowest byte first, the magic lands in the stream as 4E 56 43 50.
  PutLE(out, kStateMagic, 4);
  PutLE(out, static_cast<DWORD>(px.m_bytes.size()), 4);
  out.insert(out.end(), px.m_bytes.begin(), px.m_bytes.end());
  ULONG written = 0;
  HRESULT hr = pStm->Write(out.data(), static_cast<ULONG>(out.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream can report success after taking just part of the data, which is turned into an error
  // here.
  return written == out.size() ? S_OK : STG_E_MEDIUMFULL;
}

// On success the stream stands just behind the payload, so a host may keep other data after it. A
// payload of length 0 is valid; properties then take their defaults, or keep their values where
// none is given.
HRESULT COleControl::LoadState(IStream* pStm) {
  if (!pStm) return E_POINTER;
  BYTE header[8];
  HRESULT hr = ReadAll(pStm, header, sizeof header);
  if (FAILED(hr)) return hr;
  const BYTE* p = header;
  DWORD magic = 0, len = 0;
  GetLE(p, header + 8, 4, magic);
  GetLE(p, header + 8, 4, len);
  if (magic != kStateMagic || len > kMaxStatePayload) return E_FAIL;
  std::vector<BYTE> payload(len);
  if (len && FAILED(hr = ReadAll(pStm, payload.data(), len))) return hr;
  PropMap props;
  if (!ParseProps(payload.data(), payload.data() + payload.size(), props)) return E_FAIL;

  // A value of the wrong type shows only while exchanging: keep what the
  // control had, to put it back.
  CSavePropExchange before;
  DoPropExchange(&before);
  CLoadPropExchange px(props);
  DoPropExchange(&px);
  // DoPropExchange returns nothing, so the exchange object is asked. Properties ahead of the bad
  // one have changed by now. Saving and loading run the same DoPropExchange, so the backup holds
  // the names it asks for, and replaying it puts the values back.
  if (px.Failed()) {
    PropMap old;
    ParseProps(before.m_bytes.data(), before.m_bytes.data() + before.m_bytes.size(), old);
    CLoadPropExchange restore(old);
    DoPropExchange(&restore);
    return E_FAIL;
  }
  // The values now match the stream, so there is nothing to save, even if setting them marked the
  // control as modified.
  SetModifiedFlag(FALSE);
  InvalidateControl();
  return S_OK;
}

// ------------------------------------------------------------ drawing

void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

void COleControl::OnPaint() {
  // CPaintDC is needed even if OnDraw draws nothing: it validates the window, and without that
  // WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  OnDraw(&dc, rc, CRect(dc.m_ps.rcPaint));
}

void COleControl::OnSize(UINT, int, int) {}

// Draws on a device context supplied by the host. It uses the same OnDraw as OnPaint, so drawing
// code must work from the bounds it is given and not rely on a window. Without bounds the last
// known position is used.
HRESULT COleControl::DrawImpl(HDC hdcDraw, LPCRECTL lprcBounds) {
  if (!hdcDraw) return E_INVALIDARG;
  CRect rc = m_rcPos;
  if (lprcBounds) rc.SetRect(lprcBounds->left, lprcBounds->top, lprcBounds->right, lprcBounds->bottom);
  CDC dc;
  dc.Attach(hdcDraw);
  OnDraw(&dc, rc, rc);
  // The context belongs to the host. Still attached, it would be deleted by the destructor of dc.
  dc.Detach();
  return S_OK;
}

// Asks for a repaint by the route that fits the present state: the control's own window, the
// windowless site, or the view sink. The view sink is told that the whole view changed, so lpRect
// and bErase count for the first two alone.
void COleControl::InvalidateControl(LPCRECT lpRect, BOOL bErase) {
  if (m_bInPlaceActive && !m_bWindowless && m_hWnd) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
  } else if (m_bInPlaceActive && m_bWindowless && m_pInPlaceSiteWndless) {
    m_pInPlaceSiteWndless->InvalidateRect(lpRect ? lpRect : &m_rcPos, bErase);
  } else if (m_pViewAdviseSink) {
    m_pViewAdviseSink->OnViewChange(DVASPECT_CONTENT, -1);
  }
}

// windowlessActivation is not part of the default, so a control has to override this and add the
// flag to be activated without a window.
DWORD COleControl::GetControlFlags() { return clipPaintDC; }

void COleControl::GetControlSize(int* pcx, int* pcy) const {
  if (pcx) *pcx = m_rcPos.Width();
  if (pcy) *pcy = m_rcPos.Height();
}

// Keeps the top left corner and moves the other one: at (10, 20) a size of 100 by 50 gives the
// rectangle (10, 20, 110, 70).
BOOL COleControl::SetControlSize(int cx, int cy) {
  CRect rc(m_rcPos.left, m_rcPos.top, m_rcPos.left + cx, m_rcPos.top + cy);
  return SUCCEEDED(SetObjectRectsImpl(&rc, &rc));
}

BOOL COleControl::OnWindowlessMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// ------------------------------------------------------------ activation and verbs

HRESULT COleControl::SetClientSiteImpl(IOleClientSite* pSite) {
  // The new site is referenced before the old one is released, in case the host sets the same site
  // again and the control holds its last reference.
  if (pSite) pSite->AddRef();
  if (m_pClientSite) m_pClientSite->Release();
  m_pClientSite = pSite;
  // The cached pointers came from the former site and must go with it. AmbientDispatch fetches its
  // pointer again on demand. The control site is asked for below and is optional, so users of
  // m_pControlSite have to test it.
  if (m_pAmbientDispatch) {
    m_pAmbientDispatch->Release();
    m_pAmbientDispatch = nullptr;
  }
  if (m_pControlSite) {
    m_pControlSite->Release();
    m_pControlSite = nullptr;
  }
  if (pSite) pSite->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(&m_pControlSite));
  // Called last, so an override can already read ambient properties from the new site. It also
  // runs when the site is set to null.
  OnSetClientSite();
  return S_OK;
}

void COleControl::OnSetClientSite() {}

HRESULT COleControl::DoVerbImpl(LONG iVerb, LPMSG lpmsg, IOleClientSite*, HWND hwndParent, LPCRECT lprcPosRect) {
  // The control's own handler comes first and can take over a standard verb by returning TRUE.
  if (OnDoVerb(iVerb, lpmsg, hwndParent, lprcPosRect)) return S_OK;
  switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_OPEN:
      // Opening in a separate window is not offered: OLEIVERB_OPEN activates in place like the
      // others.
      return OnEdit(lpmsg, hwndParent, lprcPosRect) ? S_OK : E_FAIL;
    case OLEIVERB_HIDE:
      if (m_hWnd) ShowWindow(SW_HIDE);
      return S_OK;
    case OLEIVERB_PROPERTIES:
      return OnProperties(lpmsg, hwndParent, lprcPosRect) ? S_OK : E_FAIL;
    case OLEIVERB_DISCARDUNDOSTATE:
      return S_OK;
    default:
      // OLE reserves the negative verbs for itself, so an unknown one is E_NOTIMPL. An unknown
      // positive verb gives OLEOBJ_S_INVALIDVERB, which is a success code.
      return iVerb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
  }
}

BOOL COleControl::OnDoVerb(LONG, LPMSG, HWND, LPCRECT) { return FALSE; }

BOOL COleControl::OnEdit(LPMSG, HWND hWndParent, LPCRECT lpRect) {
  return SUCCEEDED(InPlaceActivate(OLEIVERB_INPLACEACTIVATE, hWndParent, lpRect));
}

BOOL COleControl::OnProperties(LPMSG, HWND hWndParent, LPCRECT) {
  // The container shows the frame when it can (it knows its own window);
  // otherwise the control shows its own pages.
  if (m_pControlSite && m_pControlSite->ShowPropertyFrame() == S_OK) return TRUE;
  ULONG n = 0;
  LPCLSID pages = GetPropPageIDs(n);
  if (!n || !pages) return FALSE;
  CString name = AmbientDisplayName();
  if (name.IsEmpty()) name = "Properties";
  std::u16string caption = nv::com::Utf8ToUtf16(std::string_view(name.GetString(), static_cast<size_t>(name.GetLength())));
  LPUNKNOWN self = GetControllingUnknown();
  // The property frame is modal and runs a message loop in which the host may release the control,
  // so a reference is held until it returns.
  ExternalAddRef();
  HRESULT hr = OleCreatePropertyFrame(hWndParent, 0, 0, caption.c_str(), 1, &self, n, pages, AmbientLocaleID(), 0,
                                      nullptr);
  ExternalRelease();
  return SUCCEEDED(hr);
}

// Asks the site, tells it, records the new state and then creates a window unless the control is
// windowless. The reference in pSite passes to m_pInPlaceSite and is dropped by
// InPlaceDeactivateImpl. A control that is already active returns S_OK without taking over the
// rectangle.
HRESULT COleControl::InPlaceActivate(LONG, HWND hwndParent, LPCRECT lprcPosRect) {
  if (m_bInPlaceActive) return S_OK;
  if (!m_pClientSite) return E_UNEXPECTED;
  IOleInPlaceSite* pSite = nullptr;
  if (FAILED(m_pClientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&pSite))))
    return E_NOINTERFACE;
  if (pSite->CanInPlaceActivate() != S_OK) {
    pSite->Release();
    return E_FAIL;
  }
  BOOL windowless = FALSE;
  IOleInPlaceSiteWindowless* pWndless = nullptr;
  // Going windowless takes the control's flag, the site's interface and the site's consent. If one
  // is missing, or OnInPlaceActivateEx fails, pWndless ends up null and the windowed way is taken,
  // so m_pInPlaceSiteWndless is set exactly when m_bWindowless is.
  if ((GetControlFlags() & windowlessActivation) &&
      SUCCEEDED(pSite->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&pWndless)))) {
    if (pWndless->CanWindowlessActivate() == S_OK) {
      BOOL noRedraw = FALSE;
      windowless = SUCCEEDED(pWndless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS));
    }
    if (!windowless) {
      pWndless->Release();
      pWndless = nullptr;
    }
  }
  // A windowless activation has already been announced through OnInPlaceActivateEx; this is the
  // notice for a windowed one.
  if (!windowless) pSite->OnInPlaceActivate();

  HWND parent = hwndParent;
  if (!parent) pSite->GetWindow(&parent);
  CRect rc(0, 0, 0, 0);
  if (lprcPosRect) rc = *lprcPosRect;
  // The state is recorded before the window is created, so messages sent during CreateEx find the
  // control active and in position. The failure path needs it too: InPlaceDeactivateImpl does
  // nothing while m_bInPlaceActive is FALSE.
  m_rcPos = rc;
  m_pInPlaceSite = pSite;
  m_pInPlaceSiteWndless = pWndless;
  m_bWindowless = windowless;
  m_bInPlaceActive = TRUE;
  if (!windowless && !m_hWnd) {
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    if (!CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rc.left, rc.top, rc.Width(), rc.Height(),
                  parent, nullptr)) {
      InPlaceDeactivateImpl();
      return E_FAIL;
    }
  }
  return S_OK;
}

// Undoes InPlaceActivate. The flag is cleared first and the site pointers are taken out of the
// members before the site is called, so a nested deactivation returns at once and no reference is
// dropped twice.
HRESULT COleControl::InPlaceDeactivateImpl() {
  if (!m_bInPlaceActive) return S_OK;
  m_bInPlaceActive = FALSE;
  if (m_hWnd) DestroyWindow();
  IOleInPlaceSite* pSite = m_pInPlaceSite;
  IOleInPlaceSiteWindowless* pWndless = m_pInPlaceSiteWndless;
  m_pInPlaceSite = nullptr;
  m_pInPlaceSiteWndless = nullptr;
  // The site gets the notice that matches its activation. A windowless control holds references on
  // both interfaces, so pSite is released in either case.
  if (pWndless) {
    pWndless->OnInPlaceDeactivateEx(TRUE);
    pWndless->Release();
  } else if (pSite) {
    pSite->OnInPlaceDeactivate();
  }
  if (pSite) pSite->Release();
  m_bWindowless = FALSE;
  return S_OK;
}

// Records the rectangle and moves the window if there is one. For a windowless control m_rcPos is
// the only record of its place, and DrawImpl and InvalidateControl fall back on it.
HRESULT COleControl::SetObjectRectsImpl(LPCRECT lprcPosRect, LPCRECT) {
  if (!lprcPosRect) return E_POINTER;
  m_rcPos = *lprcPosRect;
  if (m_hWnd)
    SetWindowPos(nullptr, m_rcPos.left, m_rcPos.top, m_rcPos.Width(), m_rcPos.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  return S_OK;
}

// Ends the in-place state but keeps the client site, so the host can activate the control again.
HRESULT COleControl::CloseImpl(DWORD) {
  InPlaceDeactivateImpl();
  return S_OK;
}

// ------------------------------------------------------------ ambient properties

IDispatch* COleControl::AmbientDispatch() {
  // Fetched on first use and cached until the client site changes. The pointer is borrowed, so
  // callers do not release it.
  if (!m_pAmbientDispatch && m_pClientSite)
    m_pClientSite->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_pAmbientDispatch));
  return m_pAmbientDispatch;
}

// Reads one ambient value and converts it to vtProp. pvProp must point to the type the switch
// writes: BOOL for VT_BOOL, short for VT_I2, CString for VT_BSTR, an interface pointer for
// VT_DISPATCH. When it returns FALSE nothing has been written, so callers bring their own
// fallback.
BOOL COleControl::GetAmbientProperty(DISPID dwDispid, VARTYPE vtProp, void* pvProp) {
  IDispatch* d = AmbientDispatch();
  if (!d || !pvProp) return FALSE;
  VARIANT r, c;
  VariantInit(&r);
  VariantInit(&c);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // The host may change the client site from inside Invoke, which releases the cached pointer;
  // this reference keeps the object alive until the call returns.
  d->AddRef();
  HRESULT hr = d->Invoke(dwDispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
  d->Release();
  if (FAILED(hr)) return FALSE;
  // The VARIANT is handed over with whatever it owns, so the caller has to clear it. Its previous
  // contents are overwritten, not freed.
  if (vtProp == VT_VARIANT) {
    *static_cast<VARIANT*>(pvProp) = r;
    return TRUE;
  }
  hr = VariantChangeType(&c, &r, 0, vtProp);
  VariantClear(&r);
  if (FAILED(hr)) return FALSE;
  switch (vtProp) {
    case VT_BOOL: *static_cast<BOOL*>(pvProp) = c.boolVal ? TRUE : FALSE; break;
    case VT_I2: *static_cast<short*>(pvProp) = c.iVal; break;
    case VT_I4:
    case VT_UI4: *static_cast<LONG*>(pvProp) = c.lVal; break;
    case VT_BSTR: *static_cast<CString*>(pvProp) = CString(nv::com::ToUtf8(c.bstrVal).c_str()); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      *static_cast<IUnknown**>(pvProp) = c.punkVal;
      c.vt = VT_EMPTY;  // the reference passes to the caller
      break;
    default: VariantClear(&c); return FALSE;
  }
  VariantClear(&c);
  return TRUE;
}

// A host that does not supply the property is taken to be in user mode.
BOOL COleControl::AmbientUserMode() {
  BOOL b = TRUE;
  return GetAmbientProperty(DISPID_AMBIENT_USERMODE, VT_BOOL, &b) ? b : TRUE;
}

CString COleControl::AmbientDisplayName() {
  CString s;
  if (!GetAmbientProperty(DISPID_AMBIENT_DISPLAYNAME, VT_BSTR, &s)) s.Empty();
  return s;
}

// The reference passes to the caller, who has to release it. The result is null if the host
// supplies no font.
LPFONTDISP COleControl::AmbientFont() {
  IUnknown* p = nullptr;
  return GetAmbientProperty(DISPID_AMBIENT_FONT, VT_DISPATCH, &p) ? static_cast<LPFONTDISP>(p) : nullptr;
}

// The fallback is an OLE system colour, 0x80000000 combined with the index, so it has to go
// through TranslateColor before it is used as a COLORREF.
OLE_COLOR COleControl::AmbientBackColor() {
  LONG c = 0;
  return GetAmbientProperty(DISPID_AMBIENT_BACKCOLOR, VT_I4, &c) ? static_cast<OLE_COLOR>(c)
                                                                 : 0x80000000 | COLOR_WINDOW;
}

OLE_COLOR COleControl::AmbientForeColor() {
  LONG c = 0;
  return GetAmbientProperty(DISPID_AMBIENT_FORECOLOR, VT_I4, &c) ? static_cast<OLE_COLOR>(c)
                                                                 : 0x80000000 | COLOR_WINDOWTEXT;
}

LCID COleControl::AmbientLocaleID() {
  LONG l = 0;
  return GetAmbientProperty(DISPID_AMBIENT_LOCALEID, VT_I4, &l) ? static_cast<LCID>(l) : LOCALE_USER_DEFAULT;
}

void COleControl::OnAmbientPropertyChange(DISPID) {}

COLORREF COleControl::TranslateColor(OLE_COLOR clr, HPALETTE) {
  // The high byte 0x80 names a system colour by index.
  if ((clr & 0xFF000000) == 0x80000000) return ::GetSysColor(static_cast<int>(clr & 0xFF));
  return static_cast<COLORREF>(clr & 0x00FFFFFF);
}

UINT COleControl::GetUserTypeNameID() { return 0; }
DWORD COleControl::GetMiscStatus() { return 0; }
LPCLSID COleControl::GetPropPageIDs(ULONG& cPropPages) {
  cPropPages = 0;
  return nullptr;
}

// ------------------------------------------------------------ checking maps against type tables

namespace {

// Returns a pointer into lib, or null if the id is not described, so the result is good as long as
// the table is.
const nv::com::InterfaceDesc* FindIface(const nv::com::TypeLibDesc& lib, const IID& iid) {
  for (UINT i = 0; i < lib.cInterfaces; ++i)
    if (*lib.interfaces[i]->iid == iid) return lib.interfaces[i];
  return nullptr;
}

CString Describe(const char* what, const char* name, DISPID id) {
  CString s;
  s.Format("%s %s (%ld)", what, name ? name : "?", static_cast<long>(id));
  return s;
}

}  // namespace

// Compares the control's ids and maps with a type table and stops at the first difference. That
// gives S_FALSE, with a description if pstrProblem is not null. S_FALSE is a success code, so a
// caller must compare with S_OK.
HRESULT AFXAPI AfxOleCheckControlTypeInfo(const COleControl* pControl, const nv::com::TypeLibDesc& lib, REFCLSID clsid,
                                          CString* pstrProblem) {
  auto problem = [&](const CString& s) {
    if (pstrProblem) *pstrProblem = s;
    return S_FALSE;
  };
  if (!pControl) return E_POINTER;
  const nv::com::CoClassDesc* co = nullptr;
  for (UINT i = 0; i < lib.cCoClasses; ++i)
    if (*lib.coclasses[i].clsid == clsid) co = &lib.coclasses[i];
  if (!co) return problem("no coclass for the class id");
  const IID* pDefault = nullptr;
  const IID* pSource = nullptr;
  for (UINT i = 0; i < co->cInterfaces; ++i) {
    const auto& e = co->interfaces[i];
    // A coclass can list several interfaces, but only the defaults matter here: the source flag
    // tells the event interface from the one the control implements.
    if (!(e.implFlags & IMPLTYPEFLAG_FDEFAULT)) continue;
    if (e.implFlags & IMPLTYPEFLAG_FSOURCE) pSource = e.iid;
    else pDefault = e.iid;
  }
  if (!pDefault || *pDefault != pControl->GetPrimaryIID()) return problem("the default interface is not the control's");
  if (!pSource || *pSource != pControl->GetEventIID()) return problem("the default source is not the control's events");
  const nv::com::InterfaceDesc* disp = FindIface(lib, *pDefault);
  const nv::com::InterfaceDesc* events = FindIface(lib, *pSource);
  if (!disp || !events) return problem("an interface of the coclass is not described");

  // Dispatch map against the default interface.
  std::vector<std::pair<DISPID, const AFX_DISPMAP_ENTRY*>> entries;
  pControl->GetDispEntries(entries);
  // Counts table members, not map entries, because a property can have a get and a put member
  // under one id. Three methods and two read-write properties are five entries but seven members.
  // A total that differs from cMembers shows that the two sides do not cover each other.
  size_t described = 0;
  for (const auto& [id, e] : entries) {
    bool found = false;
    for (UINT m = 0; m < disp->cMembers; ++m) {
      const nv::com::MemberDesc& d = disp->members[m];
      if (d.dispid != id) continue;
      if (strcasecmp(d.name, e->lpszName) != 0) return problem(Describe("name differs:", e->lpszName, id));
      const nv::com::Signature* sig = d.sig;
      if (e->nKind == AFX_DISP_METHOD) {
        if (d.kind != INVOKE_FUNC) return problem(Describe("not a method in the table:", e->lpszName, id));
        size_t n = std::strlen(e->lpszParams);
        if (sig->cParams != n || sig->vtResult != e->vt) return problem(Describe("signature differs:", e->lpszName, id));
        for (size_t k = 0; k < n; ++k)
          if (sig->vts[k] != static_cast<VARTYPE>(static_cast<unsigned char>(e->lpszParams[k])))
            return problem(Describe("parameter type differs:", e->lpszName, id));
        ++described;
      } else {
        if (d.kind == INVOKE_PROPERTYGET) {
          if (sig->vtResult != e->vt) return problem(Describe("property type differs:", e->lpszName, id));
        } else if (d.kind == INVOKE_PROPERTYPUT) {
          if (e->bReadOnly) return problem(Describe("read-only property settable in the table:", e->lpszName, id));
          if (sig->cParams != 1 || sig->vts[0] != e->vt) return problem(Describe("property type differs:", e->lpszName, id));
        } else {
          return problem(Describe("not a property in the table:", e->lpszName, id));
        }
        ++described;
      }
      // The loop goes on after a match, so the other accessor of the same property is checked and
      // counted too.
      found = true;
    }
    if (!found) return problem(Describe("missing from the table:", e->lpszName, id));
  }
  if (described != disp->cMembers) return problem("the table has members the dispatch map lacks");

  // Event map against the default source.
  std::vector<const AFX_EVENTMAP_ENTRY*> evs;
  pControl->GetEventEntries(evs);
  for (const AFX_EVENTMAP_ENTRY* e : evs) {
    // One table member per event is expected, so a single pointer is enough and comparing the two
    // sizes at the end reveals events that the map lacks.
    const nv::com::MemberDesc* d = nullptr;
    for (UINT m = 0; m < events->cMembers; ++m)
      if (events->members[m].dispid == e->dispid) d = &events->members[m];
    if (!d) return problem(Describe("event missing from the table:", e->pszName, e->dispid));
    if (strcasecmp(d->name, e->pszName) != 0) return problem(Describe("event name differs:", e->pszName, e->dispid));
    size_t n = std::strlen(e->pvtsParams);
    if (d->sig->cParams != n) return problem(Describe("event parameters differ:", e->pszName, e->dispid));
    for (size_t k = 0; k < n; ++k)
      if (d->sig->vts[k] != static_cast<VARTYPE>(static_cast<unsigned char>(e->pvtsParams[k])))
        return problem(Describe("event parameter type differs:", e->pszName, e->dispid));
  }
  if (evs.size() != events->cMembers) return problem("the table has events the event map lacks");
  return S_OK;
}
