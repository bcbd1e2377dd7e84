// CTlvAttribute: one tagged attribute of the host protocol, and the reader
// that walks a sequence of them.
//
// Wire form: id (16 bits), length (16 bits), then length value bytes; no
// padding between records, so a record takes length + 4 bytes.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class CTlvAttribute {
 public:
  static constexpr UINT kHeadSize = 4;

  CTlvAttribute() = default;
  CTlvAttribute(CTlvAttribute&&) noexcept = default;
  CTlvAttribute& operator=(CTlvAttribute&&) noexcept = default;
  CTlvAttribute(const CTlvAttribute&) = delete;
  CTlvAttribute& operator=(const CTlvAttribute&) = delete;

  WORD GetId() const { return m_id; }
  WORD GetLength() const { return m_length; }
  void SetId(WORD id) { m_id = id; }
  // Keeps the first min(old, new) value bytes and zero-fills the rest. false
  // when the new buffer cannot be allocated; the attribute is then unchanged.
  bool SetLength(WORD length);
  // Copies GetLength() bytes from pSource; nothing for length 0.
  void SetData(const void* pSource);
  // Sets length and value at once.
  bool SetValue(std::span<const BYTE> value);

  // The value bytes, or null when the length is 0.
  const BYTE* GetData() const { return m_length == 0 ? nullptr : m_value.get(); }
  std::span<const BYTE> GetBytes() const { return {m_value.get(), m_length}; }
  // The first min(length, 4) value bytes as a little-endian number.
  DWORD GetValue() const;

  // Writes the record; returns length + 4, or 0 (and writes nothing) when it
  // does not fit in nRoom bytes.
  UINT Store(BYTE* pOut, size_t nRoom) const;
  void StoreTo(std::vector<BYTE>& out) const;
  // Reads a record; returns the bytes consumed (length + 4), or 0 when the
  // head or the value does not fit in nAvailable, leaving the attribute as
  // it was.
  UINT Load(const BYTE* pIn, size_t nAvailable);

 private:
  WORD m_id = 0;
  WORD m_length = 0;
  std::unique_ptr<BYTE[]> m_value;
};

// Walks TLV records one by one and stops at the first record whose head or
// value would end past the data.
class CTlvReader {
 public:
  explicit CTlvReader(std::span<const BYTE> data) : m_data(data) {}

  // Loads the next record; false at the end or at a truncated record.
  bool Next(CTlvAttribute& attribute);
  // The walk stopped before the end because a record did not fit.
  bool IsTruncated() const { return m_truncated; }
  size_t GetOffset() const { return m_offset; }

 private:
  std::span<const BYTE> m_data;
  size_t m_offset = 0;
  bool m_truncated = false;
};
