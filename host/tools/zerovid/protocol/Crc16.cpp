#include "protocol/Crc16.h"

#include <array>

namespace {

constexpr std::array<WORD, 256> MakeTable() {
  std::array<WORD, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i << 8;
    for (int bit = 0; bit < 8; ++bit) v = (v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1;
    table[i] = static_cast<WORD>(v);
  }
  return table;
}

constexpr std::array<WORD, 256> kTable = MakeTable();

}  // namespace

void Crc16Init(WORD& crc) {
  crc = 0;
}

void Crc16UpdateByte(WORD& crc, BYTE b) {
  crc = static_cast<WORD>((crc << 8) ^ kTable[((crc >> 8) ^ b) & 0xFF]);
}

void Crc16Update(WORD& crc, const void* pData, size_t nCount) {
  if (pData == nullptr) return;
  const BYTE* p = static_cast<const BYTE*>(pData);
  WORD c = crc;
  for (size_t i = 0; i < nCount; ++i) c = static_cast<WORD>((c << 8) ^ kTable[((c >> 8) ^ p[i]) & 0xFF]);
  crc = c;
}

void Crc16Final(WORD&) {}

WORD Crc16(const void* pData, size_t nCount) {
  WORD crc;
  Crc16Init(crc);
  Crc16Update(crc, pData, nCount);
  Crc16Final(crc);
  return crc;
}
