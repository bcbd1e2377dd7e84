// CDataBuffer: the byte container of both packet controls.
//
// QuibX carries the full form (quibx::CDataBuffer): value kind, reserve
// arguments that keep a zero byte after text, numbers of every width, files.
// DravelX's collector and script engine carry the reduced form
// (dravelx::CDataBuffer): plain bytes, no kind, no reserve, no files.
// Storage, editing, labels and comparison are common to both and live in
// dravel_support::CDataBufferCore.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

// VARIANT is the platform's (<com.h>); users of the members below include it.
typedef struct tagVARIANT VARIANT;

namespace dravel_support {

// A VARIANT holding a one-dimensional array of unsigned bytes, lower bound 0,
// with a copy of the bytes. On failure the VARIANT is left empty (VT_EMPTY),
// never typed as an array without one.
HRESULT BytesToVariant(const BYTE* pData, UINT nCount, VARIANT* pVar);

// A named region of the bytes; labelled regions are wildcards in comparisons.
struct DataLabel {
  LONG offset = 0;
  LONG length = 0;
  std::string name;
};

class CDataBufferCore {
 public:
  enum ValueKind { kindBytes = 0, kindInteger = 1, kindDouble = 2, kindText = 3 };

  virtual ~CDataBufferCore();

  BYTE* GetData() { return m_pData; }
  const BYTE* GetData() const { return m_pData; }
  UINT GetLength() const { return m_nLength; }
  UINT GetCapacity() const { return m_nCapacity; }
  int GetGrowBy() const { return m_nGrowBy; }
  // Steps of 0 or below are refused: appends would never grow.
  void SetGrowBy(int nGrowBy);

  BOOL IsEmpty() const { return m_nLength == 0; }
  void Clear();
  // Hands the storage to the caller, who frees it with free().
  BYTE* Detach();

  void Erase(int nPos, int nCount);
  BOOL Insert(int nPos, const void* pData, UINT nCount);
  BOOL Overwrite(int nPos, const void* pData, int nCount);

  BYTE ByteAt(int nPos) const;
  const BYTE* PtrAt(int nPos) const;

  // 0 when equal outside the labelled regions and of the same length.
  int Compare(const void* pData, UINT nCount) const;

  void AddLabel(LONG nOffset, LONG nLength, const std::string& strName);
  BOOL FirstLabel(LONG& nOffset, LONG& nLength, std::string& strName);
  BOOL NextLabel(LONG& nOffset, LONG& nLength, std::string& strName);
  void ClearLabels();
  BOOL IsWholeLabel() const;
  void SetWholeLabel();
  const std::vector<DataLabel>& GetLabels() const { return m_labels; }

 protected:
  explicit CDataBufferCore(int nGrowBy);
  CDataBufferCore(const CDataBufferCore&) = delete;
  CDataBufferCore& operator=(const CDataBufferCore&) = delete;

  // The growth rules shared by both forms; see Append and Assign.
  BOOL AppendBytes(const void* pData, UINT nCount, UINT nReserve);
  BOOL AssignBytes(const void* pData, UINT nCount, UINT nReserve);
  BOOL GrowTo(UINT nSize);
  // Writes the zero byte after the valid bytes when the capacity has room.
  void Terminate();
  void ReverseFirst(UINT nCount);
  // FALSE when the storage for a longer length cannot be had; the buffer is
  // then as it was.
  BOOL ResizeCore(UINT nNewLength, BYTE fill);
  // The first min(length, nMax) bytes as a little-endian number, zero-extended.
  ULONGLONG ReadLittleEndian(UINT nMax) const;
  void AppendLabelsOf(const CDataBufferCore& other, LONG nShift);
  void CopyLabelsOf(const CDataBufferCore& other);

  BYTE* m_pData = nullptr;
  UINT m_nLength = 0;
  int m_nGrowBy = 256;
  UINT m_nCapacity = 0;
  int m_nKind = kindBytes;
  std::vector<DataLabel> m_labels;
  size_t m_nLabelCursor = 0;
};

}  // namespace dravel_support

namespace quibx {

class CDataBuffer : public dravel_support::CDataBufferCore {
 public:
  explicit CDataBuffer(int nGrowBy = 256);
  CDataBuffer(const void* pData, UINT nCount, int nGrowBy = 256);
  CDataBuffer(const CDataBuffer& other);
  CDataBuffer& operator=(const CDataBuffer& other) { return AssignBuffer(other); }
  ~CDataBuffer() override;

  BOOL Assign(const void* pData, UINT nCount, UINT nReserve = 0);
  CDataBuffer& AssignBuffer(const CDataBuffer& other);
  CDataBuffer& AssignText(const char* psz);
  CDataBuffer& AssignText(const char* pText, UINT nCount);
  CDataBuffer& AssignInt8(BYTE value);
  CDataBuffer& AssignInt16(WORD value);
  CDataBuffer& AssignInt32(DWORD value);
  CDataBuffer& AssignInt64(ULONGLONG value);
  CDataBuffer& AssignDouble(double value);

  BOOL Append(const void* pData, UINT nCount, UINT nReserve = 0);
  BYTE* Reserve(UINT nCount, UINT nReserve = 0);
  CDataBuffer& AppendText(const char* psz);
  BOOL AppendText(const char* pText, UINT nCount);
  BOOL AppendRawText(const char* psz);
  // Widths above the value's size take only the value's bytes.
  BOOL AppendInt(DWORD value, int nWidth, BOOL bSwap);
  BOOL AppendInt64(ULONGLONG value, int nWidth, BOOL bSwap);
  BOOL AppendDouble(double value, int nWidth, BOOL bSwap);
  CDataBuffer& AppendBuffer(const CDataBuffer& other);
  BOOL AppendFile(const char* pszFileName);
  BOOL LoadFile(const char* pszFileName);

  BOOL Resize(UINT nNewLength, BYTE fill);
  void Reverse(int nCount = -1);
  CDataBuffer Mid(int nPos, int nCount) const;
  BOOL EnsureCapacity(UINT nSize);

  SHORT GetAsInt16(BOOL bSwap) const;
  LONG GetAsInt32(BOOL bSwap, LONG nDefault = 0) const;
  LONGLONG GetAsInt64(BOOL bSwap, LONGLONG nDefault = 0) const;
  double GetAsDouble(BOOL bSwap, double dDefault = 0.0) const;
  BOOL IsText() const;
  std::string ToString(BOOL bFormatNumbers = FALSE) const;

  int GetKind() const { return m_nKind; }
  void SetKind(int nKind) { m_nKind = nKind; }

  static BOOL Equals(const CDataBuffer& a, const CDataBuffer& b);

  // Appends a one-dimensional array's element count of bytes from its data;
  // 0 for anything else.
  BOOL AppendVariant(const VARIANT& var);
  // A one-dimensional byte array, lower bound 0; left empty (VT_EMPTY) when
  // the array cannot be created. The caller clears it.
  VARIANT ToVariant() const;
};

}  // namespace quibx

namespace dravelx {

class CDataBuffer : public dravel_support::CDataBufferCore {
 public:
  explicit CDataBuffer(int nGrowBy = 256);
  CDataBuffer(const void* pData, UINT nCount, int nGrowBy = 256);
  CDataBuffer(const CDataBuffer& other);
  CDataBuffer& operator=(const CDataBuffer& other) { return AssignBuffer(other); }
  ~CDataBuffer() override;

  BOOL Assign(const void* pData, UINT nCount);
  CDataBuffer& AssignBuffer(const CDataBuffer& other);
  CDataBuffer& AssignText(const char* psz);
  CDataBuffer& AssignText(const char* pText, UINT nCount);
  CDataBuffer& AssignInt8(BYTE value);
  CDataBuffer& AssignInt16(WORD value);
  CDataBuffer& AssignInt32(DWORD value);

  BOOL Append(const void* pData, UINT nCount);
  BYTE* Reserve(UINT nCount);
  CDataBuffer& AppendText(const char* psz);
  BOOL AppendText(const char* pText, UINT nCount);
  BOOL AppendRawText(const char* psz);
  BOOL AppendInt(DWORD value, int nWidth, BOOL bSwap);
  CDataBuffer& AppendBuffer(const CDataBuffer& other);

  BOOL Resize(UINT nNewLength, BYTE fill);
  void Reverse();
  CDataBuffer Mid(int nPos, int nCount) const;

  SHORT GetAsInt16(BOOL bSwap) const;
  LONG GetAsInt32(BOOL bSwap, LONG nDefault = 0) const;
  // Every byte, zero bytes included.
  std::string ToString() const;

  BOOL AppendVariant(const VARIANT& var);
  VARIANT ToVariant() const;
};

}  // namespace dravelx
