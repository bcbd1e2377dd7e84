// COleVariant, COleSafeArray and COleException.
#include <mfc/olevariant.h>

#include <com/text.h>

#include <cstring>

// Wraps VARIANTs and safe arrays in C++ objects and turns failed HRESULTs into exceptions. Text
// comes in as UTF-8, is held as a UTF-16 BSTR, and goes back through GetText. Old content is
// released before the union is overwritten, and Attach and Detach hand over ownership without
// copying. Exceptions are thrown as pointers to heap objects, so whoever catches one must call
// Delete.
IMPLEMENT_DYNAMIC(COleException, CException)

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

// Maps an exception to a code that can cross a COM boundary: a COleException keeps its own, and a
// type not listed becomes E_UNEXPECTED. Null means no error, S_OK.
SCODE PASCAL COleException::Process(const CException* pAnyException) {
  if (!pAnyException) return S_OK;
  if (auto* ole = dynamic_cast<const COleException*>(pAnyException)) return ole->m_sc;
  if (dynamic_cast<const CMemoryException*>(pAnyException)) return E_OUTOFMEMORY;
  if (dynamic_cast<const CNotSupportedException*>(pAnyException)) return E_NOTIMPL;
  return E_UNEXPECTED;
}

namespace {

BSTR NewBstr(LPCSTR s, size_t n) {
  // n counts UTF-8 bytes, not characters. A null s gives an empty BSTR, not a null one.
  std::u16string w = nv::com::Utf8ToUtf16(std::string_view(s ? s : "", s ? n : 0));
  BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  if (!b) AfxThrowMemoryException();
  return b;
}

void Check(HRESULT hr) {
  if (FAILED(hr)) AfxThrowOleException(hr);
}

}  // namespace

// ------------------------------------------------------------ COleVariant

COleVariant::COleVariant(const VARIANT& varSrc) {
  // VariantCopy clears its target first, so the type must be valid before the call, or stray bits
  // would be freed as if they were content.
  VariantInit(this);
  Check(VariantCopy(this, &varSrc));
}
COleVariant::COleVariant(const COleVariant& varSrc) : tagVARIANT() {
  VariantInit(this);
  Check(VariantCopy(this, &varSrc));
}
COleVariant::COleVariant(LPCSTR lpszSrc) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = NewBstr(lpszSrc, lpszSrc ? std::strlen(lpszSrc) : 0);
}
COleVariant::COleVariant(const CString& strSrc) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = NewBstr(strSrc.GetString(), static_cast<size_t>(strSrc.GetLength()));
}
COleVariant::COleVariant(BYTE nSrc) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = nSrc;
}
COleVariant::COleVariant(short nSrc, VARTYPE vtSrc) {
  VariantInit(this);
  if (vtSrc == VT_BOOL) {
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a source of 5 is stored as -1.
    boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I2;
    iVal = nSrc;
  }
}
COleVariant::COleVariant(LONG lSrc, VARTYPE vtSrc) {
  VariantInit(this);
  if (vtSrc == VT_ERROR) {
    vt = VT_ERROR;
    scode = lSrc;
  } else if (vtSrc == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    // A type other than VT_ERROR and VT_BOOL is ignored and the value is stored as VT_I4.
    vt = VT_I4;
    lVal = lSrc;
  }
}
COleVariant::COleVariant(long lSrc, VARTYPE vtSrc) : COleVariant(static_cast<LONG>(lSrc), vtSrc) {}
COleVariant::COleVariant(double dblSrc) {
  VariantInit(this);
  vt = VT_R8;
  dblVal = dblSrc;
}

const COleVariant& COleVariant::operator=(const VARIANT& varSrc) {
  if (&varSrc != this) Check(VariantCopy(this, &varSrc));
  return *this;
}
const COleVariant& COleVariant::operator=(const COleVariant& varSrc) {
  return operator=(static_cast<const VARIANT&>(varSrc));
}
const COleVariant& COleVariant::operator=(LPCSTR lpszSrc) {
  // Built before the old value is cleared, so a failed allocation leaves this object unchanged.
  // Detach empties v, and the string has a single owner.
  COleVariant v(lpszSrc);
  Clear();
  *static_cast<VARIANT*>(this) = v.Detach();
  return *this;
}
const COleVariant& COleVariant::operator=(short nSrc) {
  Clear();
  vt = VT_I2;
  iVal = nSrc;
  return *this;
}
const COleVariant& COleVariant::operator=(long lSrc) {
  Clear();
  vt = VT_I4;
  lVal = static_cast<LONG>(lSrc);
  return *this;
}
const COleVariant& COleVariant::operator=(double dblSrc) {
  Clear();
  vt = VT_R8;
  dblVal = dblSrc;
  return *this;
}

bool COleVariant::operator==(const VARIANT& o) const {
  // No conversion takes place: a VT_I2 of 5 is not equal to a VT_I4 of 5.
  if (vt != o.vt) return false;
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I2: return iVal == o.iVal;
    case VT_BOOL: return boolVal == o.boolVal;
    case VT_I4:
    case VT_ERROR: return lVal == o.lVal;
    case VT_UI1: return bVal == o.bVal;
    case VT_R8: return dblVal == o.dblVal;
    case VT_BSTR: {
      UINT a = SysStringLen(bstrVal), b = SysStringLen(o.bstrVal);
      // A null BSTR has length 0 and so equals an empty one without being read. Going by length
      // also compares text after an embedded null.
      return a == b && (a == 0 || std::memcmp(bstrVal, o.bstrVal, a * sizeof(OLECHAR)) == 0);
    }
    default: return std::memcmp(&llVal, &o.llVal, sizeof llVal) == 0;
  }
}

void COleVariant::ChangeType(VARTYPE vartype, LPVARIANT pSrc) {
  if (!pSrc) pSrc = this;
  if (pSrc == this && vt == vartype) return;
  VARIANT tmp;
  VariantInit(&tmp);
  // Converting into a temporary means that a failure throws with the old value intact. It also
  // allows pSrc to be this object, since Clear comes only afterwards.
  Check(VariantChangeType(&tmp, pSrc, 0, vartype));
  Clear();
  *static_cast<VARIANT*>(this) = tmp;
}

void COleVariant::Attach(VARIANT& varSrc) {
  Clear();
  *static_cast<VARIANT*>(this) = varSrc;
  // The source is marked empty without being freed, so the content has one owner.
  varSrc.vt = VT_EMPTY;
}

// The caller takes over the content and has to release it with VariantClear.
VARIANT COleVariant::Detach() {
  VARIANT v = *this;
  vt = VT_EMPTY;
  return v;
}

CString COleVariant::GetText() const {
  if (vt != VT_BSTR) return CString();
  // The text ends at the first embedded null, as it is passed on as a C string.
  return CString(nv::com::ToUtf8(bstrVal).c_str());
}

// ------------------------------------------------------------ COleSafeArray

COleSafeArray::COleSafeArray(const VARIANT& varSrc) {
  VariantInit(this);
  // VT_ARRAY is a flag combined with the element type, as in VT_ARRAY | VT_UI1, so the bit is
  // tested, not the whole value.
  if (!(varSrc.vt & VT_ARRAY)) AfxThrowInvalidArgException();
  Check(VariantCopy(this, &varSrc));
}
COleSafeArray::COleSafeArray(const COleSafeArray& saSrc) : tagVARIANT() {
  VariantInit(this);
  Check(VariantCopy(this, &saSrc));
}

void COleSafeArray::CreateOneDim(VARTYPE vtSrc, DWORD dwElements, const void* pvSrcData, long nLBound) {
  SAFEARRAY* sa = SafeArrayCreateVector(vtSrc, static_cast<LONG>(nLBound), dwElements);
  if (!sa) AfxThrowMemoryException();
  if (pvSrcData && dwElements) {
    void* p = nullptr;
    HRESULT hr = SafeArrayAccessData(sa, &p);
    if (FAILED(hr)) {
      // Nothing owns the new array yet, so it must be destroyed here before throwing.
      SafeArrayDestroy(sa);
      AfxThrowOleException(hr);
    }
    // The source must hold dwElements whole elements: 10 of VT_I4 are 40 bytes.
    std::memcpy(p, pvSrcData, static_cast<size_t>(dwElements) * SafeArrayGetElemsize(sa));
    SafeArrayUnaccessData(sa);
  }
  // The old array goes only after the new one is complete, so a failure above leaves it in place.
  Clear();
  vt = static_cast<VARTYPE>(VT_ARRAY | vtSrc);
  parray = sa;
}

DWORD COleSafeArray::GetOneDimSize() {
  long lo = 0, hi = -1;
  GetLBound(1, &lo);
  GetUBound(1, &hi);
  // Both bounds are inclusive: 0 and 9 give 10 elements, and an empty array, with 0 and -1, gives
  // 0.
  return static_cast<DWORD>(hi - lo + 1);
}

void COleSafeArray::ResizeOneDim(DWORD dwElements) {
  long lo = 0;
  GetLBound(1, &lo);
  // The lower bound is carried over, so the remaining elements keep their indices.
  SAFEARRAYBOUND b = {dwElements, static_cast<LONG>(lo)};
  Check(SafeArrayRedim(parray, &b));
}

// Locks the array until UnaccessData. Resizing or clearing it in between fails and throws, so the
// calls must be paired.
void COleSafeArray::AccessData(void** ppvData) {
  if (!(vt & VT_ARRAY) || !parray) AfxThrowOleException(E_INVALIDARG);
  Check(SafeArrayAccessData(parray, ppvData));
}
void COleSafeArray::UnaccessData() { Check(SafeArrayUnaccessData(parray)); }
DWORD COleSafeArray::GetDim() { return parray ? SafeArrayGetDim(parray) : 0; }
long COleSafeArray::GetElemSize() { return parray ? static_cast<long>(SafeArrayGetElemsize(parray)) : 0; }
void COleSafeArray::GetLBound(DWORD dwDim, long* pLBound) {
  // Read through a local because LONG and long are separate types here. The caller's variable
  // changes only on success.
  LONG v = 0;
  Check(SafeArrayGetLBound(parray, dwDim, &v));
  *pLBound = v;
}
void COleSafeArray::GetUBound(DWORD dwDim, long* pUBound) {
  LONG v = 0;
  Check(SafeArrayGetUBound(parray, dwDim, &v));
  *pUBound = v;
}

void COleSafeArray::Attach(VARIANT& varSrc) {
  if (!(varSrc.vt & VT_ARRAY)) AfxThrowInvalidArgException();
  Clear();
  *static_cast<VARIANT*>(this) = varSrc;
  varSrc.vt = VT_EMPTY;
}

VARIANT COleSafeArray::Detach() {
  VARIANT v = *this;
  vt = VT_EMPTY;
  // Cleared as well, so that GetDim and GetElemSize return 0 instead of reading the array given
  // away.
  parray = nullptr;
  return v;
}

void COleSafeArray::Clear() { Check(VariantClear(this)); }
