/*
 * Keeps a growable run of bytes with named label ranges, and builds two buffer forms on that one
 * core. Appends grow the storage in steps, while assignments grow it to just the size asked for.
 * The quibx form also tracks what kind of value the bytes hold and reserves a byte for a closing
 * zero when it stores text or copies a buffer; the dravelx form does neither. A write that cannot
 * get storage leaves the old contents intact, so kind and labels are changed only after the bytes
 * are in place.
 */
#include "dravel_support/DataBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace dravel_support {

namespace {

// PtrAt past the end points here, so callers can always read one byte.
const BYTE kZeroByte = 0;

// Compares addresses as integers, because ordering pointers into unrelated blocks is not defined.
// Callers pass the capacity as size, so reserved bytes after the data count as our own too.
bool PointsInto(const void* p, const BYTE* base, UINT size) {
  auto v = reinterpret_cast<uintptr_t>(p);
  auto b = reinterpret_cast<uintptr_t>(base);
  return base != nullptr && v >= b && v < b + size;
}

}  // namespace

// GrowTo divides by the step, so zero or a negative value must never get in; 256 stands in for it.
CDataBufferCore::CDataBufferCore(int nGrowBy) : m_nGrowBy(nGrowBy > 0 ? nGrowBy : 256) {}

CDataBufferCore::~CDataBufferCore() {
  std::free(m_pData);
}

void CDataBufferCore::SetGrowBy(int nGrowBy) {
  if (nGrowBy > 0) m_nGrowBy = nGrowBy;
}

void CDataBufferCore::Clear() {
  if (m_pData != nullptr) {
    std::free(m_pData);
    m_pData = nullptr;
    m_nKind = kindBytes;
  }
  m_nLength = 0;
  m_nCapacity = 0;
  ClearLabels();
}

// Hands the block to the caller, who must release it with free since realloc made it. The result
// is null when there is no storage.
BYTE* CDataBufferCore::Detach() {
  BYTE* p = m_pData;
  m_pData = nullptr;
  m_nLength = 0;
  m_nCapacity = 0;
  m_nKind = kindBytes;
  ClearLabels();
  return p;
}

BOOL CDataBufferCore::GrowTo(UINT nSize) {
  if (nSize <= m_nCapacity) return TRUE;
  // Whole steps, always ending above the size asked for.
  uint64_t cap = static_cast<uint64_t>(m_nGrowBy) * (nSize / static_cast<uint64_t>(m_nGrowBy) + 1);
  // With a step of 256, growing for 300 bytes gives 512 and growing for 512 gives 768. The product
  // is made in 64 bits, so a size that UINT cannot hold is refused here instead of wrapping.
  if (cap > std::numeric_limits<UINT>::max()) return FALSE;
  auto* p = static_cast<BYTE*>(std::realloc(m_pData, static_cast<size_t>(cap)));
  // On failure realloc leaves the old block alone, so m_pData is still valid and still owned.
  if (p == nullptr) return FALSE;
  m_pData = p;
  m_nCapacity = static_cast<UINT>(cap);
  return TRUE;
}

// nReserve is the least room wanted after the current length, not a total, and only nCount is
// added to the length. A null pData lengthens the buffer by bytes left unset, which Reserve,
// Insert and ResizeCore rely on. Labels and kind are not touched.
BOOL CDataBufferCore::AppendBytes(const void* pData, UINT nCount, UINT nReserve) {
  UINT r = std::max(nReserve, nCount);
  if (r == 0) return TRUE;
  // Checked in 64 bits first, so the UINT additions below cannot wrap.
  if (static_cast<uint64_t>(m_nLength) + r > std::numeric_limits<UINT>::max()) return FALSE;
  // The source may be our own storage (appending a buffer to itself); find it
  // again after the storage moves.
  bool own = PointsInto(pData, m_pData, m_nCapacity);
  size_t ownOffset = own ? static_cast<const BYTE*>(pData) - m_pData : 0;
  if (m_nLength + r > m_nCapacity && !GrowTo(m_nLength + r)) return FALSE;
  if (pData != nullptr && nCount > 0) {
    const BYTE* src = own ? m_pData + ownOffset : static_cast<const BYTE*>(pData);
    std::memmove(m_pData + m_nLength, src, nCount);
  }
  m_nLength += nCount;
  return TRUE;
}

// Grows to exactly the size asked for and does not shrink, except that zero in both counts
// releases everything through Clear. Otherwise labels and kind stay as they were and only the
// label cursor is rewound; callers that need other values set them afterwards.
BOOL CDataBufferCore::AssignBytes(const void* pData, UINT nCount, UINT nReserve) {
  UINT r = std::max(nReserve, nCount);
  if (r == 0) {
    Clear();
    return TRUE;
  }
  bool own = PointsInto(pData, m_pData, m_nCapacity);
  size_t ownOffset = own ? static_cast<const BYTE*>(pData) - m_pData : 0;
  if (m_nCapacity < r) {
    auto* p = static_cast<BYTE*>(std::realloc(m_pData, r));
    if (p == nullptr) return FALSE;
    m_pData = p;
    m_nCapacity = r;
  }
  if (pData != nullptr && nCount > 0) {
    const BYTE* src = own ? m_pData + ownOffset : static_cast<const BYTE*>(pData);
    // A buffer may be assigned a piece of itself, so source and target can overlap and memcpy
    // would not do.
    std::memmove(m_pData, src, nCount);
  }
  m_nLength = nCount;
  m_nLabelCursor = 0;
  return TRUE;
}

// Writes a zero after the data without counting it in the length, and only if a byte is spare.
// Callers get that byte by reserving one more than they store.
void CDataBufferCore::Terminate() {
  if (m_pData != nullptr && m_nLength < m_nCapacity) m_pData[m_nLength] = 0;
}

// A negative count, or one reaching past the end, cuts the whole tail. With 10 bytes, Erase(4, 3)
// moves the last 3 down and leaves 7, while Erase(4, -1) leaves 4. The capacity is kept.
void CDataBufferCore::Erase(int nPos, int nCount) {
  if (nCount == 0 || nPos < 0 || static_cast<UINT>(nPos) >= m_nLength) return;
  // Asked before the length changes, since afterwards the label would no longer match it.
  bool whole = IsWholeLabel();
  UINT pos = static_cast<UINT>(nPos);
  UINT tail = m_nLength - pos;
  UINT n = (nCount < 0 || static_cast<UINT>(nCount) >= tail) ? tail : static_cast<UINT>(nCount);
  std::memmove(m_pData + pos, m_pData + pos + n, tail - n);
  m_nLength -= n;
  // One label over the whole buffer shrinks with it. Other labels are dropped, as their offsets
  // may refer to bytes that moved or went away.
  if (whole) {
    SetWholeLabel();
  } else {
    ClearLabels();
  }
}

// A position at or past the end becomes a plain append with no gap: position 9 in a 5-byte buffer
// adds at 5.
BOOL CDataBufferCore::Insert(int nPos, const void* pData, UINT nCount) {
  if (nPos < 0) return FALSE;
  if (nCount == 0) return TRUE;
  if (static_cast<UINT>(nPos) >= m_nLength) return AppendBytes(pData, nCount, 0);
  // Inserting a piece of ourselves: take a copy before the bytes move.
  std::vector<BYTE> copy;
  if (pData != nullptr && PointsInto(pData, m_pData, m_nCapacity)) {
    const BYTE* src = static_cast<const BYTE*>(pData);
    size_t avail = m_nCapacity - (src - m_pData);
    // A piece that starts in our storage must also end there, or the copy would read beyond it.
    if (nCount > avail) return FALSE;
    copy.assign(src, src + nCount);
    pData = copy.data();
  }
  UINT pos = static_cast<UINT>(nPos);
  UINT oldLength = m_nLength;
  if (!AppendBytes(nullptr, nCount, 0)) return FALSE;
  // With length 5, position 2 and count 3, bytes 2 to 4 move to 5 to 7 and leave a hole at 2.
  // oldLength is needed because AppendBytes has already raised m_nLength to 8.
  std::memmove(m_pData + pos + nCount, m_pData + pos, oldLength - pos);
  if (pData != nullptr) {
    std::memcpy(m_pData + pos, pData, nCount);
  } else {
    std::memset(m_pData + pos, 0, nCount);
  }
  return TRUE;
}

// Replaces bytes in place and refuses a range that does not fit the present length, so it neither
// grows the buffer nor writes just a part.
BOOL CDataBufferCore::Overwrite(int nPos, const void* pData, int nCount) {
  if (nCount <= 0 || nPos < 0 || pData == nullptr) return FALSE;
  if (static_cast<uint64_t>(nPos) + static_cast<uint64_t>(nCount) > m_nLength) return FALSE;
  std::memmove(m_pData + nPos, pData, static_cast<size_t>(nCount));
  return TRUE;
}

BYTE CDataBufferCore::ByteAt(int nPos) const {
  if (nPos < 0 || static_cast<UINT>(nPos) >= m_nLength) return 0;
  return m_pData[nPos];
}

// The result points into the storage, so an operation that moves or frees the block makes it
// stale. Out of range, only the one zero byte may be read.
const BYTE* CDataBufferCore::PtrAt(int nPos) const {
  if (nPos < 0 || static_cast<UINT>(nPos) >= m_nLength) return &kZeroByte;
  return m_pData + nPos;
}

// Compares unsigned bytes over the common length, then the lengths, but skips the ranges covered
// by this buffer's labels; the other side's labels are unknown here. A single label over the whole
// buffer thus leaves only the lengths to compare. A null pData counts as empty.
int CDataBufferCore::Compare(const void* pData, UINT nCount) const {
  if (pData == nullptr) nCount = 0;
  const BYTE* other = static_cast<const BYTE*>(pData);
  const int64_t total = std::min(m_nLength, nCount);
  auto compareRange = [&](int64_t p, int64_t a) -> int {
    for (int64_t i = 0; i < a; ++i) {
      BYTE x = m_pData[p + i];
      BYTE y = other[p + i];
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  };
  // p + n stays at the common length; p is kept inside it, so no label,
  // however odd its offset or length, can send a read outside either side.
  int64_t p = 0;
  // With 10 common bytes and a label at 3 of length 4, a is 3, bytes 0 to 2 are compared and p
  // becomes 7; the comparison after the loop then covers 7 to 9.
  for (const DataLabel& label : m_labels) {
    if (total - p <= 0) break;
    int64_t n = total - p;
    int64_t a = std::min<int64_t>(static_cast<int64_t>(label.offset) - p, n);
    if (a > 0) {
      if (int r = compareRange(p, a)) return r;
    }
    p = std::clamp<int64_t>(p + a + label.length, 0, total);
  }
  if (total - p > 0) {
    if (int r = compareRange(p, total - p)) return r;
  }
  // The clamp keeps the sign of a difference that does not fit an int.
  int64_t diff = static_cast<int64_t>(m_nLength) - static_cast<int64_t>(nCount);
  return static_cast<int>(std::clamp<int64_t>(diff, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CDataBufferCore::AddLabel(LONG nOffset, LONG nLength, const std::string& strName) {
  m_labels.push_back(DataLabel{nOffset, nLength, strName});
}

BOOL CDataBufferCore::FirstLabel(LONG& nOffset, LONG& nLength, std::string& strName) {
  m_nLabelCursor = 0;
  if (m_labels.empty()) return FALSE;
  const DataLabel& l = m_labels.front();
  nOffset = l.offset;
  nLength = l.length;
  strName = l.name;
  return TRUE;
}

// Steps first and reads after, so a walk has to start with FirstLabel, which rewinds the cursor
// and gives the first label. At the end it returns FALSE and leaves the outputs as they were.
BOOL CDataBufferCore::NextLabel(LONG& nOffset, LONG& nLength, std::string& strName) {
  if (m_nLabelCursor >= m_labels.size()) return FALSE;
  ++m_nLabelCursor;
  if (m_nLabelCursor >= m_labels.size()) return FALSE;
  const DataLabel& l = m_labels[m_nLabelCursor];
  nOffset = l.offset;
  nLength = l.length;
  strName = l.name;
  return TRUE;
}

void CDataBufferCore::ClearLabels() {
  m_labels.clear();
  m_nLabelCursor = 0;
}

// Compared in 64 bits, so a negative label length cannot match a very large unsigned buffer
// length.
BOOL CDataBufferCore::IsWholeLabel() const {
  return m_labels.size() == 1 && m_labels[0].offset == 0 &&
         static_cast<int64_t>(m_labels[0].length) == static_cast<int64_t>(m_nLength);
}

// A single label is reused so that its name survives; with none or several, one nameless label
// takes their place.
void CDataBufferCore::SetWholeLabel() {
  if (m_labels.size() == 1) {
    m_labels[0].offset = 0;
    m_labels[0].length = static_cast<LONG>(m_nLength);
    return;
  }
  ClearLabels();
  AddLabel(0, static_cast<LONG>(m_nLength), std::string());
}

void CDataBufferCore::ReverseFirst(UINT nCount) {
  if (nCount > m_nLength) nCount = m_nLength;
  if (nCount > 1) std::reverse(m_pData, m_pData + nCount);
}

BOOL CDataBufferCore::ResizeCore(UINT nNewLength, BYTE fill) {
  if (nNewLength > m_nLength) {
    // Taken before AppendBytes raises the length, so that a label over the whole buffer can be
    // stretched with it. Other labels keep their place, as growing at the end moves no offsets.
    bool whole = IsWholeLabel();
    UINT old = m_nLength;
    if (!AppendBytes(nullptr, nNewLength - old, 0)) return FALSE;
    std::memset(m_pData + old, fill, nNewLength - old);
    if (whole) SetWholeLabel();
  } else if (nNewLength < m_nLength) {
    // A length beyond INT_MAX cannot be a position; cut at the largest one.
    int pos = nNewLength > static_cast<UINT>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(nNewLength);
    Erase(pos, -1);
  }
  return TRUE;
}

// Missing upper bytes read as zero, with no sign extension: a lone FF gives 255, and 34 12 gives
// 0x1234. nMax must not exceed 8, or the shift would pass the width of the result.
ULONGLONG CDataBufferCore::ReadLittleEndian(UINT nMax) const {
  UINT k = std::min(m_nLength, nMax);
  ULONGLONG v = 0;
  for (UINT i = 0; i < k; ++i) v |= static_cast<ULONGLONG>(m_pData[i]) << (8 * i);
  return v;
}

void CDataBufferCore::AppendLabelsOf(const CDataBufferCore& other, LONG nShift) {
  // Copy first: other may be this buffer.
  std::vector<DataLabel> labels = other.m_labels;
  for (DataLabel& l : labels) {
    // A label at 2 in a buffer appended after 5 bytes lands at 7.
    l.offset = static_cast<LONG>(static_cast<int64_t>(l.offset) + nShift);
    m_labels.push_back(std::move(l));
  }
}

void CDataBufferCore::CopyLabelsOf(const CDataBufferCore& other) {
  if (&other == this) return;
  m_labels = other.m_labels;
  m_nLabelCursor = 0;
}

}  // namespace dravel_support

namespace {

// Converts a double to an integer by truncation; NaN gives 0 and values out
// of range stop at the range's ends instead of being undefined.
LONGLONG TruncateDouble(double d) {
  // Tested first because NaN fails both range comparisons below and would reach the cast.
  if (std::isnan(d)) return 0;
  // As a double the literal rounds up to 2 to the power of 63, the first value out of range, so
  // the test must be >= and not >.
  if (d >= 9223372036854775807.0) return std::numeric_limits<LONGLONG>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<LONGLONG>::min();
  return static_cast<LONGLONG>(d);
}

void ReverseBytes(BYTE* p, UINT k) {
  std::reverse(p, p + k);
}

// Goes through memcpy because reading the integer through a double pointer would break the
// aliasing rules.
double BitsToDouble(ULONGLONG bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

ULONGLONG DoubleToBits(double d) {
  ULONGLONG bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// The value's first nWidth little-endian bytes, reversed on request.
template <class Buffer>
BOOL AppendNumber(Buffer& buffer, ULONGLONG value, int nSize, int nWidth, BOOL bSwap) {
  // Callers pass 4 or 8 as nSize, which keeps n within bytes. The cut to n comes before the swap:
  // 0x01020304 at width 3 gives 04 03 02, or 02 03 04 when swapped.
  int n = std::clamp(nWidth, 0, nSize);
  BYTE bytes[8];
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  if (bSwap) ReverseBytes(bytes, static_cast<UINT>(n));
  return buffer.Append(bytes, static_cast<UINT>(n));
}

// Capped one below the UINT limit, so that callers can add one for the closing zero without
// wrapping.
UINT TextLength(const char* psz) {
  if (psz == nullptr) return 0;
  size_t n = std::strlen(psz);
  return n > std::numeric_limits<UINT>::max() - 1 ? std::numeric_limits<UINT>::max() - 1 : static_cast<UINT>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// The full form.

namespace quibx {

CDataBuffer::CDataBuffer(int nGrowBy) : CDataBufferCore(nGrowBy) {}

CDataBuffer::CDataBuffer(const void* pData, UINT nCount, int nGrowBy) : CDataBufferCore(nGrowBy) {
  // The check keeps nCount + 1 from wrapping to zero. A failed allocation shows only as a buffer
  // left empty.
  if (nCount < std::numeric_limits<UINT>::max() && AssignBytes(pData, nCount, nCount + 1)) Terminate();
}

CDataBuffer::CDataBuffer(const CDataBuffer& other) : CDataBufferCore(other.m_nGrowBy) {
  if (AssignBytes(other.m_pData, other.m_nLength, other.m_nLength + 1)) {
    Terminate();
    m_nKind = other.m_nKind;
    CopyLabelsOf(other);
  }
}

CDataBuffer::~CDataBuffer() = default;

BOOL CDataBuffer::Assign(const void* pData, UINT nCount, UINT nReserve) {
  return AssignBytes(pData, nCount, nReserve);
}

CDataBuffer& CDataBuffer::AssignBuffer(const CDataBuffer& other) {
  if (&other == this) return *this;
  if (other.m_nLength < std::numeric_limits<UINT>::max() &&
      AssignBytes(other.m_pData, other.m_nLength, other.m_nLength + 1)) {
    Terminate();
    m_nKind = other.m_nKind;
    CopyLabelsOf(other);
  }
  return *this;
}

CDataBuffer& CDataBuffer::AssignText(const char* psz) {
  return AssignText(psz, TextLength(psz));
}

// A null text makes the count irrelevant and gives an empty text, which still gets storage for its
// closing zero.
CDataBuffer& CDataBuffer::AssignText(const char* pText, UINT nCount) {
  if (pText == nullptr) nCount = 0;
  if (nCount < std::numeric_limits<UINT>::max() && AssignBytes(pText, nCount, nCount + 1)) {
    Terminate();
    m_nKind = kindText;
  }
  return *this;
}

CDataBuffer& CDataBuffer::AssignInt8(BYTE value) {
  if (AssignBytes(&value, 1, 0)) m_nKind = kindInteger;
  return *this;
}

// Shifting the bytes out puts the low one first whatever the host's order: 0x1234 is stored as 34
// 12.
CDataBuffer& CDataBuffer::AssignInt16(WORD value) {
  BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  if (AssignBytes(b, 2, 0)) m_nKind = kindInteger;
  return *this;
}

CDataBuffer& CDataBuffer::AssignInt32(DWORD value) {
  BYTE b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  if (AssignBytes(b, 4, 0)) m_nKind = kindInteger;
  return *this;
}

CDataBuffer& CDataBuffer::AssignInt64(ULONGLONG value) {
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  if (AssignBytes(b, 8, 0)) m_nKind = kindInteger;
  return *this;
}

CDataBuffer& CDataBuffer::AssignDouble(double value) {
  ULONGLONG bits = DoubleToBits(value);
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(bits >> (8 * i));
  if (AssignBytes(b, 8, 0)) m_nKind = kindDouble;
  return *this;
}

BOOL CDataBuffer::Append(const void* pData, UINT nCount, UINT nReserve) {
  return AppendBytes(pData, nCount, nReserve);
}

// Returns the start of nCount new bytes that already count in the length but are not set; the
// caller fills them before the storage next moves. Null means failure, or an empty buffer that was
// asked for nothing.
BYTE* CDataBuffer::Reserve(UINT nCount, UINT nReserve) {
  UINT old = m_nLength;
  if (!AppendBytes(nullptr, nCount, nReserve)) return nullptr;
  return m_pData == nullptr ? nullptr : m_pData + old;
}

CDataBuffer& CDataBuffer::AppendText(const char* psz) {
  AppendText(psz, TextLength(psz));
  return *this;
}

BOOL CDataBuffer::AppendText(const char* pText, UINT nCount) {
  if (pText == nullptr) nCount = 0;
  if (nCount == std::numeric_limits<UINT>::max()) return FALSE;
  // Worked out before the length changes. Text put on an empty buffer or after text gives text;
  // after a number or raw bytes the whole becomes plain bytes.
  int kind = m_nLength == 0 ? kindText : (m_nKind == kindText ? kindText : kindBytes);
  if (!AppendBytes(pText, nCount, nCount + 1)) return FALSE;
  Terminate();
  m_nKind = kind;
  return TRUE;
}

// Adds the same bytes as AppendText but leaves the kind alone, so the getters go on reading the
// buffer as before.
BOOL CDataBuffer::AppendRawText(const char* psz) {
  UINT n = TextLength(psz);
  if (!AppendBytes(psz, n, n + 1)) return FALSE;
  Terminate();
  return TRUE;
}

BOOL CDataBuffer::AppendInt(DWORD value, int nWidth, BOOL bSwap) {
  // Only a value put into an empty buffer decides the kind, and that has to be read before the
  // append.
  bool wasEmpty = m_nLength == 0;
  BOOL ok = AppendNumber(*this, value, 4, nWidth, bSwap);
  if (ok && wasEmpty) m_nKind = kindInteger;
  return ok;
}

BOOL CDataBuffer::AppendInt64(ULONGLONG value, int nWidth, BOOL bSwap) {
  bool wasEmpty = m_nLength == 0;
  BOOL ok = AppendNumber(*this, value, 8, nWidth, bSwap);
  if (ok && wasEmpty) m_nKind = kindInteger;
  return ok;
}

BOOL CDataBuffer::AppendDouble(double value, int nWidth, BOOL bSwap) {
  bool wasEmpty = m_nLength == 0;
  BOOL ok = AppendNumber(*this, DoubleToBits(value), 8, nWidth, bSwap);
  if (ok && wasEmpty) m_nKind = kindDouble;
  return ok;
}

CDataBuffer& CDataBuffer::AppendBuffer(const CDataBuffer& other) {
  // This is where the new bytes will start, and so the shift for their labels. It is read first
  // because AppendBytes moves m_nLength. The result counts as plain bytes even if both sides were
  // text.
  UINT old = m_nLength;
  UINT n = other.m_nLength;
  if (n == std::numeric_limits<UINT>::max()) return *this;
  if (AppendBytes(other.m_pData, n, n + 1)) {
    Terminate();
    m_nKind = kindBytes;
    AppendLabelsOf(other, static_cast<LONG>(old));
  }
  return *this;
}

BOOL CDataBuffer::Resize(UINT nNewLength, BYTE fill) {
  return ResizeCore(nNewLength, fill);
}

void CDataBuffer::Reverse(int nCount) {
  UINT n = (nCount < 0 || static_cast<UINT>(nCount) > m_nLength) ? m_nLength : static_cast<UINT>(nCount);
  ReverseFirst(n);
}

// Carries over the bytes only, neither kind nor labels. From 10 bytes, Mid(8, 5) gives the last 2,
// and a negative count takes the whole tail.
CDataBuffer CDataBuffer::Mid(int nPos, int nCount) const {
  if (nPos < 0 || static_cast<UINT>(nPos) >= m_nLength) return CDataBuffer(256);
  UINT pos = static_cast<UINT>(nPos);
  UINT tail = m_nLength - pos;
  UINT n = (nCount >= 0 && static_cast<UINT>(nCount) <= tail) ? static_cast<UINT>(nCount) : tail;
  return CDataBuffer(m_pData + pos, n, 256);
}

BOOL CDataBuffer::EnsureCapacity(UINT nSize) {
  return GrowTo(nSize);
}

SHORT CDataBuffer::GetAsInt16(BOOL bSwap) const {
  if (m_nLength == 0) return 0;
  // A double is truncated and then cut to its low 16 bits: 3.9 gives 3, and 70000.0 gives 4464.
  WORD v = m_nKind == kindDouble ? static_cast<WORD>(TruncateDouble(BitsToDouble(ReadLittleEndian(8))))
                                 : static_cast<WORD>(ReadLittleEndian(2));
  if (bSwap) v = static_cast<WORD>((v >> 8) | (v << 8));
  return static_cast<SHORT>(v);
}

LONG CDataBuffer::GetAsInt32(BOOL bSwap, LONG nDefault) const {
  if (m_nLength == 0) return nDefault;
  DWORD v = m_nKind == kindDouble ? static_cast<DWORD>(TruncateDouble(BitsToDouble(ReadLittleEndian(8))))
                                  : static_cast<DWORD>(ReadLittleEndian(4));
  if (bSwap) {
    BYTE b[4];
    std::memcpy(b, &v, 4);
    // Only the bytes actually stored change places. For 01 02 03 the value is 0x00030201 and the
    // swap gives 0x00010203; reversing all four would push the result up by a byte.
    ReverseBytes(b, std::min<UINT>(m_nLength, 4));
    std::memcpy(&v, b, 4);
  }
  return static_cast<LONG>(v);
}

LONGLONG CDataBuffer::GetAsInt64(BOOL bSwap, LONGLONG nDefault) const {
  if (m_nLength == 0) return nDefault;
  ULONGLONG v = m_nKind == kindDouble ? static_cast<ULONGLONG>(TruncateDouble(BitsToDouble(ReadLittleEndian(8))))
                                      : ReadLittleEndian(8);
  if (bSwap) {
    BYTE b[8];
    std::memcpy(b, &v, 8);
    ReverseBytes(b, std::min<UINT>(m_nLength, 8));
    std::memcpy(&v, b, 8);
  }
  return static_cast<LONGLONG>(v);
}

double CDataBuffer::GetAsDouble(BOOL bSwap, double dDefault) const {
  if (m_nLength == 0) return dDefault;
  // An integer is converted by value, so a stored 5 gives 5.0. For the other kinds the stored
  // bytes are taken as the bits of the double.
  ULONGLONG bits = m_nKind == kindInteger
                       ? DoubleToBits(static_cast<double>(static_cast<LONGLONG>(ReadLittleEndian(8))))
                       : ReadLittleEndian(8);
  if (bSwap) {
    BYTE b[8];
    std::memcpy(b, &bits, 8);
    ReverseBytes(b, std::min<UINT>(m_nLength, 8));
    std::memcpy(&bits, b, 8);
  }
  return BitsToDouble(bits);
}

// The text kind is accepted without a look at the bytes. Otherwise they must be printable ASCII,
// so a tab or line break already gives FALSE.
BOOL CDataBuffer::IsText() const {
  if (m_nKind == kindText || m_nLength == 0) return TRUE;
  // The loop stops at the first zero: 41 42 00 leaves i at 2 and passes, 41 00 42 leaves it at 1
  // and fails.
  UINT i = 0;
  for (; i < m_nLength && m_pData[i] != 0; ++i) {
    if (m_pData[i] < 0x20 || m_pData[i] > 0x7E) return FALSE;
  }
  // A zero byte is allowed only as the very last byte.
  return i + 1 >= m_nLength;
}

// A four-byte integer 65 gives "65" with bFormatNumbers and "A" without, because the raw reading
// stops at the first zero byte.
std::string CDataBuffer::ToString(BOOL bFormatNumbers) const {
  if (m_nLength == 0) return std::string();
  if (bFormatNumbers) {
    char text[64] = "";
    if (m_nKind == kindInteger) {
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(GetAsInt64(FALSE, 0)));
    } else if (m_nKind == kindDouble) {
      std::snprintf(text, sizeof text, "%g", GetAsDouble(FALSE, 0.0));
    }
    if (text[0] != 0) return text;
  }
  const BYTE* end = static_cast<const BYTE*>(std::memchr(m_pData, 0, m_nLength));
  size_t n = end != nullptr ? static_cast<size_t>(end - m_pData) : m_nLength;
  return std::string(reinterpret_cast<const char*>(m_pData), n);
}

// Compare skips only the labels of the buffer it is called on, so the side that has labels makes
// the call. If both have them, two texts are compared as strings with labels ignored, and anything
// else goes by a's labels alone.
BOOL CDataBuffer::Equals(const CDataBuffer& a, const CDataBuffer& b) {
  if (a.m_labels.empty()) return b.Compare(a.m_pData, a.m_nLength) == 0;
  if (b.m_labels.empty() || a.m_nKind != kindText || b.m_nKind != kindText) {
    return a.Compare(b.m_pData, b.m_nLength) == 0;
  }
  return a.ToString(FALSE) == b.ToString(FALSE);
}

}  // namespace quibx

// ---------------------------------------------------------------------------
// The reduced form: bytes only, nothing kept after them.

namespace dravelx {

CDataBuffer::CDataBuffer(int nGrowBy) : CDataBufferCore(nGrowBy) {}

CDataBuffer::CDataBuffer(const void* pData, UINT nCount, int nGrowBy) : CDataBufferCore(nGrowBy) {
  AssignBytes(pData, nCount, 0);
}

CDataBuffer::CDataBuffer(const CDataBuffer& other) : CDataBufferCore(other.m_nGrowBy) {
  if (AssignBytes(other.m_pData, other.m_nLength, 0)) CopyLabelsOf(other);
}

CDataBuffer::~CDataBuffer() = default;

BOOL CDataBuffer::Assign(const void* pData, UINT nCount) {
  return AssignBytes(pData, nCount, 0);
}

// Nothing extra is reserved, so an empty source empties this buffer through Clear and gives up its
// storage.
CDataBuffer& CDataBuffer::AssignBuffer(const CDataBuffer& other) {
  if (&other == this) return *this;
  if (AssignBytes(other.m_pData, other.m_nLength, 0)) CopyLabelsOf(other);
  return *this;
}

CDataBuffer& CDataBuffer::AssignText(const char* psz) {
  return AssignText(psz, TextLength(psz));
}

// The result of AssignBytes is not passed on, so a failed allocation shows only in the unchanged
// contents.
CDataBuffer& CDataBuffer::AssignText(const char* pText, UINT nCount) {
  if (pText == nullptr) nCount = 0;
  AssignBytes(pText, nCount, 0);
  return *this;
}

CDataBuffer& CDataBuffer::AssignInt8(BYTE value) {
  AssignBytes(&value, 1, 0);
  return *this;
}

CDataBuffer& CDataBuffer::AssignInt16(WORD value) {
  BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  AssignBytes(b, 2, 0);
  return *this;
}

CDataBuffer& CDataBuffer::AssignInt32(DWORD value) {
  BYTE b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  AssignBytes(b, 4, 0);
  return *this;
}

BOOL CDataBuffer::Append(const void* pData, UINT nCount) {
  return AppendBytes(pData, nCount, 0);
}

BYTE* CDataBuffer::Reserve(UINT nCount) {
  UINT old = m_nLength;
  if (!AppendBytes(nullptr, nCount, 0)) return nullptr;
  return m_pData == nullptr ? nullptr : m_pData + old;
}

CDataBuffer& CDataBuffer::AppendText(const char* psz) {
  AppendText(psz, TextLength(psz));
  return *this;
}

BOOL CDataBuffer::AppendText(const char* pText, UINT nCount) {
  if (pText == nullptr) nCount = 0;
  return AppendBytes(pText, nCount, 0);
}

BOOL CDataBuffer::AppendRawText(const char* psz) {
  return AppendBytes(psz, TextLength(psz), 0);
}

BOOL CDataBuffer::AppendInt(DWORD value, int nWidth, BOOL bSwap) {
  return AppendNumber(*this, value, 4, nWidth, bSwap);
}

CDataBuffer& CDataBuffer::AppendBuffer(const CDataBuffer& other) {
  UINT old = m_nLength;
  // Labels follow only if the bytes went in, so none is added for data that never arrived.
  if (AppendBytes(other.m_pData, other.m_nLength, 0)) AppendLabelsOf(other, static_cast<LONG>(old));
  return *this;
}

BOOL CDataBuffer::Resize(UINT nNewLength, BYTE fill) {
  return ResizeCore(nNewLength, fill);
}

void CDataBuffer::Reverse() {
  ReverseFirst(m_nLength);
}

CDataBuffer CDataBuffer::Mid(int nPos, int nCount) const {
  if (nPos < 0 || static_cast<UINT>(nPos) >= m_nLength) return CDataBuffer(256);
  UINT pos = static_cast<UINT>(nPos);
  UINT tail = m_nLength - pos;
  UINT n = (nCount >= 0 && static_cast<UINT>(nCount) <= tail) ? static_cast<UINT>(nCount) : tail;
  // The piece gets a step of 256, not the step of this buffer.
  return CDataBuffer(m_pData + pos, n, 256);
}

SHORT CDataBuffer::GetAsInt16(BOOL bSwap) const {
  if (m_nLength == 0) return 0;
  WORD v = static_cast<WORD>(ReadLittleEndian(2));
  if (bSwap) v = static_cast<WORD>((v >> 8) | (v << 8));
  return static_cast<SHORT>(v);
}

LONG CDataBuffer::GetAsInt32(BOOL bSwap, LONG nDefault) const {
  if (m_nLength == 0) return nDefault;
  DWORD v = static_cast<DWORD>(ReadLittleEndian(4));
  if (bSwap) {
    BYTE b[4];
    std::memcpy(b, &v, 4);
    // The count follows the stored length, so 12 34 swaps from 0x3412 to 0x1234 and stays in the
    // lower half.
    ReverseBytes(b, std::min<UINT>(m_nLength, 4));
    std::memcpy(&v, b, 4);
  }
  return static_cast<LONG>(v);
}

// Takes the full length, zero bytes included, where the quibx form stops at the first one.
std::string CDataBuffer::ToString() const {
  if (m_nLength == 0) return std::string();
  return std::string(reinterpret_cast<const char*>(m_pData), m_nLength);
}

}  // namespace dravelx
