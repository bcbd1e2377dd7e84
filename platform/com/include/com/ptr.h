// Smart pointers and value wrappers: CComPtr, CComQIPtr, CComBSTR, CComVariant.
#pragma once

#include <com/automation.h>
#include <win/assert.h>

#include <cstring>
#include <string>
#include <memory>
#include <utility>

// Wraps COM interface pointers, BSTRs and VARIANTs so that each object owns one reference, string
// or value and gives it up in its destructor. Interface pointers share one base that does the
// counting; the derived templates add construction and assignment, and the IDispatch
// specialization adds late-bound calls, whose by-name forms look up an id and then go through the
// by-id forms. In all of them, Attach takes ownership without copying and Detach gives it away,
// while copying adds a reference or duplicates the data. Replacements generally secure the new
// value before releasing the old one, because both may be the same object or buffer. Text given as
// 8-bit strings is converted from UTF-8 before it is stored as a BSTR.
template <class T>
class CComPtrBase {
 public:
  T* p;

  ~CComPtrBase() {
    if (p) p->Release();
  }

  operator T*() const { return p; }
  T& operator*() const { return *p; }
  T* operator->() const {
    NV_ASSERT(p != nullptr, "member call through an empty interface pointer");
    return p;
  }
  // For [out] parameters; the pointer must be empty, or its reference leaks.
  T** operator&() {
    NV_ASSERT(p == nullptr, "taking the address of a held pointer leaks its reference");
    return &p;
  }
  bool operator!() const { return p == nullptr; }
  bool operator==(T* pT) const { return p == pT; }
  bool operator!=(T* pT) const { return p != pT; }
  bool operator<(T* pT) const { return p < pT; }

  // The member is emptied before the call, because the final Release can run a destructor that
  // reaches back to this wrapper; it then finds it empty instead of releasing twice.
  void Release() {
    T* t = p;
    if (t) {
      p = nullptr;
      t->Release();
    }
  }
  // Takes over a reference the caller already owns, so there is no AddRef. The caller must not
  // release p2 afterwards.
  void Attach(T* p2) {
    if (p) p->Release();
    p = p2;
  }
  // Hands the reference to the caller, who must release it; the destructor then has nothing left
  // to do.
  T* Detach() {
    T* t = p;
    p = nullptr;
    return t;
  }
  // The caller receives a reference of its own. An empty wrapper stores null and still returns
  // S_OK.
  HRESULT CopyTo(T** ppT) const {
    if (!ppT) return E_POINTER;
    *ppT = p;
    if (p) p->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** pp) const {
    if (!pp) return E_POINTER;
    // An empty wrapper reports E_POINTER and leaves *pp unwritten, so callers should initialize
    // it.
    if (!p) return E_POINTER;
    return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }
  // Two pointers name the same object when their IUnknown identities match.
  bool IsEqualObject(IUnknown* pOther) const {
    if (!p && !pOther) return true;
    if (!p || !pOther) return false;
    // COM guarantees a stable pointer only for IUnknown; other interfaces of one object may have
    // different addresses, so comparing p with pOther directly could miss a match.
    IUnknown *a = nullptr, *b = nullptr;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    bool same = a == b;
    // Each successful query added a reference that serves only the comparison.
    if (a) a->Release();
    if (b) b->Release();
    return same;
  }
  HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) {
    NV_ASSERT(p == nullptr, "creating into a held pointer leaks its reference");
    // The new object arrives with its reference already counted for the caller, so it is written
    // straight into p without AddRef.
    return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
  }
  HRESULT CoCreateInstance(LPCOLESTR szProgID, LPUNKNOWN pUnkOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) {
    CLSID clsid;
    HRESULT hr = ::CLSIDFromProgID(szProgID, &clsid);
    // A ProgID that cannot be resolved returns the lookup error and leaves p empty.
    if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, pUnkOuter, dwClsContext);
    return hr;
  }

 protected:
  CComPtrBase() noexcept : p(nullptr) {}
  CComPtrBase(T* lp) noexcept : p(lp) {
    if (p) p->AddRef();
  }
  void Swap(CComPtrBase& other) noexcept { std::swap(p, other.p); }
  // AddRef comes before Release so that assigning the pointer already held works: a count of 1
  // goes to 2 and back to 1. In the other order it would reach 0 and destroy the object being
  // assigned. p is also updated before the old object is released, so code run by that Release
  // sees the new value.
  T* Assign(T* lp) {
    if (lp) lp->AddRef();
    T* old = p;
    p = lp;
    if (old) old->Release();
    return p;
  }
};

template <class T>
class CComPtr : public CComPtrBase<T> {
 public:
  CComPtr() noexcept {}
  CComPtr(T* lp) noexcept : CComPtrBase<T>(lp) {}
  CComPtr(const CComPtr& lp) noexcept : CComPtrBase<T>(lp.p) {}
  // The base constructor has set p to null, so the swap moves the reference here and leaves lp
  // empty, with no AddRef or Release.
  CComPtr(CComPtr&& lp) noexcept { this->Swap(lp); }
  T* operator=(T* lp) { return this->Assign(lp); }
  CComPtr& operator=(const CComPtr& lp) {
    this->Assign(lp.p);
    return *this;
  }
  CComPtr& operator=(CComPtr&& lp) noexcept {
    // std::addressof is needed because the overloaded operator& returns the inner T** and asserts
    // when a pointer is held.
    if (this != std::addressof(lp)) {
      // Releasing first means the swap hands lp a null pointer rather than this object's old
      // reference.
      this->Release();
      this->Swap(lp);
    }
    return *this;
  }
};

// Calls through IDispatch by dispatch id or name.
template <>
class CComPtr<IDispatch> : public CComPtrBase<IDispatch> {
 public:
  // A full specialization takes nothing from the general template, so the constructors and
  // assignments are repeated here with the same ownership rules.
  CComPtr() noexcept {}
  CComPtr(IDispatch* lp) noexcept : CComPtrBase<IDispatch>(lp) {}
  CComPtr(const CComPtr& lp) noexcept : CComPtrBase<IDispatch>(lp.p) {}
  CComPtr(CComPtr&& lp) noexcept { Swap(lp); }
  IDispatch* operator=(IDispatch* lp) { return Assign(lp); }
  CComPtr& operator=(const CComPtr& lp) {
    Assign(lp.p);
    return *this;
  }
  CComPtr& operator=(CComPtr&& lp) noexcept {
    if (this != std::addressof(lp)) {
      Release();
      Swap(lp);
    }
    return *this;
  }

  HRESULT GetIDOfName(LPCOLESTR lpsz, DISPID* pdispid) {
    if (!p) return E_POINTER;
    // GetIDsOfNames takes an array of names; the address of the single parameter serves as an
    // array of one. The cast only satisfies the signature.
    return p->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&lpsz), 1, LOCALE_USER_DEFAULT, pdispid);
  }
  HRESULT GetProperty(DISPID dwDispID, VARIANT* pVar) {
    if (!p) return E_POINTER;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return p->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, pVar, nullptr, nullptr);
  }
  HRESULT PutProperty(DISPID dwDispID, VARIANT* pVar) {
    if (!p) return E_POINTER;
    // Automation requires the new value of a property put to be passed as a named argument with
    // the id DISPID_PROPERTYPUT, hence one argument and one named id. The caller keeps ownership
    // of pVar.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params = {pVar, &put, 1, 1};
    return p->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                     nullptr);
  }
  HRESULT GetPropertyByName(LPCOLESTR lpsz, VARIANT* pVar) {
    DISPID id;
    // An empty wrapper is caught inside GetIDOfName, so id is read only after a successful lookup.
    HRESULT hr = GetIDOfName(lpsz, &id);
    return SUCCEEDED(hr) ? GetProperty(id, pVar) : hr;
  }
  HRESULT PutPropertyByName(LPCOLESTR lpsz, VARIANT* pVar) {
    DISPID id;
    HRESULT hr = GetIDOfName(lpsz, &id);
    return SUCCEEDED(hr) ? PutProperty(id, pVar) : hr;
  }
  // Arguments in their natural order (the first argument first).
  HRESULT InvokeN(DISPID dispid, VARIANT* pvarParams, int nParams, VARIANT* pvarRet = nullptr) {
    if (!p) return E_POINTER;
    if (nParams < 0 || (nParams > 0 && !pvarParams)) return E_INVALIDARG;
    // Up to eight arguments use the stack; a ninth moves the whole list to the heap. These are
    // plain VARIANTs without destructors, so dropping the array clears nothing the caller owns.
    VARIANT stackArgs[8];
    VARIANT* args = nParams <= 8 ? stackArgs : new (std::nothrow) VARIANT[static_cast<size_t>(nParams)];
    if (!args) return E_OUTOFMEMORY;
    // DISPPARAMS wants the last argument first. With three parameters, parameter 0 goes to
    // args[2], 1 to args[1] and 2 to args[0].
    for (int i = 0; i < nParams; ++i) args[nParams - 1 - i] = pvarParams[i];  // shallow: the caller keeps them
    DISPPARAMS params = {nParams ? args : nullptr, nullptr, static_cast<UINT>(nParams), 0};
    HRESULT hr = p->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, pvarRet, nullptr, nullptr);
    if (args != stackArgs) delete[] args;
    return hr;
  }
  HRESULT Invoke0(DISPID dispid, VARIANT* pvarRet = nullptr) { return InvokeN(dispid, nullptr, 0, pvarRet); }
  HRESULT Invoke1(DISPID dispid, VARIANT* pvarParam1, VARIANT* pvarRet = nullptr) {
    return InvokeN(dispid, pvarParam1, 1, pvarRet);
  }
  HRESULT Invoke2(DISPID dispid, VARIANT* pvarParam1, VARIANT* pvarParam2, VARIANT* pvarRet = nullptr) {
    // Both pointers must be valid, since they are read here before InvokeN makes its checks. The
    // copies are shallow and only make the two values contiguous.
    VARIANT both[2] = {*pvarParam1, *pvarParam2};
    return InvokeN(dispid, both, 2, pvarRet);
  }
  HRESULT Invoke0(LPCOLESTR lpszName, VARIANT* pvarRet = nullptr) {
    DISPID id;
    HRESULT hr = GetIDOfName(lpszName, &id);
    return SUCCEEDED(hr) ? Invoke0(id, pvarRet) : hr;
  }
  HRESULT Invoke1(LPCOLESTR lpszName, VARIANT* pvarParam1, VARIANT* pvarRet = nullptr) {
    DISPID id;
    HRESULT hr = GetIDOfName(lpszName, &id);
    return SUCCEEDED(hr) ? Invoke1(id, pvarParam1, pvarRet) : hr;
  }
  HRESULT Invoke2(LPCOLESTR lpszName, VARIANT* pvarParam1, VARIANT* pvarParam2, VARIANT* pvarRet = nullptr) {
    DISPID id;
    HRESULT hr = GetIDOfName(lpszName, &id);
    return SUCCEEDED(hr) ? Invoke2(id, pvarParam1, pvarParam2, pvarRet) : hr;
  }
};

typedef CComPtr<IDispatch> CComDispatchDriver;

template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() noexcept {}
  CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
  CComQIPtr(const CComQIPtr& lp) noexcept : CComPtr<T>(lp.p) {}
  // Asks the object for T's interface. The HRESULT is not kept: an object without the interface
  // leaves the wrapper empty, so test it before use. QueryInterface has already counted the
  // reference. The constraint removes this overload when T is IUnknown, where it would duplicate
  // the T* constructor.
  CComQIPtr(IUnknown* lp)
    requires(!std::is_same_v<T, IUnknown>)
  {
    if (lp) lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
  }
  T* operator=(T* lp) { return this->Assign(lp); }
  CComQIPtr& operator=(const CComQIPtr& lp) {
    this->Assign(lp.p);
    return *this;
  }
  T* operator=(IUnknown* lp)
    requires(!std::is_same_v<T, IUnknown>)
  {
    // The query runs before the old pointer is released, so lp may be an interface of the object
    // held now. Attach then adopts the counted result; a null lp or a failed query empties the
    // wrapper.
    T* q = nullptr;
    if (lp) lp->QueryInterface(*piid, reinterpret_cast<void**>(&q));
    this->Attach(q);
    return this->p;
  }
};

// A BSTR owned by the object.
class CComBSTR {
 public:
  BSTR m_str;

  CComBSTR() noexcept : m_str(nullptr) {}
  CComBSTR(std::nullptr_t) noexcept : m_str(nullptr) {}
  // Reserves nSize characters without filling them; the caller must write the text. Zero or less
  // gives a null string. It is explicit so that a number does not silently turn into a string.
  explicit CComBSTR(int nSize) : m_str(nSize > 0 ? ::SysAllocStringLen(nullptr, static_cast<UINT>(nSize)) : nullptr) {}
  // Takes exactly nSize characters, embedded NULs included. Zero gives an allocated empty string
  // here, unlike the constructor above, and a negative size gives null.
  CComBSTR(int nSize, LPCOLESTR sz) : m_str(nSize >= 0 ? ::SysAllocStringLen(sz, static_cast<UINT>(nSize)) : nullptr) {}
  CComBSTR(LPCOLESTR pSrc) : m_str(::SysAllocString(pSrc)) {}
  CComBSTR(LPCSTR pSrc) : m_str(nullptr) {
    if (pSrc) Assign(nv::com::Utf8ToUtf16(pSrc));
  }
  CComBSTR(const std::string& s) : m_str(nullptr) { Assign(nv::com::Utf8ToUtf16(s)); }
  CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
  CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
  CComBSTR(REFGUID guid) : m_str(nullptr) {
    // The braced text of a GUID is 38 characters, 39 with its NUL, so 40 is enough.
    OLECHAR buf[40];
    ::StringFromGUID2(guid, buf, 40);
    m_str = ::SysAllocString(buf);
  }
  ~CComBSTR() { ::SysFreeString(m_str); }

  CComBSTR& operator=(const CComBSTR& src) {
    // Comparing the strings rather than the objects covers self-assignment and the case where both
    // are null.
    if (m_str != src.m_str) {
      BSTR c = src.Copy();
      ::SysFreeString(m_str);
      m_str = c;
    }
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& src) noexcept {
    if (this != std::addressof(src)) {
      ::SysFreeString(m_str);
      m_str = src.m_str;
      src.m_str = nullptr;
    }
    return *this;
  }
  CComBSTR& operator=(LPCOLESTR pSrc) {
    if (pSrc != m_str) {
      // The copy is made before the old text is freed, because pSrc may point into the middle of
      // it.
      BSTR c = ::SysAllocString(pSrc);
      ::SysFreeString(m_str);
      m_str = c;
    }
    return *this;
  }
  CComBSTR& operator=(LPCSTR pSrc) {
    Empty();
    if (pSrc) Assign(nv::com::Utf8ToUtf16(pSrc));
    return *this;
  }
  CComBSTR& operator=(std::nullptr_t) {
    Empty();
    return *this;
  }

  operator BSTR() const { return m_str; }
  // Exposes the slot for [out] parameters. A callee overwrites it without freeing, so call Empty
  // first if a string is held.
  BSTR* operator&() { return &m_str; }
  bool operator!() const { return m_str == nullptr; }

  // Read from the length stored with the BSTR, not by looking for a NUL, so embedded NULs count.
  // Null gives 0.
  unsigned int Length() const { return ::SysStringLen(m_str); }
  unsigned int ByteLength() const { return ::SysStringByteLen(m_str); }
  // Copying by bytes keeps embedded NULs and odd byte lengths, as in BSTRs that carry binary data.
  // Null stays null instead of becoming an empty string.
  BSTR Copy() const {
    if (!m_str) return nullptr;
    return ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), ::SysStringByteLen(m_str));
  }
  HRESULT CopyTo(BSTR* pbstr) const {
    if (!pbstr) return E_POINTER;
    *pbstr = Copy();
    // A null result means out of memory only if there was text to copy.
    return (!*pbstr && m_str) ? E_OUTOFMEMORY : S_OK;
  }
  // Writes over pvarDest without clearing it, so it must not own anything. A null string becomes
  // VT_BSTR with a null pointer.
  HRESULT CopyTo(VARIANT* pvarDest) const {
    if (!pvarDest) return E_POINTER;
    BSTR c = Copy();
    if (!c && m_str) return E_OUTOFMEMORY;
    pvarDest->vt = VT_BSTR;
    pvarDest->bstrVal = c;
    return S_OK;
  }
  void Attach(BSTR src) {
    // Without this test, attaching the string already held would free it and keep the dangling
    // pointer.
    if (m_str != src) {
      ::SysFreeString(m_str);
      m_str = src;
    }
  }
  BSTR Detach() {
    BSTR s = m_str;
    m_str = nullptr;
    return s;
  }
  void Empty() {
    ::SysFreeString(m_str);
    m_str = nullptr;
  }

  // Builds a new string of the combined length and swaps it in. Appending "cd" to "ab" gives old =
  // 2, allocates 4 characters and copies the new part to n + 2; SysAllocStringLen adds the
  // terminator. If allocation fails, the existing text is unchanged.
  HRESULT Append(const OLECHAR* lpsz, int nLen) {
    if (nLen < 0 || (!lpsz && nLen != 0)) return E_INVALIDARG;
    // Appending nothing to a null string continues, and leaves an allocated empty string.
    if (nLen == 0 && m_str) return S_OK;
    UINT old = Length();
    BSTR n = ::SysAllocStringLen(nullptr, old + static_cast<UINT>(nLen));
    if (!n) return E_OUTOFMEMORY;
    if (old) std::memcpy(n, m_str, old * sizeof(OLECHAR));
    if (nLen) std::memcpy(n + old, lpsz, static_cast<size_t>(nLen) * sizeof(OLECHAR));
    ::SysFreeString(m_str);
    m_str = n;
    return S_OK;
  }
  // A null text has length 0 here, so it is accepted as an empty append rather than rejected.
  HRESULT Append(LPCOLESTR lpsz) { return Append(lpsz, static_cast<int>(nv::com::OleStrLen(lpsz))); }
  HRESULT Append(LPCSTR lpsz) {
    std::u16string w = nv::com::Utf8ToUtf16(lpsz ? lpsz : "");
    return Append(w.data(), static_cast<int>(w.size()));
  }
  HRESULT Append(const CComBSTR& s) { return Append(s.m_str, static_cast<int>(s.Length())); }
  HRESULT Append(OLECHAR ch) { return Append(&ch, 1); }
  HRESULT Append(char ch) {
    // The byte becomes the character of the same number, not UTF-8: 0xE9 gives U+00E9. Going
    // through unsigned char prevents sign extension to 0xFFE9.
    OLECHAR c = static_cast<unsigned char>(ch);
    return Append(&c, 1);
  }
  HRESULT AppendBSTR(BSTR p) { return Append(p, static_cast<int>(::SysStringLen(p))); }
  // The += operators return the object, not a result code; use Append where a failure must be
  // noticed.
  CComBSTR& operator+=(const CComBSTR& s) {
    Append(s);
    return *this;
  }
  CComBSTR& operator+=(LPCOLESTR s) {
    Append(s);
    return *this;
  }
  CComBSTR& operator+=(LPCSTR s) {
    Append(s);
    return *this;
  }

  // ASCII letters only.
  HRESULT ToLower() {
    // Works in place, so the BSTR keeps its address and length. The cases lie 32 apart: 'A' is 65
    // and 'a' is 97.
    for (UINT i = 0, n = Length(); i < n; ++i)
      if (m_str[i] >= u'A' && m_str[i] <= u'Z') m_str[i] = static_cast<OLECHAR>(m_str[i] + 32);
    return S_OK;
  }
  HRESULT ToUpper() {
    for (UINT i = 0, n = Length(); i < n; ++i)
      if (m_str[i] >= u'a' && m_str[i] <= u'z') m_str[i] = static_cast<OLECHAR>(m_str[i] - 32);
    return S_OK;
  }

  // NULL and the empty text compare equal.
  bool operator==(const CComBSTR& s) const { return Compare(m_str, Length(), s.m_str, s.Length()) == 0; }
  bool operator!=(const CComBSTR& s) const { return !(*this == s); }
  // Orders by UTF-16 code unit, not by locale, so 'Z' sorts before 'a'.
  bool operator<(const CComBSTR& s) const { return Compare(m_str, Length(), s.m_str, s.Length()) < 0; }
  bool operator==(LPCOLESTR s) const {
    return Compare(m_str, Length(), s, static_cast<UINT>(nv::com::OleStrLen(s))) == 0;
  }
  bool operator!=(LPCOLESTR s) const { return !(*this == s); }
  // Tests for a null pointer, so an allocated empty string is not equal to nullptr even though it
  // equals a null CComBSTR.
  bool operator==(std::nullptr_t) const { return m_str == nullptr; }
  bool operator!=(std::nullptr_t) const { return m_str != nullptr; }

  // The text as UTF-8.
  std::string ToUtf8() const {
    return m_str ? nv::com::Utf16ToUtf8(std::u16string_view(m_str, Length())) : std::string();
  }

 private:
  // Replaces the text using the explicit length, which keeps embedded NULs. An empty w gives an
  // allocated empty string, not null.
  void Assign(const std::u16string& w) {
    BSTR c = ::SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    ::SysFreeString(m_str);
    m_str = c;
  }
  // Compares the shared length first, then the shorter text sorts first: "ab" against "abc"
  // matches for n = 2 and gives -1. A null pointer is allowed with length 0, because the loop
  // never reads it.
  static int Compare(const OLECHAR* a, UINT na, const OLECHAR* b, UINT nb) {
    UINT n = na < nb ? na : nb;
    for (UINT i = 0; i < n; ++i)
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
  }
};

// A VARIANT that clears itself.
class CComVariant : public tagVARIANT {
 public:
  CComVariant() noexcept { ::VariantInit(this); }
  ~CComVariant() { Clear(); }
  CComVariant(const VARIANT& varSrc) {
    ::VariantInit(this);
    // VariantCopy clears its destination first, so the fields must already be initialized;
    // otherwise random bytes could be freed as a string or released as an object.
    InternalCopy(&varSrc);
  }
  CComVariant(const CComVariant& varSrc) : tagVARIANT() {
    ::VariantInit(this);
    InternalCopy(&varSrc);
  }
  // The bits move across, and varSrc is re-initialized rather than cleared, since clearing would
  // free what this object now owns.
  CComVariant(CComVariant&& varSrc) noexcept : tagVARIANT(varSrc) { ::VariantInit(&varSrc); }
  CComVariant(LPCOLESTR lpszSrc) {
    ::VariantInit(this);
    *this = lpszSrc;
  }
  CComVariant(LPCSTR lpszSrc) {
    ::VariantInit(this);
    *this = lpszSrc;
  }
  CComVariant(const CComBSTR& bstr) {
    ::VariantInit(this);
    // The flag separates a null source, which is a valid null BSTR, from a copy that failed for
    // lack of memory.
    SetBstr(bstr.Copy(), bstr.m_str != nullptr);
  }
  CComVariant(bool bSrc) {
    ::VariantInit(this);
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a C++ bool cannot be stored directly.
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CComVariant(int nSrc, VARTYPE vtSrc = VT_I4) {
    ::VariantInit(this);
    // Only VT_INT is honoured as an alternative; any other vtSrc is stored as VT_I4, without
    // conversion to the requested type.
    vt = (vtSrc == VT_INT) ? VT_INT : VT_I4;
    lVal = nSrc;
  }
  CComVariant(unsigned int nSrc, VARTYPE vtSrc = VT_UI4) {
    ::VariantInit(this);
    vt = (vtSrc == VT_UINT) ? VT_UINT : VT_UI4;
    ulVal = nSrc;
  }
  CComVariant(BYTE nSrc) {
    ::VariantInit(this);
    vt = VT_UI1;
    bVal = nSrc;
  }
  CComVariant(CHAR cSrc) {
    ::VariantInit(this);
    vt = VT_I1;
    cVal = cSrc;
  }
  CComVariant(short nSrc) {
    ::VariantInit(this);
    vt = VT_I2;
    iVal = nSrc;
  }
  CComVariant(unsigned short nSrc) {
    ::VariantInit(this);
    vt = VT_UI2;
    uiVal = nSrc;
  }
  CComVariant(LONGLONG nSrc) {
    ::VariantInit(this);
    vt = VT_I8;
    llVal = nSrc;
  }
  CComVariant(ULONGLONG nSrc) {
    ::VariantInit(this);
    vt = VT_UI8;
    ullVal = nSrc;
  }
  CComVariant(float fltSrc) {
    ::VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
  }
  CComVariant(double dblSrc, VARTYPE vtSrc = VT_R8) {
    ::VariantInit(this);
    // VT_DATE shares the double representation, so only the tag differs. Other values of vtSrc
    // fall back to VT_R8.
    vt = (vtSrc == VT_DATE) ? VT_DATE : VT_R8;
    dblVal = dblSrc;
  }
  CComVariant(CY cySrc) {
    ::VariantInit(this);
    vt = VT_CY;
    cyVal = cySrc;
  }
  CComVariant(IDispatch* pSrc) {
    ::VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = pSrc;
    // Balances the Release that VariantClear makes when the variant is cleared. A null pointer
    // keeps the VT_DISPATCH type.
    if (pSrc) pSrc->AddRef();
  }
  CComVariant(IUnknown* pSrc) {
    ::VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = pSrc;
    if (pSrc) pSrc->AddRef();
  }
  // A copy of the array.
  CComVariant(const SAFEARRAY* pSrc) {
    ::VariantInit(this);
    *this = pSrc;
  }

  CComVariant& operator=(const CComVariant& varSrc) {
    if (this != &varSrc) InternalCopy(&varSrc);
    return *this;
  }
  CComVariant& operator=(CComVariant&& varSrc) noexcept {
    if (this != &varSrc) {
      // The order matters: free the old value, take over the source's bits, then reset the source
      // so that only one variant owns the resource.
      Clear();
      static_cast<tagVARIANT&>(*this) = varSrc;
      ::VariantInit(&varSrc);
    }
    return *this;
  }
  CComVariant& operator=(const VARIANT& varSrc) {
    if (static_cast<const VARIANT*>(this) != &varSrc) InternalCopy(&varSrc);
    return *this;
  }
  CComVariant& operator=(LPCOLESTR lpszSrc) {
    // Allocated before Clear, because lpszSrc may be the string this variant holds.
    BSTR b = ::SysAllocString(lpszSrc);
    Clear();
    SetBstr(b, lpszSrc != nullptr);
    return *this;
  }
  CComVariant& operator=(LPCSTR lpszSrc) {
    BSTR b = nullptr;
    if (lpszSrc) {
      // The conversion also has to finish before Clear, for text that belongs to the current
      // value.
      std::u16string w = nv::com::Utf8ToUtf16(lpszSrc);
      b = ::SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    Clear();
    SetBstr(b, lpszSrc != nullptr);
    return *this;
  }
  CComVariant& operator=(bool bSrc) {
    Clear();
    vt = VT_BOOL;
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
  }
  CComVariant& operator=(int nSrc) {
    Clear();
    vt = VT_I4;
    lVal = nSrc;
    return *this;
  }
  CComVariant& operator=(unsigned int nSrc) {
    Clear();
    vt = VT_UI4;
    ulVal = nSrc;
    return *this;
  }
  CComVariant& operator=(BYTE nSrc) {
    Clear();
    vt = VT_UI1;
    bVal = nSrc;
    return *this;
  }
  CComVariant& operator=(short nSrc) {
    Clear();
    vt = VT_I2;
    iVal = nSrc;
    return *this;
  }
  CComVariant& operator=(LONGLONG nSrc) {
    Clear();
    vt = VT_I8;
    llVal = nSrc;
    return *this;
  }
  CComVariant& operator=(double dblSrc) {
    Clear();
    vt = VT_R8;
    dblVal = dblSrc;
    return *this;
  }
  CComVariant& operator=(float fltSrc) {
    Clear();
    vt = VT_R4;
    fltVal = fltSrc;
    return *this;
  }
  CComVariant& operator=(IDispatch* pSrc) {
    // AddRef before Clear keeps the object alive when this variant holds its last reference.
    if (pSrc) pSrc->AddRef();
    Clear();
    vt = VT_DISPATCH;
    pdispVal = pSrc;
    return *this;
  }
  CComVariant& operator=(IUnknown* pSrc) {
    if (pSrc) pSrc->AddRef();
    Clear();
    vt = VT_UNKNOWN;
    punkVal = pSrc;
    return *this;
  }
  CComVariant& operator=(const SAFEARRAY* pSrc) {
    SAFEARRAY* copy = nullptr;
    VARTYPE et = VT_EMPTY;
    // Copied before Clear, as pSrc may be the array held here. The cast only satisfies the API
    // signature.
    HRESULT hr = ::SafeArrayCopy(const_cast<SAFEARRAY*>(pSrc), &copy);
    if (SUCCEEDED(hr) && copy) hr = ::SafeArrayGetVartype(copy, &et);
    Clear();
    if (SUCCEEDED(hr) && copy) {
      // The element type is read from the copy and combined with the array flag: bytes, VT_UI1
      // (0x11), give 0x2011.
      vt = static_cast<VARTYPE>(VT_ARRAY | et);
      parray = copy;
    } else {
      if (copy) ::SafeArrayDestroy(copy);
      vt = VT_ERROR;
      // The variant carries the failure itself: the API's error, or E_INVALIDARG when the copy
      // succeeded but produced no array.
      scode = FAILED(hr) ? hr : E_INVALIDARG;
    }
    return *this;
  }

  // Same type and value; texts compare by content, objects by pointer.
  bool operator==(const VARIANT& v) const {
    if (this == &v) return true;
    // Nothing is converted, so a VT_I2 of 5 differs from a VT_I4 of 5.
    if (vt != v.vt) return false;
    switch (vt) {
      case VT_EMPTY:
      case VT_NULL:
        return true;
      case VT_BSTR: {
        UINT a = ::SysStringLen(bstrVal), b = ::SysStringLen(v.bstrVal);
        // Null and empty strings both have length 0 and compare equal. memcmp also covers text
        // after an embedded NUL.
        return a == b && (a == 0 || std::memcmp(bstrVal, v.bstrVal, a * sizeof(OLECHAR)) == 0);
      }
      // Signed and unsigned types share a case because, once the tags match, equal bits mean equal
      // values.
      case VT_I1: case VT_UI1: return bVal == v.bVal;
      case VT_I2: case VT_UI2: case VT_BOOL: return iVal == v.iVal;
      case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: return lVal == v.lVal;
      case VT_R4: return fltVal == v.fltVal;
      case VT_R8: case VT_DATE: return dblVal == v.dblVal;
      default:
        // Compares the eight bytes of the value union, which for interfaces, arrays and
        // by-reference values means the same pointer, not the same contents.
        return llVal == v.llVal;
    }
  }
  bool operator!=(const VARIANT& v) const { return !(*this == v); }

  HRESULT Clear() { return ::VariantClear(this); }
  HRESULT ClearToZero() {
    HRESULT hr = Clear();
    // VariantClear resets the type but need not wipe the value, so the eight bytes are zeroed for
    // code that reads them regardless of vt.
    llVal = 0;
    return hr;
  }
  // Returns the failure to the caller, whereas the copy constructors and assignments store it as
  // VT_ERROR.
  HRESULT Copy(const VARIANT* pSrc) { return ::VariantCopy(this, const_cast<VARIANT*>(pSrc)); }
  HRESULT CopyTo(BSTR* pstrDest) const {
    if (!pstrDest) return E_POINTER;
    // Does not convert; call ChangeType first for other types.
    if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    *pstrDest = ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bstrVal), ::SysStringByteLen(bstrVal));
    return (*pstrDest || !bstrVal) ? S_OK : E_OUTOFMEMORY;
  }
  // Moves the value in without copying. If the current value cannot be cleared, neither variant
  // changes.
  HRESULT Attach(VARIANT* pSrc) {
    if (!pSrc) return E_INVALIDARG;
    HRESULT hr = Clear();
    if (FAILED(hr)) return hr;
    std::memcpy(static_cast<tagVARIANT*>(this), pSrc, sizeof(VARIANT));
    // Only the tag is reset, since VariantClear here would free the resource just taken over.
    pSrc->vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT Detach(VARIANT* pDest) {
    if (!pDest) return E_POINTER;
    // pDest is cleared first, so it must be an initialized VARIANT, not raw memory.
    HRESULT hr = ::VariantClear(pDest);
    if (FAILED(hr)) return hr;
    std::memcpy(pDest, static_cast<tagVARIANT*>(this), sizeof(VARIANT));
    vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) {
    // Without a source the variant is converted in place, which VariantChangeType permits.
    VARIANT* src = const_cast<VARIANT*>(pSrc ? pSrc : this);
    return ::VariantChangeType(this, src, 0, vtNew);
  }

 private:
  // Stores b and takes ownership of it. The caller must have initialized or cleared the variant,
  // because the previous value is not freed here. wanted is true when there was source text, so a
  // null b then means the allocation failed.
  void SetBstr(BSTR b, bool wanted) {
    if (wanted && !b) {
      vt = VT_ERROR;
      scode = E_OUTOFMEMORY;
    } else {
      vt = VT_BSTR;
      bstrVal = b;
    }
  }
  // Constructors and assignments cannot return an HRESULT, so a failed copy shows as VT_ERROR with
  // the code in scode; check vt where that matters.
  void InternalCopy(const VARIANT* pSrc) {
    HRESULT hr = ::VariantCopy(this, const_cast<VARIANT*>(pSrc));
    if (FAILED(hr)) {
      vt = VT_ERROR;
      scode = hr;
    }
  }
};
