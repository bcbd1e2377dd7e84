// SAFEARRAY: a descriptor (dimensions, element size, lock count) and a block
// of elements laid out with the first dimension varying fastest.
//
// Every descriptor we allocate sits behind a small prefix that keeps the
// element type, so SafeArrayGetVartype works for arrays made by either
// SafeArrayCreate or SafeArrayAllocDescriptorEx.
#include <com/automation.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "vartypes.h"

namespace {

// The type needs only the first two bytes; sixteen keep the descriptor behind it as well aligned
// as the block from calloc.
constexpr size_t kPrefix = 16;
constexpr UINT kMaxDims = 64;

// SAFEARRAY already contains one bound, so three dimensions add two more. cDims must not be 0, or
// the subtraction wraps around.
size_t DescriptorSize(UINT cDims) { return sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND); }

// Valid only for descriptors allocated here, as others have no prefix in front. Readers check
// FADF_HAVEVARTYPE first.
VARTYPE& PrefixVt(SAFEARRAY* psa) { return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - kPrefix); }

// Element size and feature bits of the element types a SAFEARRAY may hold; 0
// for a type that is not allowed.
ULONG ElementInfo(VARTYPE vt, USHORT* features) {
  *features = 0;
  // Plain numeric types need no feature bit; the bits set below tell ReleaseElements and
  // CopyElements what an element owns.
  if (size_t n = nv::com::detail::ScalarBytes(vt)) return static_cast<ULONG>(n);
  switch (vt) {
    case VT_DECIMAL:
      return 16;
    case VT_BSTR:
      *features = FADF_BSTR;
      return sizeof(BSTR);
    case VT_UNKNOWN:
      *features = FADF_UNKNOWN;
      return sizeof(IUnknown*);
    case VT_DISPATCH:
      *features = FADF_DISPATCH;
      return sizeof(IDispatch*);
    case VT_VARIANT:
      *features = FADF_VARIANT;
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// Number of elements, or false when it does not fit in memory.
bool ElementCount(const SAFEARRAY* psa, size_t* count) {
  // The product is checked by division before each multiplication. A dimension with no elements
  // skips the division and makes the total 0.
  size_t n = 1;
  for (UINT i = 0; i < psa->cDims; ++i) {
    size_t c = psa->rgsabound[i].cElements;
    if (c != 0 && n > std::numeric_limits<size_t>::max() / c) return false;
    n *= c;
  }
  // Holds the size in bytes to half the range of size_t, so callers can multiply count by
  // cbElements without overflow.
  if (psa->cbElements != 0 && n > (std::numeric_limits<size_t>::max() / 2) / psa->cbElements) return false;
  *count = n;
  return true;
}

// The three flags mark arrays whose memory is on the stack, static or inside another structure,
// which free must not touch.
bool OwnsData(const SAFEARRAY* psa) { return !(psa->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)); }

// Releases what elements [first, first + count) hold, leaving them zero.
void ReleaseElements(SAFEARRAY* psa, size_t first, size_t count) {
  if (!psa->pvData) return;
  char* base = static_cast<char*>(psa->pvData);
  // `first` and `count` are in elements, not bytes. Plain types own nothing, so none of the
  // branches applies and their values stay as they are.
  if (psa->fFeatures & FADF_BSTR) {
    auto* p = reinterpret_cast<BSTR*>(base) + first;
    for (size_t i = 0; i < count; ++i) {
      SysFreeString(p[i]);
      p[i] = nullptr;
    }
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* p = reinterpret_cast<IUnknown**>(base) + first;
    for (size_t i = 0; i < count; ++i) {
      if (p[i]) p[i]->Release();
      p[i] = nullptr;
    }
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* p = reinterpret_cast<VARIANT*>(base) + first;
    for (size_t i = 0; i < count; ++i) VariantClear(&p[i]);
  }
}

// Copies count elements from src into zeroed dst storage of the same kind.
HRESULT CopyElements(const SAFEARRAY* psa, const void* src, void* dst, size_t count) {
  // On failure the elements copied so far stay in dst, whose owner has to release them. Zeroed
  // storage matters because null strings are skipped and VariantCopy clears its target before
  // writing.
  if (psa->fFeatures & FADF_BSTR) {
    auto* s = static_cast<const BSTR*>(src);
    auto* d = static_cast<BSTR*>(dst);
    for (size_t i = 0; i < count; ++i) {
      if (!s[i]) continue;
      // Copies by byte length, so strings with embedded zeros or an odd number of bytes survive.
      d[i] = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s[i]), SysStringByteLen(s[i]));
      if (!d[i]) return E_OUTOFMEMORY;
    }
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* s = static_cast<IUnknown* const*>(src);
    auto* d = static_cast<IUnknown**>(dst);
    for (size_t i = 0; i < count; ++i) {
      d[i] = s[i];
      if (d[i]) d[i]->AddRef();
    }
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* s = static_cast<const VARIANT*>(src);
    auto* d = static_cast<VARIANT*>(dst);
    for (size_t i = 0; i < count; ++i) {
      HRESULT hr = VariantCopy(&d[i], &s[i]);
      if (FAILED(hr)) return hr;
    }
  } else if (count) {
    std::memcpy(dst, src, count * psa->cbElements);
  }
  return S_OK;
}

HRESULT ElementOffset(SAFEARRAY* psa, const LONG* rgIndices, size_t* offset) {
  size_t off = 0;
  // rgIndices[i] goes with rgsabound[i]; index 0 is the rightmost dimension,
  // the most significant one in memory.
  for (UINT i = 0; i < psa->cDims; ++i) {
    const SAFEARRAYBOUND& b = psa->rgsabound[i];
    // Taken in 64 bits, as an index of 2000000000 with a lower bound of -2000000000 would overflow
    // a LONG.
    long long rel = static_cast<long long>(rgIndices[i]) - b.lLbound;
    if (rel < 0 || rel >= static_cast<long long>(b.cElements)) return DISP_E_BADINDEX;
    // With counts 3 and 4 in rgsabound, lower bounds 0 and indices 2 and 1, off becomes 2 and then
    // 2 * 4 + 1 = 9; elements of 4 bytes give offset 36.
    off = off * b.cElements + static_cast<size_t>(rel);
  }
  *offset = off * psa->cbElements;
  return S_OK;
}

}  // namespace

extern "C" {

// Makes a descriptor without data or element type. The caller sets cbElements and fFeatures before
// SafeArrayAllocData.
HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (cDims == 0 || cDims > kMaxDims) return E_INVALIDARG;
  // Zeroed memory means no data, no locks and no feature bits, which SafeArrayAllocData and the
  // destroy functions rely on.
  char* block = static_cast<char*>(std::calloc(1, kPrefix + DescriptorSize(cDims)));
  if (!block) return E_OUTOFMEMORY;
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  psa->cDims = static_cast<USHORT>(cDims);
  *ppsaOut = psa;
  return S_OK;
}

HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut) {
  USHORT features;
  ULONG size = ElementInfo(vt, &features);
  if (!size) return DISP_E_BADVARTYPE;
  HRESULT hr = SafeArrayAllocDescriptor(cDims, ppsaOut);
  if (FAILED(hr)) return hr;
  (*ppsaOut)->cbElements = size;
  (*ppsaOut)->fFeatures = static_cast<USHORT>(features | FADF_HAVEVARTYPE);
  // Goes together with FADF_HAVEVARTYPE set above: the flag promises that the prefix is filled in.
  PrefixVt(*ppsaOut) = vt;
  return S_OK;
}

HRESULT SafeArrayAllocData(SAFEARRAY* psa) {
  // Existing data is refused, since overwriting pvData would lose it.
  if (!psa || psa->pvData) return E_INVALIDARG;
  size_t count;
  if (!ElementCount(psa, &count)) return E_OUTOFMEMORY;
  size_t bytes = count * psa->cbElements;
  // Elements start out zero, which stands for a null string, a null interface or an empty VARIANT.
  // An array without elements still gets one byte, so a null result means only that memory ran
  // out.
  psa->pvData = std::calloc(1, bytes ? bytes : 1);
  return psa->pvData ? S_OK : E_OUTOFMEMORY;
}

HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // The block begins at the prefix, not at the descriptor. Data still attached is not freed here.
  std::free(reinterpret_cast<char*>(psa) - kPrefix);
  return S_OK;
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  size_t count;
  // What the elements hold is released even when the block itself is not ours to free.
  if (ElementCount(psa, &count)) ReleaseElements(psa, 0, count);
  if (OwnsData(psa)) {
    std::free(psa->pvData);
    // A null pointer makes a second call harmless and lets SafeArrayAllocData be used again.
    psa->pvData = nullptr;
  }
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // The data goes first, because the counts and feature bits needed to release it are in the
  // descriptor.
  HRESULT hr = SafeArrayDestroyData(psa);
  if (FAILED(hr)) return hr;
  return SafeArrayDestroyDescriptor(psa);
}

// Bounds of 3 and then 4 elements end up as rgsabound[0] with 4 and rgsabound[1] with 3. Null
// covers bad arguments, a type that is not allowed and lack of memory alike.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (!rgsabound || cDims == 0 || cDims > kMaxDims) return nullptr;
  SAFEARRAY* psa = nullptr;
  if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa))) return nullptr;
  // Dimensions are given first to last and kept last to first.
  for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = rgsabound[i];
  if (FAILED(SafeArrayAllocData(psa))) {
    SafeArrayDestroyDescriptor(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND b = {cElements, lLbound};
  return SafeArrayCreate(vt, 1, &b);
}

// Works in place because the last dimension, rgsabound[0], is the most significant in memory:
// elements that remain keep their offsets. Growing 3 by 4 to 3 by 6 goes from 12 to 18 elements
// and zeroes 12 to 17; shrinking to 3 by 2 releases 6 to 11.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
  if (!psa || !psaboundNew) return E_INVALIDARG;
  if (psa->cLocks || (psa->fFeatures & FADF_FIXEDSIZE)) return DISP_E_ARRAYISLOCKED;
  if (!OwnsData(psa)) return E_INVALIDARG;
  size_t oldCount;
  if (!ElementCount(psa, &oldCount)) return E_UNEXPECTED;
  // Only the last dimension changes; the others keep their counts.
  size_t inner = 1;
  // Starts at 1 to leave out the dimension that changes.
  for (UINT i = 1; i < psa->cDims; ++i) {
    size_t c = psa->rgsabound[i].cElements;
    if (c != 0 && inner > std::numeric_limits<size_t>::max() / c) return E_OUTOFMEMORY;
    inner *= c;
  }
  size_t newCount;
  if (psaboundNew->cElements != 0 && inner > std::numeric_limits<size_t>::max() / psaboundNew->cElements)
    return E_OUTOFMEMORY;
  newCount = inner * psaboundNew->cElements;
  if (psa->cbElements && newCount > (std::numeric_limits<size_t>::max() / 2) / psa->cbElements) return E_OUTOFMEMORY;
  // Must come before realloc, which cuts the tail off. Should realloc fail, the old block and
  // bounds still stand and the released elements are empty.
  if (newCount < oldCount) ReleaseElements(psa, newCount, oldCount - newCount);
  size_t bytes = newCount * psa->cbElements;
  void* p = std::realloc(psa->pvData, bytes ? bytes : 1);
  if (!p) return E_OUTOFMEMORY;
  // realloc does not clear the new part, and stray bytes there would later be released as strings
  // or interfaces.
  if (newCount > oldCount)
    std::memset(static_cast<char*>(p) + oldCount * psa->cbElements, 0, (newCount - oldCount) * psa->cbElements);
  psa->pvData = p;
  // Replaces the lower bound along with the count.
  psa->rgsabound[0] = *psaboundNew;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // nDim counts from 1 in the order given to SafeArrayCreate, the reverse of rgsabound: with two
  // dimensions, 1 means rgsabound[1]. Lower bound 0 with 5 elements gives 4; without elements the
  // result is one below the lower bound.
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  // Without the flag the type is derived from the feature bits. A numeric array without it cannot
  // be told apart by size alone and gets E_INVALIDARG.
  if (psa->fFeatures & FADF_HAVEVARTYPE) *pvt = PrefixVt(psa);
  else if (psa->fFeatures & FADF_BSTR) *pvt = VT_BSTR;
  else if (psa->fFeatures & FADF_UNKNOWN) *pvt = VT_UNKNOWN;
  else if (psa->fFeatures & FADF_DISPATCH) *pvt = VT_DISPATCH;
  else if (psa->fFeatures & FADF_VARIANT) *pvt = VT_VARIANT;
  else return E_INVALIDARG;
  return S_OK;
}

// While the count is above zero, the destroy functions and SafeArrayRedim refuse with
// DISP_E_ARRAYISLOCKED.
HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  ULONG n = __atomic_add_fetch(&psa->cLocks, 1, __ATOMIC_ACQ_REL);
  // The count may be at most 65535; the step beyond is taken back.
  if (n > 65535) {
    __atomic_sub_fetch(&psa->cLocks, 1, __ATOMIC_ACQ_REL);
    return E_UNEXPECTED;
  }
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  ULONG cur = __atomic_load_n(&psa->cLocks, __ATOMIC_ACQUIRE);
  while (cur != 0) {
    // A failed exchange reloads `cur`, so the loop tests the new count for zero and the count
    // cannot drop below it.
    if (__atomic_compare_exchange_n(&psa->cLocks, &cur, cur - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      return S_OK;
  }
  return E_UNEXPECTED;
}

// On success the lock stays held until SafeArrayUnaccessData, which keeps the block from being
// moved or freed through these functions.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) {
    *ppvData = nullptr;
    return hr;
  }
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Takes no lock. The pointer holds only until the data is resized or destroyed, so the caller
// should hold a lock while using it.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
  if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
  size_t off;
  HRESULT hr = ElementOffset(psa, rgIndices, &off);
  if (FAILED(hr)) return hr;
  *ppvData = static_cast<char*>(psa->pvData) + off;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  size_t off;
  HRESULT hr = ElementOffset(psa, rgIndices, &off);
  if (FAILED(hr)) return hr;
  SafeArrayLock(psa);
  const char* elem = static_cast<const char*>(psa->pvData) + off;
  // The target counts as uninitialised: what it held is overwritten without being released. The
  // caller owns the copy it receives.
  if (psa->fFeatures & FADF_VARIANT) VariantInit(static_cast<VARIANT*>(pv));
  else if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) std::memset(pv, 0, psa->cbElements);
  hr = CopyElements(psa, elem, pv, 1);
  SafeArrayUnlock(psa);
  return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  size_t off;
  HRESULT hr = ElementOffset(psa, rgIndices, &off);
  if (FAILED(hr)) return hr;
  char* elem = static_cast<char*>(psa->pvData) + off;
  SafeArrayLock(psa);
  if (psa->fFeatures & FADF_BSTR) {
    // Strings and interfaces are passed as the value itself, not a pointer to it.
    BSTR src = static_cast<BSTR>(pv);
    BSTR copy = nullptr;
    if (src) {
      // Copied before the old string is freed, so a failure leaves the element unchanged and
      // storing an element's own string works.
      copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src));
      if (!copy) hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
      SysFreeString(*reinterpret_cast<BSTR*>(elem));
      *reinterpret_cast<BSTR*>(elem) = copy;
    }
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* src = static_cast<IUnknown*>(pv);
    // The new reference is taken before the old one is released; with the same pointer on both
    // sides the object could otherwise be destroyed in between.
    if (src) src->AddRef();
    IUnknown* old = *reinterpret_cast<IUnknown**>(elem);
    *reinterpret_cast<IUnknown**>(elem) = src;
    if (old) old->Release();
  } else if (psa->fFeatures & FADF_VARIANT) {
    // Null is an error here, while for strings and interfaces above it stores an empty element.
    if (!pv) hr = E_INVALIDARG;
    else hr = VariantCopy(reinterpret_cast<VARIANT*>(elem), static_cast<VARIANT*>(pv));
  } else {
    if (!pv) hr = E_INVALIDARG;
    else std::memcpy(elem, pv, psa->cbElements);
  }
  SafeArrayUnlock(psa);
  return hr;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  // Copying no array succeeds and yields no array.
  if (!psa) return S_OK;
  SAFEARRAY* copy = nullptr;
  HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
  if (FAILED(hr)) return hr;
  // The copy has its own heap block, so the flags for foreign memory and fixed size do not carry
  // over. Its lock count starts at zero.
  copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~(FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE));
  copy->cbElements = psa->cbElements;
  if (psa->fFeatures & FADF_HAVEVARTYPE) PrefixVt(copy) = PrefixVt(psa);
  for (UINT i = 0; i < psa->cDims; ++i) copy->rgsabound[i] = psa->rgsabound[i];
  hr = SafeArrayAllocData(copy);
  if (SUCCEEDED(hr)) hr = SafeArrayCopyData(psa, copy);
  if (FAILED(hr)) {
    // Also right for a half-filled copy, since elements not reached are still zero.
    SafeArrayDestroy(copy);
    return hr;
  }
  *ppsaOut = copy;
  return S_OK;
}

// Both arrays must agree in element kind, counts and lower bounds. The same array on both sides is
// refused, because releasing the target would destroy the source.
HRESULT SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) {
  if (!psaSource || !psaTarget || psaSource == psaTarget) return E_INVALIDARG;
  if (psaSource->cDims != psaTarget->cDims || psaSource->cbElements != psaTarget->cbElements ||
      (psaSource->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)) !=
          (psaTarget->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)))
    return E_INVALIDARG;
  for (UINT i = 0; i < psaSource->cDims; ++i)
    if (psaSource->rgsabound[i].cElements != psaTarget->rgsabound[i].cElements ||
        psaSource->rgsabound[i].lLbound != psaTarget->rgsabound[i].lLbound)
      return E_INVALIDARG;
  size_t count;
  if (!ElementCount(psaSource, &count)) return E_UNEXPECTED;
  if (count && (!psaSource->pvData || !psaTarget->pvData)) return E_INVALIDARG;
  // Empties the target first, as CopyElements overwrites strings and interfaces without releasing
  // them.
  ReleaseElements(psaTarget, 0, count);
  return CopyElements(psaSource, psaSource->pvData, psaTarget->pvData, count);
}

}  // extern "C"
