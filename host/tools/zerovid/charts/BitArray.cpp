/*
 * Stores a growable sequence of bits packed eight to a byte, with bit 0 in the highest position of
 * byte 0. Growing goes through SetSize, which zeroes the bits it brings into use, and Append and
 * the insert methods build on that. Removing bits can lower the size while old values stay in the
 * buffer, so positions past the size carry no meaning. Capacity is counted in bits but is a whole
 * number of bytes.
 */
#include "charts/BitArray.h"

#include <win/assert.h>

#include <algorithm>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CBitArray, CObject)

namespace {

// The highest bit comes first: index 10 gives 0x80 >> 2 = 0x20, applied to byte 1.
constexpr BYTE Mask(int nIndex) { return static_cast<BYTE>(0x80 >> (nIndex % 8)); }

}  // namespace

CBitArray::~CBitArray() { delete[] m_pData; }

// Makes no bounds check, so both indices must already lie inside the buffer; an empty range does
// nothing. When the two end bytes are neighbours, the memset length is zero.
void CBitArray::ClearBits(int nFirst, int nLast) {
  if (nFirst > nLast) return;
  const int nFirstByte = nFirst / 8, nLastByte = nLast / 8;
  if (nFirstByte == nLastByte) {
    m_pData[nFirstByte] &= static_cast<BYTE>(~RangeMask(nFirst % 8, nLast % 8));
    return;
  }
  m_pData[nFirstByte] &= static_cast<BYTE>(~RangeMask(nFirst % 8, 7));
  std::memset(m_pData + nFirstByte + 1, 0, static_cast<size_t>(nLastByte - nFirstByte - 1));
  m_pData[nLastByte] &= static_cast<BYTE>(~RangeMask(0, nLast % 8));
}

void CBitArray::SetSize(int nNewSize, int nGrowBy) {
  if (nNewSize < 0) nNewSize = 0;
  // -1 keeps the current step, other values up to 0 choose automatic growth, and the rest round up
  // to whole bytes, so 10 becomes 16.
  if (nGrowBy != -1) m_nGrowBy = nGrowBy <= 0 ? 0 : (nGrowBy + 7) / 8 * 8;
  if (nNewSize == 0) {
    delete[] m_pData;
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
    return;
  }
  if (m_pData == nullptr) {
    const int nBytes = ByteCount(nNewSize);
    m_pData = new BYTE[nBytes]();
    m_nSize = nNewSize;
    m_nMaxSize = nBytes * 8;
    return;
  }
  const int nOldSize = m_nSize;
  if (nNewSize <= m_nMaxSize) {
    m_nSize = nNewSize;
    // Removing bits leaves them in the byte; they must not come back.
    if (nNewSize > nOldSize) ClearBits(nOldSize, nNewSize - 1);
    return;
  }
  int nGrowBytes = m_nGrowBy / 8;
  // Automatic growth adds an eighth of the bytes in use, held between 4 and 1024. A small array
  // with a capacity of 8 bits therefore grows to 40, and repeated Add calls seldom reallocate.
  if (nGrowBytes == 0) nGrowBytes = std::clamp(ByteCount(nOldSize) / 8, 4, 1024);
  const int nNewMax = std::max(m_nMaxSize + nGrowBytes * 8, nNewSize);
  const int nBytes = ByteCount(nNewMax);
  // The new buffer is allocated before the old one is freed, so if the allocation throws, the bits
  // and size are still intact.
  BYTE* pNew = new BYTE[nBytes]();
  std::memcpy(pNew, m_pData, static_cast<size_t>(ByteCount(nOldSize)));
  delete[] m_pData;
  m_pData = pNew;
  m_nSize = nNewSize;
  m_nMaxSize = nBytes * 8;
  // The copy above moves whole bytes, so the last one may bring along stale bits from past the old
  // size.
  ClearBits(nOldSize, nNewSize - 1);
}


void CBitArray::SetAt(int nIndex, BOOL bBit) {
  if (nIndex < 0 || nIndex >= m_nSize) return;
  if (bBit) {
    m_pData[nIndex / 8] |= Mask(nIndex);
  } else {
    m_pData[nIndex / 8] &= static_cast<BYTE>(~Mask(nIndex));
  }
}

// Positions count from the high bit and both ends are included: RangeMask(2, 4) is 0x3F & 0xF8 =
// 0x38. An invalid range gives 0, which selects no bits.
BYTE CBitArray::RangeMask(int nFirst, int nLast) {
  if (nFirst < 0 || nFirst > nLast || nLast > 7) return 0;
  return static_cast<BYTE>((0xFF >> nFirst) & (0xFF << (7 - nLast)));
}

// A range that is not wholly inside the array is ignored, not clipped. For bits 5 to 18, byte 0
// uses mask 0x07, byte 1 is written whole and byte 2 uses mask 0xE0.
void CBitArray::SetRange(int nFirst, int nLast, BOOL bBit) {
  if (nFirst < 0 || nFirst > nLast || nLast >= m_nSize) return;
  auto apply = [&](int nByte, BYTE mask) {
    if (bBit) {
      m_pData[nByte] |= mask;
    } else {
      m_pData[nByte] &= static_cast<BYTE>(~mask);
    }
  };
  const int nFirstByte = nFirst / 8, nLastByte = nLast / 8;
  if (nFirstByte == nLastByte) {
    apply(nFirstByte, RangeMask(nFirst % 8, nLast % 8));
    return;
  }
  apply(nFirstByte, RangeMask(nFirst % 8, 7));
  for (int b = nFirstByte + 1; b < nLastByte; ++b) m_pData[b] = bBit ? 0xFF : 0x00;
  apply(nLastByte, RangeMask(0, nLast % 8));
}

void CBitArray::SetAtGrow(int nIndex, BOOL bBit) {
  if (nIndex < 0) return;
  // Any positions skipped between the old end and nIndex read as 0.
  if (nIndex >= m_nSize) SetSize(nIndex + 1);
  SetAt(nIndex, bBit);
}

int CBitArray::Add(BOOL bBit) {
  const int nIndex = m_nSize;
  SetSize(m_nSize + 1);
  SetAt(nIndex, bBit);
  return nIndex;
}

int CBitArray::Append(const CBitArray& src) {
  NV_ASSERT(&src != this, "an array is appended to another one");
  const int nOldSize = m_nSize;
  if (src.m_nSize == 0) return 0;
  SetSize(nOldSize + src.m_nSize);
  const int nSrcBytes = ByteCount(src.m_nSize);
  const int nShift = nOldSize % 8;
  for (int b = 0; b < nSrcBytes; ++b) {
    BYTE value = src.m_pData[b];
    // The source's meaningless tail bits stay out of this array.
    if (b == nSrcBytes - 1 && src.m_nSize % 8 != 0) value &= RangeMask(0, src.m_nSize % 8 - 1);
    const int nAt = nOldSize / 8 + b;
    if (nShift == 0) {
      m_pData[nAt] = value;
      continue;
    }
    // OR is enough here because SetSize has zeroed the new positions, and the existing bits ahead
    // of them must survive.
    m_pData[nAt] |= static_cast<BYTE>(value >> nShift);
    // The last source byte spills into a next byte only when its bits need one.
    const int nUsedBits = (b == nSrcBytes - 1 && src.m_nSize % 8 != 0) ? src.m_nSize % 8 : 8;
    // Appending five set bits (0xF8) to a 6-bit array puts 0x03 in the current byte and 0xE0 in
    // the next. With 3 + 5 bits nothing spills, and the next byte may lie outside the buffer.
    if (nShift + nUsedBits > 8) m_pData[nAt + 1] = static_cast<BYTE>(value << (8 - nShift));
  }
  return nOldSize;
}

void CBitArray::Copy(const CBitArray& src) {
  NV_ASSERT(&src != this, "an array is copied from another one");
  SetSize(src.m_nSize);
  if (src.m_nSize > 0) std::memcpy(m_pData, src.m_pData, static_cast<size_t>(ByteCount(src.m_nSize)));
}

void CBitArray::InsertAt(int nIndex, BOOL bBit, int nCount) {
  if (nIndex < 0 || nCount < 1) return;
  const int nOldSize = m_nSize;
  if (nIndex < nOldSize) {
    SetSize(nOldSize + nCount);
    // Runs from the top down so that no bit is overwritten before it has moved. Inserting 2 at
    // index 1 of 4 bits moves 3 to 5, 2 to 4, then 1 to 3.
    for (int i = nOldSize - 1; i >= nIndex; --i) SetAt(i + nCount, GetAt(i));
  } else {
    // Inserting past the end leaves zero bits between the old end and nIndex.
    SetSize(nIndex + nCount);
  }
  for (int i = nIndex; i < nIndex + nCount; ++i) SetAt(i, bBit);
}

void CBitArray::InsertAt(int nStartIndex, const CBitArray* pNewArray) {
  if (pNewArray == nullptr || pNewArray->m_nSize == 0) return;
  NV_ASSERT(pNewArray != this, "an array is inserted into another one");
  // Opens the whole gap in one move, filled with the first source bit, so the loop only has to
  // write from the second bit on.
  InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->m_nSize);
  for (int i = 1; i < pNewArray->m_nSize; ++i) SetAt(nStartIndex + i, pNewArray->GetAt(i));
}

// A span that reaches past the end is refused whole. Capacity is kept, even when no bits remain;
// FreeExtra gives it back.
void CBitArray::RemoveAt(int nIndex, int nCount) {
  if (nIndex < 0 || nCount <= 0 || nIndex + nCount > m_nSize) return;
  const int nNewSize = m_nSize - nCount;
  if (nIndex < nNewSize) {
    // Bit i (nIndex <= i < the new size) takes bit i + nCount, a byte at a
    // time from the two source bytes it straddles. Sources lie ahead of what
    // is written, so every bit read is an original one. Bits from the new
    // size on keep whatever they held.
    const int nBytes = ByteCount(m_nSize);
    const int nShift = nCount % 8;
    for (int b = nIndex / 8, nLastByte = (nNewSize - 1) / 8; b <= nLastByte; ++b) {
      const int nFrom = (b * 8 + nCount) / 8;
      // Removing 5 bits at index 3 from 20 builds byte 0 from byte 0 << 5 and byte 1 >> 3, so old
      // bit 8 lands at position 3. Mask 0x1F then protects bits 0 to 2.
      unsigned value = static_cast<unsigned>(m_pData[nFrom]) << nShift;
      if (nShift != 0 && nFrom + 1 < nBytes) value |= static_cast<unsigned>(m_pData[nFrom + 1]) >> (8 - nShift);
      const int nFirst = std::max(nIndex, b * 8) - b * 8, nLast = std::min(nNewSize - 1, b * 8 + 7) - b * 8;
      const BYTE mask = RangeMask(nFirst, nLast);
      m_pData[b] = static_cast<BYTE>((m_pData[b] & ~mask) | (value & mask));
    }
  }
  m_nSize = nNewSize;
}

void CBitArray::FreeExtra() {
  const int nBytes = ByteCount(m_nSize);
  if (m_nMaxSize / 8 <= nBytes) return;
  BYTE* pNew = nullptr;
  if (nBytes > 0) {
    // Needs no zeroing, since the copy fills every byte. An empty array ends up with a null buffer
    // and zero capacity, the pairing AssertValid expects.
    pNew = new BYTE[nBytes];
    std::memcpy(pNew, m_pData, static_cast<size_t>(nBytes));
  }
  delete[] m_pData;
  m_pData = pNew;
  m_nMaxSize = nBytes * 8;
}

// An index out of range also gives 0, the same answer as for bits 0 to 7, so the result alone does
// not show that the index was valid.
int CBitArray::GetByteIndex(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_nSize) return 0;
  return nIndex / 8;
}

// The last byte is returned as stored, so its low bits past the size may be left over from removed
// ones.
BYTE CBitArray::GetByte(int nByteIndex) const {
  if (nByteIndex < 0 || nByteIndex >= ByteCount(m_nSize)) return 0;
  return m_pData[nByteIndex];
}

void CBitArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nSize << m_nGrowBy;
    if (m_nSize > 0) ar.Write(m_pData, static_cast<UINT>(ByteCount(m_nSize)));
    return;
  }
  int nSize = 0, nGrowBy = 0;
  ar >> nSize >> nGrowBy;
  if (nSize < 0 || nGrowBy < 0) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
  const UINT nBytes = static_cast<UINT>(ByteCount(nSize));
  // A count is a claim; refuse one the data cannot hold before reserving for it.
  ULONGLONG nLeft = 0;
  // When the archive cannot tell how much is left, the length check on Read below still catches
  // short data.
  if (ar.GetBytesLeft(&nLeft) && nLeft < nBytes) {
    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
  }
  // Bytes are read into a temporary first, so a short or failed read leaves this array as it was.
  std::vector<BYTE> bytes(nBytes);
  if (nBytes > 0 && ar.Read(bytes.data(), nBytes) != nBytes) {
    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
  }
  SetSize(nSize, nGrowBy);
  if (nBytes > 0) std::memcpy(m_pData, bytes.data(), nBytes);
}

void CBitArray::AssertValid() const {
  CObject::AssertValid();
  if (m_pData == nullptr) {
    NV_ASSERT(m_nSize == 0 && m_nMaxSize == 0, "an array without a buffer holds no bits");
  } else {
    NV_ASSERT(m_nSize >= 0 && m_nSize <= m_nMaxSize, "the size fits the buffer");
    NV_ASSERT(m_nMaxSize % 8 == 0, "the capacity is whole bytes");
  }
  NV_ASSERT(m_nGrowBy >= 0 && m_nGrowBy % 8 == 0, "the growth step is whole bytes");
}

void CBitArray::Dump(CDumpContext& dc) const {
  CObject::Dump(dc);
  dc << "with " << m_nSize << " elements";
  if (dc.GetDepth() > 0) {
    for (int i = 0; i < m_nSize; ++i) dc << "\n\t[" << i << "]\t= " << static_cast<int>(GetAt(i));
  }
  dc << "\n";
}
