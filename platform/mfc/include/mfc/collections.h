// Collections: the CArray, CList and CMap templates with their helper hooks
// (SerializeElements, CompareElements, HashKey) and the typed collections.
//
// Loading a collection from an archive reads into a temporary and only then
// replaces (arrays) or extends (lists and maps, which append as they always
// have) the collection, so a truncated or corrupt archive leaves it as it
// was. Arrays are read in batches, so a corrupt count cannot make them
// allocate more than the data that is actually there.
#pragma once

#include <mfc/archive.h>
#include <mfc/cstring.h>
#include <mfc/exceptions.h>
#include <mfc/memory.h>
#include <mfc/object.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Element hooks

template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount);

namespace nv::mfc {

// Only CObject* itself: a pointer to a derived class may name a class that
// is still incomplete where the collection's Serialize is instantiated. Typed
// object collections (CTypedPtrArray<CObArray, T*>) store CObject*.
template <class T>
inline constexpr bool IsObjectPointer =
    std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, CObject>;

// Both directions must compile: a type with only one of the two operators does not count and falls
// through to the later branches of SerializeElements.
template <class T>
concept ArchiveStreamable = requires(CArchive& ar, T& t, const T& ct) {
  ar << ct;
  ar >> t;
};

// A corrupt count must not make a collection allocate for data that is not
// there: where the archive cannot tell how much data is left, arrays grow by
// at most this many elements before reading them.
inline constexpr INT_PTR kLoadBatch = 4096;

// The fewest bytes one element takes in an archive; 0 when the type's own
// operators decide (they may write nothing at all).
template <class T>
constexpr ULONGLONG MinArchivedSize() {
  // The branches follow the order in which SerializeElements picks its form, so the minimum
  // belongs to the form really used. It has to be a lower bound: too large a value would make
  // ElementsLeft promise too few elements and turn batches into single reads.
  if constexpr (IsObjectPointer<T>) {
    return 2;  // a tag word at least
  } else if constexpr (std::is_same_v<T, CString>) {
    return 1;  // a length byte at least
  } else if constexpr (std::is_arithmetic_v<T>) {
    return sizeof(T);
  } else if constexpr (!std::is_pointer_v<T> && !ArchiveStreamable<T> && std::is_trivially_copyable_v<T> &&
                       std::has_unique_object_representations_v<T>) {
    // Structures without padding are stored byte for byte, so here the minimum is also the exact
    // size.
    return sizeof(T);
  } else {
    return 0;
  }
}

// How many of nWanted more elements of T the archive's remaining data can
// hold; kLoadBatch at most when that cannot be told.
template <class T>
DWORD_PTR ElementsLeft(CArchive& ar, DWORD_PTR nWanted) {
  constexpr ULONGLONG nMin = MinArchivedSize<T>();
  ULONGLONG nBytes = 0;
  // A minimum of 0 is sorted out before the archive is asked, which also keeps the division below
  // from dividing by zero.
  if (nMin == 0 || !ar.GetBytesLeft(&nBytes)) return std::min<DWORD_PTR>(nWanted, kLoadBatch);
  // With 100 bytes left and 4-byte elements, a wish for 1000 gives 25; a wish for 10 gives 10.
  return static_cast<DWORD_PTR>(std::min<ULONGLONG>(nWanted, nBytes / nMin));
}

// Frees the objects a failed load had already read into a container.
template <class T>
void FreeLoadedElements(CArchive& ar, size_t nMark, const T* pElements, INT_PTR nCount) {
  // Only object pointers own something outside the container. For other element types this
  // compiles to nothing, so the load code can call it without a check of its own.
  if constexpr (IsObjectPointer<T>) {
    // nMark has to be taken from the archive before the first element is read. The const_cast is
    // there because IsObjectPointer also accepts a pointer to const CObject.
    ar.DeleteObjectsLoadedSince(nMark, const_cast<CObject* const*>(pElements), nCount);
  } else {
    (void)ar, (void)nMark, (void)pElements, (void)nCount;
  }
}

}  // namespace nv::mfc

// Writes or reads nCount elements. Numbers and strings take their archive
// form; CObject pointers are object references; other plain structures
// without padding are written byte for byte. Anything else (other pointers,
// classes without archive operators) is refused with CNotSupportedException.
// Specialize it for element types of your own.
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
  using T = std::remove_cv_t<TYPE>;
  // Byte-sized types go through in one block instead of one operator call per element. An empty
  // CArray passes a null pointer here, so a count of zero returns before the archive sees it.
  if constexpr (std::is_same_v<T, BYTE> || std::is_same_v<T, char> || std::is_same_v<T, signed char>) {
    if (nCount <= 0) return;
    if (ar.IsStoring())
      ar.Write(pElements, static_cast<UINT>(nCount));
    else
      ar.EnsureRead(pElements, static_cast<UINT>(nCount));
  } else if constexpr (nv::mfc::IsObjectPointer<T>) {
    // Loading overwrites each slot without freeing what it held, so callers pass fresh, null
    // elements. ReadObject gets no class to check against, so the stored type decides what is
    // created.
    for (INT_PTR i = 0; i < nCount; ++i) {
      if (ar.IsStoring()) {
        ar.WriteObject(pElements[i]);
      } else {
        pElements[i] = ar.ReadObject(NULL);
      }
    }
  } else if constexpr (std::is_pointer_v<T>) {
    // Tested before ArchiveStreamable, so a pointer is refused even if some archive operator would
    // accept it. It throws at run time, whatever nCount is, because the virtual Serialize of a
    // pointer collection must still compile.
    AfxThrowNotSupportedException();
  } else if constexpr (nv::mfc::ArchiveStreamable<T>) {
    // The cast to const T& makes the storing side use the same operator form that
    // ArchiveStreamable tested.
    for (INT_PTR i = 0; i < nCount; ++i) {
      if (ar.IsStoring())
        ar << static_cast<const T&>(pElements[i]);
      else
        ar >> pElements[i];
    }
  } else if constexpr (std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>) {
    // A structure of a BYTE and a DWORD has padding and so does not get here; nor does one with a
    // float member, because equal floats can differ in their bytes. Both need archive operators or
    // a specialization.
    if (nCount <= 0) return;
    if (ar.IsStoring())
      ar.Write(pElements, static_cast<UINT>(nCount * sizeof(T)));
    else
      ar.EnsureRead(pElements, static_cast<UINT>(nCount * sizeof(T)));
  } else {
    AfxThrowNotSupportedException();
  }
}

// Lists use this for Find and maps for their keys. For a map it must agree with HashKey: two keys
// that compare equal must hash equal, or a lookup searches the wrong bucket. The argument type may
// differ from the element type, as with a CString key compared to an LPCSTR.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  return *pElement1 == *pElement2;
}

// Hash of a map key. Integers and pointers drop their low four bits; floating
// keys hash their integral part. Specialize it for other key types.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  using K = std::remove_cvref_t<ARG_KEY>;
  if constexpr (std::is_pointer_v<K>) {
    // The address 0x1230 gives 0x123. What the pointer points at plays no part, which is why
    // strings have their own specializations below.
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
  } else if constexpr (std::is_floating_point_v<K>) {
    // Written as a negated "less than" so that NaN, which fails every comparison, also ends up
    // here. Converting NaN, an infinity or a value beyond the 64-bit range to int64_t would be
    // undefined.
    if (!(std::fabs(key) < 9.0e18)) return 0;
    // 17.2 and 17.9 both become 17 and hash to 1; the comparison then tells them apart. 0.0 and
    // -0.0 compare equal and both hash to 0, as a map needs.
    return static_cast<UINT>(static_cast<uint64_t>(static_cast<int64_t>(key)) >> 4);
  } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
    // The keys 0 to 15 all hash to 0 and 16 to 31 to 1, so close neighbours share a bucket and are
    // told apart by CompareElements.
    return static_cast<UINT>(static_cast<uint64_t>(key) >> 4);
  } else {
    // The condition depends on K and is false whenever this branch is chosen, so the message
    // appears only for a key type that really has no hash.
    static_assert(std::is_pointer_v<K>, "HashKey needs a specialization for this key type");
    return 0;
  }
}

namespace nv::mfc {
// Each step multiplies by 33 and adds the next byte, wrapping at 32 bits: "ab" gives 97 * 33 + 98
// = 3299. The cast to unsigned char keeps bytes above 127 from being added as negative numbers. A
// null pointer hashes like an empty string.
inline UINT HashString(LPCSTR key) {
  UINT nHash = 0;
  if (key != nullptr)
    while (*key) nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*key++);
  return nHash;
}
}  // namespace nv::mfc

// Without this the pointer branch would hash the address, and the same text at two addresses would
// not be found. CMap names ARG_KEY explicitly when it calls HashKey, so each string argument type
// needs a specialization of exactly that type.
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key) {
  return nv::mfc::HashString(key);
}
// Gives the same value as the LPCSTR form for the same text, so the way a key is passed does not
// change its bucket.
template <>
inline UINT HashKey<const CString&>(const CString& key) {
  return nv::mfc::HashString(key);
}
template <>
inline UINT HashKey<CString>(CString key) {
  return nv::mfc::HashString(key);
}

// ---------------------------------------------------------------------------
// CArray

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  // Destroys the elements but does not delete what pointer elements point at; that stays with the
  // holder.
  ~CArray() override { Free(); }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  // -1 when the array is empty, so a loop running up to and including it does nothing.
  INT_PTR GetUpperBound() const { return m_nSize - 1; }

  // Grows or shrinks to nNewSize elements (new ones value-initialized). When
  // the storage must grow it grows by nGrowBy elements; 0 picks a step of
  // an eighth of the size, between 4 and 1024; -1 keeps the current step.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void FreeExtra();
  // Gives the storage back as well, but keeps the growth step.
  void RemoveAll() { SetSize(0, -1); }

  const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[CheckIndex(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }
  // Null while no storage exists. The pointer goes stale as soon as the array reallocates, frees
  // or swaps its storage.
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  INT_PTR Append(const CArray& src);
  void Copy(const CArray& src);

  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray);

  void Serialize(CArchive& ar) override;

 protected:
  // Every element accessor goes through this check, so a bad index throws instead of touching raw
  // memory. GetData is the way around it.
  INT_PTR CheckIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return nIndex;
  }
  void Reallocate(INT_PTR nNewMax);
  // m_nGrowBy is left alone, so a step chosen earlier still applies when the array fills again.
  void Free() {
    if (m_pData != nullptr) {
      std::destroy(m_pData, m_pData + m_nSize);
      nv::mfc::Free(m_pData);
    }
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  }
  // Moves the elements of `fill` in at nIndex (past the end: the gap gets
  // new elements). Only the growth can fail, and it changes nothing then.
  void MoveIn(INT_PTR nIndex, CArray& fill) {
    INT_PTR nCount = fill.m_nSize;
    if (nCount == 0) return;
    INT_PTR nOldSize = m_nSize;
    // With 5 elements, moving 2 in at index 1 grows to 7. With 3 elements and index 5 it also
    // grows to 7, and the elements at 3 and 4 are the value-initialized gap.
    SetSize(std::max(nIndex, nOldSize) + nCount, -1);
    // The ranges overlap with the target higher up, so the move must run from the back: in the
    // first case elements 1 to 4 go to 3 to 6. A forward move would overwrite elements not yet
    // moved.
    if (nIndex < nOldSize) std::move_backward(m_pData + nIndex, m_pData + nOldSize, m_pData + nOldSize + nCount);
    std::move(fill.m_pData, fill.m_pData + nCount, m_pData + nIndex);
  }
  // The growth step is not exchanged, so an array that takes over a loaded temporary keeps its own
  // step.
  void SwapContents(CArray& other) noexcept {
    std::swap(m_pData, other.m_pData);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nMaxSize, other.m_nMaxSize);
  }

  // Elements 0 to m_nSize - 1 are constructed; from there to m_nMaxSize the storage is raw memory.
  // Code that fills it must construct in place and raise m_nSize only over constructed elements,
  // because Free destroys exactly that many.
  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  // 0 stands for the automatic step worked out in SetSize.
  INT_PTR m_nGrowBy = 0;
};

// Moves the elements into a block of exactly nNewMax, which must not be less than m_nSize.
// Pointers and references to elements are invalid afterwards.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Reallocate(INT_PTR nNewMax) {
  // Caps the block at half of the address range, so the multiplication below cannot overflow. The
  // test for a negative value comes first because the cast would turn it into a huge number.
  if (nNewMax < 0 || static_cast<size_t>(nNewMax) > SIZE_MAX / sizeof(TYPE) / 2) AfxThrowMemoryException();
  // The new block is obtained before the old one is touched, so an allocation that throws leaves
  // the array as it was.
  TYPE* pNew = static_cast<TYPE*>(nv::mfc::Allocate(static_cast<size_t>(nNewMax) * sizeof(TYPE)));
  if (m_pData != nullptr) {
    std::uninitialized_move(m_pData, m_pData + m_nSize, pNew);
    std::destroy(m_pData, m_pData + m_nSize);
    nv::mfc::Free(m_pData);
  }
  m_pData = pNew;
  m_nMaxSize = nNewMax;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  if (nNewSize < 0) AfxThrowInvalidArgException();
  // The new step takes effect only once the storage is in place, so a call
  // that cannot grow changes nothing.
  INT_PTR nGrow = nGrowBy >= 0 ? nGrowBy : m_nGrowBy;
  // Size 0 gives back the whole block, so the next growth counts as a first allocation again.
  if (nNewSize == 0) {
    Free();
    m_nGrowBy = nGrow;
    return;
  }
  if (nNewSize > m_nMaxSize) {
    INT_PTR nStep = nGrow;
    // A size of 20 gives 2, raised to 4; 100 gives 12; 16000 gives 2000, cut to 1024.
    if (nStep == 0) nStep = std::min<INT_PTR>(1024, std::max<INT_PTR>(4, m_nSize / 8));
    // The first block is as large as asked or as one step: SetSize(1, 16) on a new array allocates
    // 16. With the automatic step it is exact, so repeated Add calls from empty allocate 1, then
    // 5, then 9.
    INT_PTR nNewMax = m_pData == nullptr ? std::max(nNewSize, nGrow) : std::max(nNewSize, m_nMaxSize + nStep);
    Reallocate(nNewMax);
  }
  m_nGrowBy = nGrow;
  if (nNewSize > m_nSize) {
    if constexpr (std::is_trivially_default_constructible_v<TYPE> && std::is_trivially_copyable_v<TYPE>) {
      // Plain values: zeroed at once, nothing can throw half-way.
      std::uninitialized_value_construct_n(m_pData + m_nSize, nNewSize - m_nSize);
      m_nSize = nNewSize;
    } else {
      // m_nSize follows each construction, so if a constructor throws, the count still covers
      // exactly the elements that exist and they are destroyed properly later.
      for (INT_PTR i = m_nSize; i < nNewSize; ++i) {
        ::new (static_cast<void*>(m_pData + i)) TYPE();
        m_nSize = i + 1;
      }
    }
  } else {
    // Shrinking keeps the block; only FreeExtra or a size of 0 gives memory back.
    std::destroy(m_pData + nNewSize, m_pData + m_nSize);
    m_nSize = nNewSize;
  }
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  if (m_nSize == m_nMaxSize) return;
  // An empty array can still hold a block, for instance after RemoveAt took the last element. It
  // goes back to having none, rather than being reallocated to zero bytes.
  if (m_nSize == 0) {
    Free();
    return;
  }
  Reallocate(m_nSize);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
  // An index past the end grows the array to reach it: with 3 elements, index 5 makes the size 6
  // and leaves 3 and 4 value-initialized.
  if (nIndex < 0) AfxThrowInvalidArgException();
  if (nIndex >= m_nSize) {
    // The argument may refer to an element of this array: copy it before the
    // storage moves.
    TYPE copy(newElement);
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = std::move(copy);
  } else {
    // No storage moves in this branch, so the argument is assigned directly even if it refers to
    // an element here.
    m_pData[nIndex] = newElement;
  }
}

// Returns the index of the first appended element, which is the old size even when src is empty.
template <class TYPE, class ARG_TYPE>
INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
  INT_PTR nOldSize = m_nSize;
  CArray fill;
  fill.Copy(src);  // src may be this array
  MoveIn(nOldSize, fill);
  return nOldSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
  // Copying an array onto itself has nothing to do, and going on would only rebuild the same
  // elements.
  if (this == &src) return;
  if (src.m_nSize == 0) {
    RemoveAll();
    return;
  }
  // Copied aside first: a copy that fails half-way leaves this array as it was.
  CArray copy;
  copy.Reallocate(src.m_nSize);
  // If a copy throws, the elements made so far are destroyed by the library call and copy.m_nSize
  // is still 0, so its destructor releases only the block. That is why the size is set after this
  // line.
  std::uninitialized_copy(src.m_pData, src.m_pData + src.m_nSize, copy.m_pData);
  copy.m_nSize = src.m_nSize;
  INT_PTR nGrowBy = m_nGrowBy;
  SwapContents(copy);
  m_nGrowBy = nGrowBy;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
  if (nIndex < 0 || nCount <= 0) {
    // Inserting zero elements at a valid index does nothing. A negative index throws even then,
    // and a negative count throws too.
    if (nCount == 0 && nIndex >= 0) return;
    AfxThrowInvalidArgException();
  }
  // The new elements are made aside (the argument may be an element of this
  // array, and a copy that fails must leave the array as it was).
  CArray fill;
  fill.Reallocate(nCount);
  // Follows the same order as Copy: construct into raw storage first, then set the size.
  std::uninitialized_fill_n(fill.m_pData, nCount, newElement);
  fill.m_nSize = nCount;
  MoveIn(nIndex, fill);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  // The remaining length is compared by subtraction, because nIndex + nCount could overflow;
  // testing nIndex against m_nSize first keeps it from going negative. An index equal to the size
  // passes only with a count of 0.
  if (nIndex < 0 || nCount < 0 || nIndex > m_nSize || nCount > m_nSize - nIndex) AfxThrowInvalidArgException();
  if (nCount == 0) return;
  // With 5 elements, RemoveAt(1, 2) moves 3 and 4 down to 1 and 2, then destroys the two leftover
  // places at the end. The capacity does not change.
  std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
  std::destroy(m_pData + m_nSize - nCount, m_pData + m_nSize);
  m_nSize -= nCount;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
  if (pNewArray == nullptr || nStartIndex < 0) AfxThrowInvalidArgException();
  if (pNewArray->GetSize() == 0) return;
  CArray copy;
  copy.Copy(*pNewArray);  // the source may be this array
  MoveIn(nStartIndex, copy);
}

// Stores the count and then the elements. Loading builds a separate array batch by batch and swaps
// it in at the end, so until then this array is not touched.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
    SerializeElements<TYPE>(ar, m_pData, m_nSize);
  } else {
    DWORD_PTR nCount = ar.ReadCount();
    CArray loaded;
    // The mark is taken before the first element is read, so that everything this load creates
    // lies after it.
    size_t nMark = ar.GetLoadMark();
    try {
      INT_PTR nDone = 0;
      while (static_cast<DWORD_PTR>(nDone) < nCount) {
        // Reserve only what the remaining data can hold: a count is a claim,
        // the bytes are proof. Growth doubles, within that bound, so that a
        // long array is not copied once per batch.
        DWORD_PTR nLeft = nCount - static_cast<DWORD_PTR>(nDone);
        DWORD_PTR nProven = nv::mfc::ElementsLeft<TYPE>(ar, nLeft);
        // At least one element is tried even when no data seems to be left, so the archive reports
        // the end of data itself and the loop cannot stall.
        INT_PTR nBatch = static_cast<INT_PTR>(std::max<DWORD_PTR>(1, std::min<DWORD_PTR>(nProven, nv::mfc::kLoadBatch)));
        INT_PTR nWant = nDone + nBatch;
        if (nWant > loaded.m_nMaxSize) {
          // For 10000 DWORDs with all 40000 bytes present, the capacity goes 4096, 8192, 10000. On
          // the first pass the doubled capacity is 0, so nWant decides; on the last, the proven
          // amount cuts the doubling from 16384.
          INT_PTR nCap = static_cast<INT_PTR>(std::min<DWORD_PTR>(nDone + nProven, 2 * static_cast<DWORD_PTR>(loaded.m_nMaxSize)));
          loaded.Reallocate(std::max(nWant, nCap));
        }
        // Fits the capacity just reserved. The new elements are value-initialized, so object
        // pointers in the batch are null until they are read.
        loaded.SetSize(nWant, -1);
        SerializeElements<TYPE>(ar, loaded.m_pData + nDone, nBatch);
        nDone = nWant;
      }
    } catch (...) {
      // m_nSize includes the batch that failed; its unread slots are still null, and those read
      // before the failure are covered.
      nv::mfc::FreeLoadedElements<TYPE>(ar, nMark, loaded.m_pData, loaded.m_nSize);
      throw;
    }
    // The old elements leave with the temporary and are destroyed. Objects behind old pointer
    // elements are not deleted.
    SwapContents(loaded);
  }
}

// ---------------------------------------------------------------------------
// CList

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 protected:
  // A POSITION is the address of one of these nodes. Nodes do not move, so a position stays good
  // until its own element is removed. NewNode fills the members by brace, so their order matters.
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
    static void* operator new(size_t n) { return nv::mfc::Allocate(n); }
    static void operator delete(void* p) noexcept { nv::mfc::Free(p); }
  };

 public:
  explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  // Frees the nodes and their elements but not objects behind pointer elements.
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // Throws on an empty list, since there is no element to refer to.
  TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

  TYPE RemoveHead();
  TYPE RemoveTail();
  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(m_pNodeHead ? ToPos(m_pNodeHead) : nullptr, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(m_pNodeTail ? ToPos(m_pNodeTail) : nullptr, newElement); }
  void AddHead(const CList* pNewList);
  void AddTail(const CList* pNewList);
  void RemoveAll();

  // Null for an empty list, so a loop that runs while the position is not null needs no separate
  // test for emptiness.
  POSITION GetHeadPosition() const { return ToPos(m_pNodeHead); }
  POSITION GetTailPosition() const { return ToPos(m_pNodeTail); }
  // Returns the element at the position and steps to the next one, leaving null after the tail.
  // The step is taken first, so the caller may remove the element just returned by a position
  // saved before the call.
  TYPE& GetNext(POSITION& rPosition) {
    CNode* pNode = FromPos(rPosition);
    rPosition = ToPos(pNode->pNext);
    return pNode->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* pNode = FromPos(rPosition);
    rPosition = ToPos(pNode->pNext);
    return pNode->data;
  }
  // The mirror of GetNext: steps toward the head and leaves null after it.
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* pNode = FromPos(rPosition);
    rPosition = ToPos(pNode->pPrev);
    return pNode->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* pNode = FromPos(rPosition);
    rPosition = ToPos(pNode->pPrev);
    return pNode->data;
  }
  TYPE& GetAt(POSITION position) { return FromPos(position)->data; }
  const TYPE& GetAt(POSITION position) const { return FromPos(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { FromPos(pos)->data = newElement; }
  void RemoveAt(POSITION position);

  // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement);

  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const;
  POSITION FindIndex(INT_PTR nIndex) const;

  void Serialize(CArchive& ar) override;

 protected:
  static POSITION ToPos(CNode* p) { return reinterpret_cast<POSITION>(p); }
  // Only null is detected. The position must come from this list and its element must still be
  // there.
  static CNode* FromPos(POSITION pos) {
    if (pos == nullptr) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(pos);
  }
  static CNode* NonEmpty(CNode* p) {
    if (p == nullptr) AfxThrowInvalidArgException();
    return p;
  }
  // Sets the links of the new node only; the callers hook up the neighbours afterwards. A failed
  // allocation or copy therefore leaves the list as it was. Only bad_alloc is translated; other
  // exceptions from the copy pass through.
  CNode* NewNode(CNode* pPrev, CNode* pNext, ARG_TYPE value) {
    CNode* p;
    try {
      p = new CNode{pNext, pPrev, TYPE(value)};
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    return p;
  }
  // Takes over all nodes of the other list without copying and leaves it empty. Nothing here can
  // fail, so loads and list appends use it as their last step. The other list must not be this
  // one.
  void SpliceTail(CList& other) noexcept {
    if (other.m_pNodeHead == nullptr) return;
    if (m_pNodeTail == nullptr) {
      m_pNodeHead = other.m_pNodeHead;
    } else {
      m_pNodeTail->pNext = other.m_pNodeHead;
      other.m_pNodeHead->pPrev = m_pNodeTail;
    }
    m_pNodeTail = other.m_pNodeTail;
    m_nCount += other.m_nCount;
    other.m_pNodeHead = other.m_pNodeTail = nullptr;
    other.m_nCount = 0;
  }

  // Head and tail are both null or both set; each insertion and removal updates them together with
  // the count.
  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveHead() {
  CNode* pOld = NonEmpty(m_pNodeHead);
  // The value is moved out first because RemoveAt deletes the node that holds it.
  TYPE value(std::move(pOld->data));
  RemoveAt(ToPos(pOld));
  return value;
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveTail() {
  CNode* pOld = NonEmpty(m_pNodeTail);
  TYPE value(std::move(pOld->data));
  RemoveAt(ToPos(pOld));
  return value;
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(const CList* pNewList) {
  if (pNewList == nullptr) AfxThrowInvalidArgException();
  CList copy;
  for (CNode* p = pNewList->m_pNodeHead; p != nullptr; p = p->pNext) copy.AddTail(p->data);
  // Adding (1, 2) in front of (3, 4): the copy first takes over this list's nodes and becomes (1,
  // 2, 3, 4), then hands them all back. Existing nodes are relinked rather than copied, so their
  // positions stay valid.
  copy.SpliceTail(*this);
  SpliceTail(copy);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(const CList* pNewList) {
  if (pNewList == nullptr) AfxThrowInvalidArgException();
  CList copy;
  // The copy is complete before this list changes. A list can thus be added to itself; appending
  // while walking it would not end.
  for (CNode* p = pNewList->m_pNodeHead; p != nullptr; p = p->pNext) copy.AddTail(p->data);
  SpliceTail(copy);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll() {
  CNode* p = m_pNodeHead;
  while (p != nullptr) {
    // The next pointer is read before the node that holds it is deleted.
    CNode* pNext = p->pNext;
    delete p;
    p = pNext;
  }
  m_pNodeHead = m_pNodeTail = nullptr;
  m_nCount = 0;
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position) {
  CNode* pOld = FromPos(position);
  // Removing the only node takes the head branch and the tail branch below, which sets both to
  // null. Otherwise the neighbour on each side is linked past the node.
  if (pOld == m_pNodeHead)
    m_pNodeHead = pOld->pNext;
  else
    pOld->pPrev->pNext = pOld->pNext;
  if (pOld == m_pNodeTail)
    m_pNodeTail = pOld->pPrev;
  else
    pOld->pNext->pPrev = pOld->pPrev;
  delete pOld;
  --m_nCount;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement) {
  if (position == nullptr) {
    // The node is made before any link changes. On an empty list it becomes the tail as well.
    CNode* pNew = NewNode(nullptr, m_pNodeHead, newElement);
    if (m_pNodeHead != nullptr)
      m_pNodeHead->pPrev = pNew;
    else
      m_pNodeTail = pNew;
    m_pNodeHead = pNew;
    ++m_nCount;
    return ToPos(pNew);
  }
  CNode* pOld = FromPos(position);
  CNode* pNew = NewNode(pOld->pPrev, pOld, newElement);
  // A node without a predecessor was the head, so the new one takes that place; m_pNodeTail cannot
  // change here.
  if (pOld->pPrev != nullptr)
    pOld->pPrev->pNext = pNew;
  else
    m_pNodeHead = pNew;
  pOld->pPrev = pNew;
  ++m_nCount;
  return ToPos(pNew);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement) {
  if (position == nullptr) {
    // The mirror of InsertBefore: null means after the tail, and on an empty list the node also
    // becomes the head.
    CNode* pNew = NewNode(m_pNodeTail, nullptr, newElement);
    if (m_pNodeTail != nullptr)
      m_pNodeTail->pNext = pNew;
    else
      m_pNodeHead = pNew;
    m_pNodeTail = pNew;
    ++m_nCount;
    return ToPos(pNew);
  }
  CNode* pOld = FromPos(position);
  CNode* pNew = NewNode(pOld, pOld->pNext, newElement);
  if (pOld->pNext != nullptr)
    pOld->pNext->pPrev = pNew;
  else
    m_pNodeTail = pNew;
  pOld->pNext = pNew;
  ++m_nCount;
  return ToPos(pNew);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
  // The search starts after startAfter, not at it, so passing the last result back finds the next
  // match.
  CNode* pNode = startAfter == nullptr ? m_pNodeHead : FromPos(startAfter)->pNext;
  for (; pNode != nullptr; pNode = pNode->pNext)
    if (CompareElements<TYPE>(&pNode->data, &searchValue)) return ToPos(pNode);
  return nullptr;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(INT_PTR nIndex) const {
  // An index out of range gives null here, where CArray would throw. The walk always starts at the
  // head, so its cost grows with the index.
  if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
  CNode* pNode = m_pNodeHead;
  while (nIndex--) pNode = pNode->pNext;
  return ToPos(pNode);
}

// Elements are stored one by one behind the count. Loading collects them in a separate list and
// links that behind the existing elements.
template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    for (CNode* p = m_pNodeHead; p != nullptr; p = p->pNext) SerializeElements<TYPE>(ar, &p->data, 1);
  } else {
    DWORD_PTR nCount = ar.ReadCount();
    CList loaded;
    size_t nMark = ar.GetLoadMark();
    // Declared outside the try so that the handler can still reach an element that was read but
    // not added.
    TYPE newData[1] = {};
    try {
      // Nothing is reserved from the count, so a count that is too high runs into the end of the
      // data.
      while (nCount--) {
        // Cleared before each read: if the read fails, the slot must not still hold the previous
        // object, which is already in loaded and would be listed twice for freeing.
        newData[0] = TYPE();
        SerializeElements<TYPE>(ar, newData, 1);
        loaded.AddTail(newData[0]);
      }
    } catch (...) {
      if constexpr (nv::mfc::IsObjectPointer<TYPE>) {
        std::vector<TYPE> read;
        for (CNode* p = loaded.m_pNodeHead; p != nullptr; p = p->pNext) read.push_back(p->data);
        read.push_back(newData[0]);  // read but not yet added
        nv::mfc::FreeLoadedElements<TYPE>(ar, nMark, read.data(), static_cast<INT_PTR>(read.size()));
      }
      throw;
    }
    SpliceTail(loaded);
  }
}

// ---------------------------------------------------------------------------
// CMap

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  // The key is writable through PLookup but must be left alone: the entry sits in the bucket of
  // its stored hash and could not be found under a changed key.
  struct CPair {
    KEY key;
    VALUE value;
  };

 protected:
  struct CAssoc : CPair {
    CAssoc* pNext;
    // Kept so that a lookup compares keys only when the full hashes match, and so that iteration
    // can find an entry's bucket without hashing again.
    UINT nHashValue;
    static void* operator new(size_t n) { return nv::mfc::Allocate(n); }
    static void operator delete(void* p) noexcept { nv::mfc::Free(p); }
  };

 public:
  explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // rValue keeps its old content when the key is missing.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    UINT nBucket, nHash;
    CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
    if (pAssoc == nullptr) return FALSE;
    rValue = pAssoc->value;
    return TRUE;
  }
  const CPair* PLookup(ARG_KEY key) const {
    UINT nBucket, nHash;
    return GetAssocAt(key, nBucket, nHash);
  }
  // Unlike operator[], this does not add a missing key. Entries are not moved when others are
  // added, so the pointer holds until the key is removed.
  CPair* PLookup(ARG_KEY key) {
    UINT nBucket, nHash;
    return GetAssocAt(key, nBucket, nHash);
  }

  // Adds a missing key with a value-initialized value, so it must not be used merely to test for a
  // key.
  VALUE& operator[](ARG_KEY key);
  // The value is copied before the entry is made, so a copy that fails does
  // not leave a new key behind.
  void SetAt(ARG_KEY key, ARG_VALUE newValue) {
    VALUE value(newValue);
    (*this)[key] = std::move(value);
  }
  BOOL RemoveKey(ARG_KEY key);
  void RemoveAll();

  // Iteration visits the buckets in order, each bucket newest first.
  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

  void Serialize(CArchive& ar) override;

 protected:
  // Fills nBucket and nHashValue even when nothing is found or no table exists yet, because
  // operator[] uses them to place the new entry.
  CAssoc* GetAssocAt(ARG_KEY key, UINT& nBucket, UINT& nHashValue) const {
    nHashValue = HashKey<ARG_KEY>(key);
    nBucket = nHashValue % m_nHashTableSize;
    if (m_pHashTable == nullptr) return nullptr;
    for (CAssoc* p = m_pHashTable[nBucket]; p != nullptr; p = p->pNext)
      if (p->nHashValue == nHashValue && CompareElements(&p->key, &key)) return p;
    return nullptr;
  }
  CAssoc* FirstAssoc() const {
    for (UINT n = 0; m_pHashTable != nullptr && n < m_nHashTableSize; ++n)
      if (m_pHashTable[n] != nullptr) return m_pHashTable[n];
    return nullptr;
  }

  // Null until the first insertion or an InitHashTable call that allocates, and null again after
  // RemoveAll.
  CAssoc** m_pHashTable = nullptr;
  // InitHashTable turns 0 into 17, so the modulo has a divisor. The table does not grow with the
  // number of entries, so a large map should get its size through InitHashTable while it is still
  // empty.
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
  UINT nBucket, nHash;
  CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
  if (pAssoc != nullptr) return pAssoc->value;
  // Created with the size already in use, so nBucket from the lookup above stays correct.
  if (m_pHashTable == nullptr) InitHashTable(m_nHashTableSize);
  try {
    // The new entry points at the current head of the bucket and becomes the head below, once it
    // is complete. If constructing it throws, the bucket and the count are unchanged.
    pAssoc = new CAssoc{{KEY(key), VALUE()}, m_pHashTable[nBucket], nHash};
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
  m_pHashTable[nBucket] = pAssoc;
  ++m_nCount;
  return pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
  if (m_pHashTable == nullptr) return FALSE;
  UINT nHash = HashKey<ARG_KEY>(key);
  // ppPrev is the address of the link that leads to p: first the bucket itself, later the previous
  // entry's pNext. The head of a chain therefore needs no case of its own.
  CAssoc** ppPrev = &m_pHashTable[nHash % m_nHashTableSize];
  for (CAssoc* p = *ppPrev; p != nullptr; p = p->pNext) {
    if (p->nHashValue == nHash && CompareElements(&p->key, &key)) {
      *ppPrev = p->pNext;
      delete p;
      --m_nCount;
      return TRUE;
    }
    ppPrev = &p->pNext;
  }
  return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
  if (m_pHashTable != nullptr) {
    for (UINT n = 0; n < m_nHashTableSize; ++n) {
      CAssoc* p = m_pHashTable[n];
      while (p != nullptr) {
        CAssoc* pNext = p->pNext;
        delete p;
        p = pNext;
      }
    }
    // The table goes too, but its size stays, so the next insertion creates one of the same
    // length.
    nv::mfc::Free(m_pHashTable);
    m_pHashTable = nullptr;
  }
  m_nCount = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
  // The start value is a marker rather than an entry, which leaves null free to mean the end.
  // Calling with null throws.
  CAssoc* pAssoc = rNextPosition == BEFORE_START_POSITION ? FirstAssoc() : reinterpret_cast<CAssoc*>(rNextPosition);
  if (pAssoc == nullptr) AfxThrowInvalidArgException();
  CAssoc* pNext = pAssoc->pNext;
  if (pNext == nullptr) {
    // With a table of 17, an entry with hash 40 sits in bucket 6, so the search for the next chain
    // begins at bucket 7.
    for (UINT n = pAssoc->nHashValue % m_nHashTableSize + 1; n < m_nHashTableSize; ++n)
      if ((pNext = m_pHashTable[n]) != nullptr) break;
  }
  // The next position is settled before the key and value are handed out, so the caller may remove
  // the returned key and go on.
  rNextPosition = reinterpret_cast<POSITION>(pNext);
  rKey = pAssoc->key;
  rValue = pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  if (m_nCount != 0) return;  // only on an empty map
  // The size is later used as a divisor, so 0 falls back to the default.
  if (hashSize == 0) hashSize = 17;
  CAssoc** pTable = nullptr;
  if (bAllocNow) {
    // The new table is obtained before the old one is freed, so a failed allocation leaves the map
    // usable. Without bAllocNow the table stays null until operator[] needs it.
    pTable = static_cast<CAssoc**>(nv::mfc::Allocate(sizeof(CAssoc*) * hashSize));
    std::fill(pTable, pTable + hashSize, nullptr);
  }
  nv::mfc::Free(m_pHashTable);
  m_pHashTable = pTable;
  m_nHashTableSize = hashSize;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    // An empty map may have no table, so the loop over the buckets must not run.
    if (m_nCount == 0) return;
    for (UINT n = 0; n < m_nHashTableSize; ++n) {
      for (CAssoc* p = m_pHashTable[n]; p != nullptr; p = p->pNext) {
        // Key first, then value: loading reads each pair in this order.
        SerializeElements<KEY>(ar, &p->key, 1);
        SerializeElements<VALUE>(ar, &p->value, 1);
      }
    }
  } else {
    DWORD_PTR nCount = ar.ReadCount();
    // The pairs wait here until the whole archive part has been read, so a failure while reading
    // does not touch the map.
    CList<std::pair<KEY, VALUE>, const std::pair<KEY, VALUE>&> loaded;
    size_t nMark = ar.GetLoadMark();
    VALUE newValue[1] = {};
    // A store writes each key once: a key read twice means a damaged archive,
    // and keeping either value would orphan the object of the other.
    CMap<KEY, ARG_KEY, BYTE, BYTE> seen;
    try {
      while (nCount--) {
        KEY newKey[1] = {};
        newValue[0] = VALUE();
        SerializeElements<KEY>(ar, newKey, 1);
        SerializeElements<VALUE>(ar, newValue, 1);
        loaded.AddTail(std::pair<KEY, VALUE>(newKey[0], newValue[0]));
        // The value now belongs to loaded. Clearing the slot keeps the handler from listing it a
        // second time when the duplicate test below throws.
        newValue[0] = VALUE();
        // Tested after the pair was added, so the object of the repeated key is in loaded and gets
        // freed with the rest.
        if (seen.PLookup(newKey[0]) != nullptr) AfxThrowArchiveException(CArchiveException::badIndex);
        seen[newKey[0]] = 1;
      }
    } catch (...) {
      if constexpr (nv::mfc::IsObjectPointer<VALUE>) {
        std::vector<VALUE> read;
        for (POSITION pos = loaded.GetHeadPosition(); pos != nullptr;) read.push_back(loaded.GetNext(pos).second);
        read.push_back(newValue[0]);  // read but not yet added
        nv::mfc::FreeLoadedElements<VALUE>(ar, nMark, read.data(), static_cast<INT_PTR>(read.size()));
      }
      throw;
    }
    // Every key gets its entry before any value moves in, so a failure
    // while adding entries takes back the new ones and leaves the map as
    // it was.
    CList<KEY, ARG_KEY> added;
    try {
      for (POSITION pos = loaded.GetHeadPosition(); pos != nullptr;) {
        const std::pair<KEY, VALUE>& item = loaded.GetNext(pos);
        // Keys already in the map are not recorded, so taking back a failed load cannot remove
        // them.
        if (PLookup(item.first) != nullptr) continue;
        // Recorded before the entry is made. If making it fails, RemoveKey simply does not find
        // that key.
        added.AddTail(item.first);
        (*this)[item.first];
      }
    } catch (...) {
      for (POSITION pos = added.GetHeadPosition(); pos != nullptr;) RemoveKey(added.GetNext(pos));
      throw;
    }
    // All keys exist by now, so operator[] only looks them up. A key that was in the map before
    // gets the loaded value in place of its old one.
    for (POSITION pos = loaded.GetHeadPosition(); pos != nullptr;) {
      std::pair<KEY, VALUE>& item = loaded.GetNext(pos);
      (*this)[item.first] = std::move(item.second);
    }
  }
}

// ---------------------------------------------------------------------------
// Typed collections

class NVAPI CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)

 public:
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}

  // For a list whose holder frees what it holds. Loading: each element is
  // an object of its own, null or read here for the first time
  // (CArchive::ReadNewObject), of pElementClass when one is given; a
  // back-reference (to an element before it, or to anything else read
  // earlier) would give one object two owners and is refused. A failed load
  // frees what it read and leaves the list as it was; a good one appends.
  // Storing writes what Serialize writes.
  void SerializeOwned(CArchive& ar, const CRuntimeClass* pElementClass = NULL);
};

class NVAPI CPtrList : public CList<void*, void*> {
  // Declared dynamic, not serial: void* has no archive form, and SerializeElements refuses it. The
  // other void* collections below do the same.
  DECLARE_DYNAMIC(CPtrList)

 public:
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class NVAPI CStringList : public CList<CString, const CString&> {
  DECLARE_SERIAL(CStringList)

 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

class NVAPI CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)
};

class NVAPI CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};

class NVAPI CStringArray : public CArray<CString, const CString&> {
  DECLARE_SERIAL(CStringArray)
};

class NVAPI CByteArray : public CArray<BYTE, BYTE> {
  // BYTE elements take the block branch of SerializeElements, so each batch is one read and a
  // store is one write.
  DECLARE_SERIAL(CByteArray)
};

class NVAPI CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
};

class NVAPI CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
};

class NVAPI CUIntArray : public CArray<UINT, UINT> {
  DECLARE_SERIAL(CUIntArray)
};

class NVAPI CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
  // Keys are held as CString but passed as LPCSTR, so a lookup builds no string. The hash and the
  // comparison both go by the text.
  DECLARE_SERIAL(CMapStringToOb)

 public:
  explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class NVAPI CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)

 public:
  explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class NVAPI CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
  DECLARE_SERIAL(CMapStringToString)

 public:
  explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class NVAPI CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  // Keys are matched by address, not by what they point at.
  DECLARE_DYNAMIC(CMapPtrToPtr)

 public:
  explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class NVAPI CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)

 public:
  explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class NVAPI CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)

 public:
  explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class NVAPI CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
  // The values are object pointers, so a failed load frees the objects it had read, which the
  // void* maps have no need for.
  DECLARE_SERIAL(CMapWordToOb)

 public:
  explicit CMapWordToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// Type-safe wrappers over the pointer collections.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  // Returns the stored slot itself viewed as TYPE, so assigning to it changes the list. No pointer
  // adjustment takes place, unlike static_cast in the const form, so CObject must lie at the start
  // of TYPE when the base is CObList.
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  // Returns a copy of the pointer. The cast is not checked at run time; the wrapper relies on
  // everything having been put in as TYPE.
  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
  TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
  TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
  // Declaring AddHead here hides both base versions, so the form taking a list is repeated below.
  // The parameter type is what keeps other pointer types out.
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
  POSITION InsertBefore(POSITION pos, TYPE newElement) { return BASE_CLASS::InsertBefore(pos, newElement); }
  POSITION InsertAfter(POSITION pos, TYPE newElement) { return BASE_CLASS::InsertAfter(pos, newElement); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
  // Refers to the slot in the array, so it goes stale when the storage moves, and it has the same
  // layout condition as the list wrapper.
  TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
  void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
  // On a const array this gives a copy of the pointer; the overload below gives the slot, which
  // can be assigned.
  TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  template <class K>
  BOOL Lookup(K key, VALUE& rValue) const {
    // The base lookup needs a variable of its own stored type, so the result is fetched into one
    // and then cast. rValue is not touched when the key is missing.
    decltype(std::declval<typename BASE_CLASS::CPair>().value) value{};
    if (!BASE_CLASS::Lookup(key, value)) return FALSE;
    rValue = static_cast<VALUE>(value);
    return TRUE;
  }
  template <class K>
  VALUE& operator[](K key) {
    // Like the base operator, it adds a missing key, with a null or zero value.
    return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key));
  }
  template <class K>
  void SetAt(K key, VALUE newValue) {
    BASE_CLASS::SetAt(key, newValue);
  }
  template <class K>
  BOOL RemoveKey(K key) {
    return BASE_CLASS::RemoveKey(key);
  }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    // Both temporaries have the base map's stored types, taken from CPair, because the base call
    // binds references to exactly those. The casts to KEY and VALUE follow once it has returned.
    decltype(std::declval<typename BASE_CLASS::CPair>().key) key{};
    decltype(std::declval<typename BASE_CLASS::CPair>().value) value{};
    BASE_CLASS::GetNextAssoc(rPosition, key, value);
    rKey = static_cast<KEY>(key);
    rValue = static_cast<VALUE>(value);
  }
};
