// Byte arrays in VARIANTs: what the controls receive from the transport and
// hand to their host.
#include <com.h>

#include <cstring>
#include <functional>

#include "dravel_support/DataBuffer.h"
#include "dravel_support/PacketCollector.h"

namespace dravel_support {

namespace {

// Only inspects the descriptor: psa is borrowed from the VARIANT, so nothing here needs freeing.
// For a by-reference VARIANT the array is reached through pparray, where a null at either level is
// refused. The element type is not checked.
bool GetVariantBytes(const VARIANT& var, SAFEARRAY*& psa, UINT& nCount) {
  if ((var.vt & VT_ARRAY) == 0) return false;
  psa = (var.vt & VT_BYREF) ? (var.pparray != nullptr ? *var.pparray : nullptr) : var.parray;
  // An array of ten 4-byte integers therefore yields 10 bytes, not 40.
  if (psa == nullptr || ::SafeArrayGetDim(psa) != 1) return false;
  // As many bytes as the array has elements, whatever their size.
  nCount = psa->rgsabound[0].cElements;
  return true;
}

// Keeps the array locked just while append runs; the pointer it receives is not valid afterwards,
// so append must copy.
BOOL AppendVariantBytes(const VARIANT& var, const std::function<BOOL(const BYTE*, UINT)>& append) {
  SAFEARRAY* psa = nullptr;
  UINT nCount = 0;
  if (!GetVariantBytes(var, psa, nCount)) return FALSE;
  void* pData = nullptr;
  if (FAILED(::SafeArrayAccessData(psa, &pData))) return FALSE;
  // An empty array may come with a null pointer; it still goes to append, whose result decides.
  BOOL ok = (pData == nullptr && nCount > 0) ? FALSE : append(static_cast<const BYTE*>(pData), nCount);
  ::SafeArrayUnaccessData(psa);
  return ok;
}

}  // namespace

HRESULT BytesToVariant(const BYTE* pData, UINT nCount, VARIANT* pVar) {
  if (pVar == nullptr) return E_POINTER;
  ::VariantInit(pVar);
  if (pData == nullptr && nCount > 0) return E_INVALIDARG;
  SAFEARRAY* psa = ::SafeArrayCreateVector(VT_UI1, 0, nCount);
  if (psa == nullptr) return E_OUTOFMEMORY;  // the VARIANT stays empty
  // Zero bytes still produce an array, one with no elements, rather than VT_EMPTY.
  if (nCount > 0) {
    void* p = nullptr;
    // The VARIANT does not own the array yet, so this path must destroy it.
    if (FAILED(::SafeArrayAccessData(psa, &p))) {
      ::SafeArrayDestroy(psa);
      return E_UNEXPECTED;
    }
    std::memcpy(p, pData, nCount);
    ::SafeArrayUnaccessData(psa);
  }
  // Type and pointer are set only after the copy has succeeded; from here VariantClear on the
  // VARIANT frees the array.
  pVar->vt = VT_ARRAY | VT_UI1;
  pVar->parray = psa;
  return S_OK;
}

template <class TBuffer>
HRESULT CCollectorCore<TBuffer>::Feed(const VARIANT& varData) {
  // Anything but a one-dimensional array is refused and nothing is buffered.
  HRESULT hr = E_INVALIDARG;
  // The lambda runs only for an acceptable array, so otherwise hr keeps E_INVALIDARG. Its TRUE is
  // ignored; the outcome travels through hr.
  AppendVariantBytes(varData, [&](const BYTE* p, UINT n) {
    hr = Feed(p, n);
    return TRUE;
  });
  return hr;
}

// The template body lives in this source file, so both buffer types are instantiated here for
// callers elsewhere to link against.
template HRESULT CCollectorCore<quibx::CDataBuffer>::Feed(const VARIANT&);
template HRESULT CCollectorCore<dravelx::CDataBuffer>::Feed(const VARIANT&);

}  // namespace dravel_support

namespace quibx {

BOOL CDataBuffer::AppendVariant(const VARIANT& var) {
  return dravel_support::AppendVariantBytes(var, [this](const BYTE* p, UINT n) { return Append(p, n, 0); });
}

VARIANT CDataBuffer::ToVariant() const {
  VARIANT v;
  // BytesToVariant initialises v before anything else, so v may start uninitialised.
  dravel_support::BytesToVariant(m_pData, m_nLength, &v);  // VT_EMPTY on failure
  return v;
}

}  // namespace quibx

namespace dravelx {

BOOL CDataBuffer::AppendVariant(const VARIANT& var) {
  return dravel_support::AppendVariantBytes(var, [this](const BYTE* p, UINT n) { return Append(p, n); });
}

VARIANT CDataBuffer::ToVariant() const {
  VARIANT v;
  dravel_support::BytesToVariant(m_pData, m_nLength, &v);
  return v;
}

}  // namespace dravelx
