// A growable array of single bits, eight to a byte, built like the array
// collections (size, capacity, growth step, insert, remove, archive). The
// extended chart keeps one per channel to tell real points from gaps, and its
// archive form is part of the .dlq file.
//
// Bit i lives in byte i / 8 under the mask 0x80 >> (i % 8): bit 0 is the most
// significant bit of the first byte. Bits past the size inside the last byte
// carry no meaning; whatever extends the array clears the bits it adds.
#pragma once

#include <mfc.h>

class CBitArray : public CObject {
  DECLARE_DYNAMIC(CBitArray)
 public:
  CBitArray() = default;
  ~CBitArray() override;
  CBitArray(const CBitArray&) = delete;
  CBitArray& operator=(const CBitArray&) = delete;

  int GetSize() const { return m_nSize; }
  // The bits from the old size up to nNewSize - 1 are cleared. nGrowBy -1
  // keeps the growth step; any other value is raised to a multiple of 8.
  void SetSize(int nNewSize, int nGrowBy = -1);
  // FALSE outside 0 .. size - 1. (Read for every point of every paint.)
  BOOL GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) return FALSE;
    return (m_pData[nIndex / 8] & (0x80 >> (nIndex % 8))) != 0;
  }
  // Out of range changes nothing.
  void SetAt(int nIndex, BOOL bBit);
  // Bits nFirst .. nLast inclusive; nothing unless 0 <= first <= last < size.
  void SetRange(int nFirst, int nLast, BOOL bBit);
  void SetAtGrow(int nIndex, BOOL bBit);
  int Add(BOOL bBit);
  // Appends another array's bits; the index of the first one, or 0 when the
  // source is empty.
  int Append(const CBitArray& src);
  void Copy(const CBitArray& src);
  void InsertAt(int nIndex, BOOL bBit, int nCount = 1);
  void InsertAt(int nStartIndex, const CBitArray* pNewArray);
  // The caller keeps 0 <= index, 0 <= count, index + count <= size. The
  // capacity stays.
  void RemoveAt(int nIndex, int nCount = 1);
  void RemoveAll() { SetSize(0); }
  void FreeExtra();

  int GetByteIndex(int nIndex) const;
  BYTE GetByte(int nByteIndex) const;
  // Positions nFirst .. nLast of a byte (position 0 = 0x80); 0 unless
  // 0 <= first <= last <= 7.
  static BYTE RangeMask(int nFirst, int nLast);

  int GetMaxSize() const { return m_nMaxSize; }
  int GetGrowBy() const { return m_nGrowBy; }
  const BYTE* GetData() const { return m_pData; }

  // Bit count (int32), growth step (int32), then the bytes in use. A load
  // that is malformed (negative count or step, fewer bytes than the count
  // needs) throws the archive exception and leaves the array as it was.
  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  static int ByteCount(int nBits) { return nBits / 8 + (nBits % 8 != 0 ? 1 : 0); }

 private:
  void ClearBits(int nFirst, int nLast);

  BYTE* m_pData = nullptr;
  int m_nSize = 0;
  int m_nMaxSize = 0;
  int m_nGrowBy = 0;
};
