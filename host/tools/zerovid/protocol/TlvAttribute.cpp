/*
 * Converts attributes between an owned value buffer and little-endian records, and walks a run of
 * such records. Load and SetValue both size the buffer through SetLength, then fill it through
 * SetData. The reader advances by the count Load returns, where 0 means no record was taken.
 */
#include "protocol/TlvAttribute.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CTlvAttribute::SetLength(WORD length) {
  if (length == m_length) return true;
  std::unique_ptr<BYTE[]> value;
  if (length > 0) {
    value.reset(new (std::nothrow) BYTE[length]());
    if (!value) return false;
    if (m_value) std::memcpy(value.get(), m_value.get(), std::min(m_length, length));
  }
  m_value = std::move(value);
  m_length = length;
  return true;
}

void CTlvAttribute::SetData(const void* pSource) {
  if (m_length == 0 || pSource == nullptr) return;
  if (!m_value) {
    m_value.reset(new (std::nothrow) BYTE[m_length]());
    if (!m_value) return;
  }
  std::memcpy(m_value.get(), pSource, m_length);
}

bool CTlvAttribute::SetValue(std::span<const BYTE> value) {
  // Checked before the cast to WORD, which would turn 65536 into 0.
  if (value.size() > 0xFFFF) return false;
  if (!SetLength(static_cast<WORD>(value.size()))) return false;
  SetData(value.data());
  return true;
}

DWORD CTlvAttribute::GetValue() const {
  DWORD v = 0;
  const UINT n = std::min<UINT>(m_length, 4);
  // The lowest byte comes first: bytes 0x34, 0x12 give 0x1234.
  for (UINT i = 0; i < n; ++i) v |= static_cast<DWORD>(m_value[i]) << (8 * i);
  return v;
}

UINT CTlvAttribute::Store(BYTE* pOut, size_t nRoom) const {
  const UINT size = kHeadSize + m_length;
  if (pOut == nullptr || nRoom < size) return 0;
  pOut[0] = static_cast<BYTE>(m_id);
  pOut[1] = static_cast<BYTE>(m_id >> 8);
  pOut[2] = static_cast<BYTE>(m_length);
  pOut[3] = static_cast<BYTE>(m_length >> 8);
  if (m_length > 0) std::memcpy(pOut + kHeadSize, m_value.get(), m_length);
  return size;
}

void CTlvAttribute::StoreTo(std::vector<BYTE>& out) const {
  const size_t at = out.size();
  out.resize(at + kHeadSize + m_length);
  // The pointer is taken after the resize, which may move the buffer.
  Store(out.data() + at, kHeadSize + m_length);
}

UINT CTlvAttribute::Load(const BYTE* pIn, size_t nAvailable) {
  if (pIn == nullptr || nAvailable < kHeadSize) return 0;
  const WORD id = static_cast<WORD>(pIn[0] | (pIn[1] << 8));
  const WORD length = static_cast<WORD>(pIn[2] | (pIn[3] << 8));
  // The head check above keeps this subtraction from wrapping. With 6 bytes available, a length of
  // 2 fits and 3 is refused.
  if (nAvailable - kHeadSize < length) return 0;
  if (!SetLength(length)) return 0;
  // Set only after SetLength succeeds, so a failed load keeps the old id with the old value.
  m_id = id;
  SetData(pIn + kHeadSize);
  return kHeadSize + length;
}

bool CTlvReader::Next(CTlvAttribute& attribute) {
  if (m_truncated || m_offset >= m_data.size()) return false;
  const UINT used = attribute.Load(m_data.data() + m_offset, m_data.size() - m_offset);
  if (used == 0) {
    m_truncated = true;  // a walk that stopped stays stopped, at the bad record
    return false;
  }
  m_offset += used;
  return true;
}
