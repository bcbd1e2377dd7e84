/*
 * Computes the checksum a byte or four bytes at a time from tables built at compile time. Crc16
 * runs init, update and final in that order. The running value is the only state, so data may be
 * fed in pieces of any size with the same result.
 */
#include "protocol/Crc16.h"

#include <array>

namespace {

constexpr std::array<WORD, 256> MakeTable() {
  std::array<WORD, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i << 8;
    // For i = 1, seven shifts bring 0x0100 to 0x8000 and the eighth gives 0x11021. Bits above 15
    // are never tested, and the cast drops them, leaving 0x1021.
    for (int bit = 0; bit < 8; ++bit) v = (v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1;
    table[i] = static_cast<WORD>(v);
  }
  return table;
}

constexpr std::array<WORD, 256> kTable = MakeTable();

// kSlice[k][i]: the CRC of byte i followed by k zero bytes, so four bytes can
// be folded in with four independent lookups.
constexpr std::array<std::array<WORD, 256>, 4> MakeSlices() {
  std::array<std::array<WORD, 256>, 4> t{};
  t[0] = MakeTable();
  for (int k = 1; k < 4; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<WORD>((t[k - 1][i] << 8) ^ t[0][(t[k - 1][i] >> 8) & 0xFF]);
  return t;
}

constexpr std::array<std::array<WORD, 256>, 4> kSlice = MakeSlices();

}  // namespace

void Crc16Init(WORD& crc) {
  crc = 0;
}

void Crc16UpdateByte(WORD& crc, BYTE b) {
  crc = static_cast<WORD>((crc << 8) ^ kTable[((crc >> 8) ^ b) & 0xFF]);
}

void Crc16Update(WORD& crc, const void* pData, size_t nCount) {
  // Null leaves crc as it was, whatever nCount says.
  if (pData == nullptr) return;
  const BYTE* p = static_cast<const BYTE*>(pData);
  WORD c = crc;
  size_t i = 0;
  for (; i + 4 <= nCount; i += 4) {
    // The 16-bit state overlaps just the first two of the four bytes. Each byte then uses the
    // slice for the number of bytes behind it: p[i] has three, so kSlice[3].
    const unsigned x = c ^ ((unsigned(p[i]) << 8) | p[i + 1]);
    c = static_cast<WORD>(kSlice[3][x >> 8] ^ kSlice[2][x & 0xFF] ^ kSlice[1][p[i + 2]] ^ kSlice[0][p[i + 3]]);
  }
  for (; i < nCount; ++i) c = static_cast<WORD>((c << 8) ^ kTable[((c >> 8) ^ p[i]) & 0xFF]);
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
