// Enumerators: Next/Skip/Reset/Clone over an array, with copy policies for
// the element kinds the system enumerates (BSTRs, GUIDs, connections,
// interfaces, VARIANTs, task-memory texts).
#pragma once

#include <com/connpt.h>
#include <com/object.h>

#include <cstring>

// Serves COM enumerator interfaces from an array or a standard container, leaving the handling of
// elements to a copy policy given as a template argument. A policy offers copy, init and destroy:
// Next uses copy for what it hands out and destroy to undo a batch that fails halfway, and an
// array the enumerator owns is torn down through the same policy. Init has to succeed before Next,
// Skip or Clone do any work. A clone reads the same data from its own position, so it holds a
// reference on the owner instead of copying.
template <class T>
struct _Copy {
  static HRESULT copy(T* p1, const T* p2) {
    std::memcpy(static_cast<void*>(p1), static_cast<const void*>(p2), sizeof(T));
    return S_OK;
  }
  static void init(T*) {}
  static void destroy(T*) {}
};

template <>
struct _Copy<VARIANT> {
  // The destination may be raw caller memory, and VariantCopy clears what it finds there, so
  // without VariantInit it could free a garbage pointer.
  static HRESULT copy(VARIANT* p1, const VARIANT* p2) {
    ::VariantInit(p1);
    return ::VariantCopy(p1, p2);
  }
  static void init(VARIANT* p) { ::VariantInit(p); }
  static void destroy(VARIANT* p) { ::VariantClear(p); }
};

// Texts in task memory (the caller frees each with CoTaskMemFree).
template <>
struct _Copy<LPOLESTR> {
  static HRESULT copy(LPOLESTR* p1, const LPOLESTR* p2) {
    *p1 = nullptr;
    if (!*p2) return S_OK;
    // The count includes the terminator: "abc" gives n = 4, so 4 * sizeof(OLECHAR) bytes are
    // allocated and copied.
    size_t n = nv::com::OleStrLen(*p2) + 1;
    *p1 = static_cast<LPOLESTR>(::CoTaskMemAlloc(n * sizeof(OLECHAR)));
    if (!*p1) return E_OUTOFMEMORY;
    std::memcpy(*p1, *p2, n * sizeof(OLECHAR));
    return S_OK;
  }
  static void init(LPOLESTR* p) { *p = nullptr; }
  static void destroy(LPOLESTR* p) {
    ::CoTaskMemFree(*p);
    *p = nullptr;
  }
};

template <>
struct _Copy<CONNECTDATA> {
  static HRESULT copy(CONNECTDATA* p1, const CONNECTDATA* p2) {
    *p1 = *p2;
    // The struct assignment duplicates only the pointer; this reference is the one that destroy,
    // or the client receiving the element, later releases.
    if (p1->pUnk) p1->pUnk->AddRef();
    return S_OK;
  }
  static void init(CONNECTDATA* p) { p->pUnk = nullptr; }
  static void destroy(CONNECTDATA* p) {
    if (p->pUnk) p->pUnk->Release();
    p->pUnk = nullptr;
  }
};

// BSTRs: each element handed out is a copy the caller frees with SysFreeString.
struct _CopyBSTR {
  static HRESULT copy(BSTR* p1, const BSTR* p2) {
    *p1 = nullptr;
    // A null BSTR copies to null and counts as success, so it is not mistaken for the failed
    // allocation tested below. Copying by byte length preserves embedded nulls and odd lengths.
    if (!*p2) return S_OK;
    *p1 = ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(*p2), ::SysStringByteLen(*p2));
    return *p1 ? S_OK : E_OUTOFMEMORY;
  }
  static void init(BSTR* p) { *p = nullptr; }
  static void destroy(BSTR* p) {
    ::SysFreeString(*p);
    *p = nullptr;
  }
};

template <class T>
struct _CopyInterface {
  static HRESULT copy(T** p1, T* const* p2) {
    *p1 = *p2;
    if (*p1) (*p1)->AddRef();
    return S_OK;
  }
  static void init(T** p) { *p = nullptr; }
  static void destroy(T** p) {
    if (*p) (*p)->Release();
    *p = nullptr;
  }
};

enum CComEnumFlags {
  AtlFlagNoCopy = 0,          // the data belongs to pUnk, which the enumerator keeps alive
  AtlFlagTakeOwnership = 2,   // the enumerator deletes the array (new[]) and its elements
  AtlFlagCopy = 3             // the enumerator copies the data and owns the copy
};

template <class Base, const IID* piid, class T, class Copy>
class CComEnumImpl : public Base {
 public:
  CComEnumImpl() = default;
  ~CComEnumImpl() {
    // AtlFlagCopy (3) and AtlFlagTakeOwnership (2) both contain BitOwn (2), so one test covers
    // them; with AtlFlagNoCopy (0) the array is left to its owner.
    if (m_dwFlags & BitOwn) {
      for (T* p = m_begin; p != m_end; ++p) Copy::destroy(p);
      delete[] m_begin;
    }
  }
  CComEnumImpl(const CComEnumImpl&) = delete;
  CComEnumImpl& operator=(const CComEnumImpl&) = delete;

  STDMETHOD(Next)(ULONG celt, T* rgelt, ULONG* pceltFetched) override {
    if (pceltFetched) *pceltFetched = 0;
    if (celt == 0) return S_OK;
    // The count may be omitted only when a single element is requested, since S_OK or S_FALSE then
    // already tells whether it arrived.
    if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
    if (!m_bInit) return E_FAIL;
    size_t remaining = static_cast<size_t>(m_end - m_iter);
    // With 5 elements and m_iter at index 3, Next(4) finds 2 remaining: n = 2, two elements are
    // copied, *pceltFetched becomes 2 and the result is S_FALSE.
    size_t n = celt < remaining ? celt : remaining;
    T* start = m_iter;
    for (size_t i = 0; i < n; ++i) {
      HRESULT hr = Copy::copy(&rgelt[i], m_iter);
      if (FAILED(hr)) {
        // A failed batch hands out nothing: the copies made so far are destroyed, the position
        // goes back, and *pceltFetched keeps the 0 written on entry.
        for (size_t k = 0; k < i; ++k) Copy::destroy(&rgelt[k]);
        m_iter = start;
        return hr;
      }
      ++m_iter;
    }
    if (pceltFetched) *pceltFetched = static_cast<ULONG>(n);
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG celt) override {
    if (!m_bInit) return E_FAIL;
    size_t remaining = static_cast<size_t>(m_end - m_iter);
    // Clamping keeps m_iter from passing m_end; otherwise the subtraction in Next would go
    // negative and turn into a huge size_t.
    size_t n = celt < remaining ? celt : remaining;
    m_iter += n;
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    m_iter = m_begin;
    return S_OK;
  }
  STDMETHOD(Clone)(Base** ppEnum) override;

  // [begin, end) is the data; pUnk keeps whoever owns it alive (AtlFlagNoCopy).
  HRESULT Init(T* begin, T* end, IUnknown* pUnk, CComEnumFlags flags = AtlFlagNoCopy) {
    // An empty range (begin == end) is accepted. Members are assigned only once copying has
    // succeeded, so a failure leaves a new enumerator uninitialized with nothing to free.
    if (begin > end) return E_INVALIDARG;
    if (flags == AtlFlagCopy) {
      size_t n = static_cast<size_t>(end - begin);
      T* copy = new (std::nothrow) T[n ? n : 1];
      if (!copy) return E_OUTOFMEMORY;
      // new T[] leaves plain types such as pointers uninitialized, so the slots get the policy's
      // empty value before copying begins.
      for (size_t i = 0; i < n; ++i) Copy::init(&copy[i]);
      for (size_t i = 0; i < n; ++i) {
        HRESULT hr = Copy::copy(&copy[i], &begin[i]);
        if (FAILED(hr)) {
          for (size_t k = 0; k < i; ++k) Copy::destroy(&copy[k]);
          delete[] copy;
          return hr;
        }
      }
      m_begin = copy;
      m_end = copy + n;
    } else {
      m_begin = begin;
      m_end = end;
    }
    m_iter = m_begin;
    m_spUnk = pUnk;
    m_dwFlags = flags;
    m_bInit = true;
    return S_OK;
  }

  CComPtr<IUnknown> m_spUnk;
  T* m_begin = nullptr;
  T* m_end = nullptr;
  T* m_iter = nullptr;
  DWORD m_dwFlags = 0;

 protected:
  enum { BitCopy = 1, BitOwn = 2 };
  bool m_bInit = false;
};

// Adds the reference count and interface map to the array logic; wrapped in CComObject, this is
// the class Clone instantiates.
template <class Base, const IID* piid, class T, class Copy, class ThreadModel = CComObjectThreadModel>
class CComEnum : public CComEnumImpl<Base, piid, T, Copy>, public CComObjectRootEx<ThreadModel> {
 public:
  typedef CComEnum<Base, piid, T, Copy, ThreadModel> _CComEnum;
  typedef CComEnumImpl<Base, piid, T, Copy> _CComEnumBase;
  BEGIN_COM_MAP(_CComEnum)
  COM_INTERFACE_ENTRY_IID(*piid, _CComEnumBase)
  END_COM_MAP()
};

// A clone shares the data: it keeps the owner of the data (or, for data this
// enumerator owns, this enumerator) alive and starts at the same position.
template <class Base, const IID* piid, class T, class Copy>
HRESULT CComEnumImpl<Base, piid, T, Copy>::Clone(Base** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  if (!m_bInit) return E_FAIL;
  typedef CComObject<CComEnum<Base, piid, T, Copy>> _class;
  _class* p = nullptr;
  HRESULT hr = _class::CreateInstance(&p);
  if (FAILED(hr)) return hr;
  // The clone does not free the array, so it must hold whoever does. If that is this enumerator,
  // it is passed as the owner; otherwise m_spUnk is handed on, so a clone of a clone refers
  // straight to the original owner.
  IUnknown* owner = (m_dwFlags & BitOwn) ? static_cast<IUnknown*>(this) : static_cast<IUnknown*>(m_spUnk);
  hr = p->Init(m_begin, m_end, owner, AtlFlagNoCopy);
  if (SUCCEEDED(hr)) {
    // Init has just set the position to the beginning, so this assignment must come after it.
    p->m_iter = m_iter;
    hr = p->_InternalQueryInterface(*piid, reinterpret_cast<void**>(ppEnum));
  }
  // No reference is held on the new object until the query succeeds, so a failure is cleaned up
  // with delete rather than Release.
  if (FAILED(hr)) delete p;
  return hr;
}

// An enumerator over a standard container that pUnkForRelease keeps alive.
template <class Base, const IID* piid, class T, class Copy, class CollType,
          class ThreadModel = CComObjectThreadModel>
class CComEnumOnSTL : public Base, public CComObjectRootEx<ThreadModel> {
 public:
  typedef CComEnumOnSTL<Base, piid, T, Copy, CollType, ThreadModel> _CComEnum;
  BEGIN_COM_MAP(_CComEnum)
  COM_INTERFACE_ENTRY_IID(*piid, Base)
  END_COM_MAP()

  HRESULT Init(IUnknown* pUnkForRelease, CollType& collection) {
    m_spUnk = pUnkForRelease;
    // Only the container's address is kept, so it must outlive the enumerator, and a change that
    // invalidates iterators, such as a growing vector, makes m_iter unusable.
    m_pcollection = &collection;
    m_iter = m_pcollection->begin();
    return S_OK;
  }
  STDMETHOD(Next)(ULONG celt, T* rgelt, ULONG* pceltFetched) override {
    if (pceltFetched) *pceltFetched = 0;
    if (celt == 0) return S_OK;
    if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
    if (!m_pcollection) return E_FAIL;
    ULONG n = 0;
    while (n < celt && m_iter != m_pcollection->end()) {
      HRESULT hr = Copy::copy(&rgelt[n], &*m_iter);
      if (FAILED(hr)) {
        for (ULONG k = 0; k < n; ++k) Copy::destroy(&rgelt[k]);
        return hr;
      }
      ++n;
      ++m_iter;
    }
    if (pceltFetched) *pceltFetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG celt) override {
    if (!m_pcollection) return E_FAIL;
    ULONG n = 0;
    // Stepping by one needs only ++ and a comparison, so containers without random access work
    // too. Skip(5) with 2 elements left stops at the end and returns S_FALSE.
    while (n < celt && m_iter != m_pcollection->end()) {
      ++n;
      ++m_iter;
    }
    return n == celt ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    if (!m_pcollection) return E_FAIL;
    m_iter = m_pcollection->begin();
    return S_OK;
  }
  STDMETHOD(Clone)(Base** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    if (!m_pcollection) return E_FAIL;
    CComObject<_CComEnum>* p = nullptr;
    HRESULT hr = CComObject<_CComEnum>::CreateInstance(&p);
    if (FAILED(hr)) return hr;
    // Passing m_spUnk on keeps the container's owner alive for the clone even after this
    // enumerator is gone.
    p->Init(m_spUnk, *m_pcollection);
    p->m_iter = m_iter;
    hr = p->_InternalQueryInterface(*piid, reinterpret_cast<void**>(ppEnum));
    if (FAILED(hr)) delete p;
    return hr;
  }

  CComPtr<IUnknown> m_spUnk;
  // Null until Init runs, which is how the methods recognize an uninitialized enumerator.
  CollType* m_pcollection = nullptr;
  typename CollType::iterator m_iter;
};
