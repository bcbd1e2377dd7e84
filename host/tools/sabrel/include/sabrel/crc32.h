// The image CRC-32: polynomial 0x04C11DB7, MSB first, initial value 0,
// no reflection, no final complement ("123456789" gives 0x89A1897F).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sabrel {

namespace detail {
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    t[i] = c;
  }
  return t;
}
inline constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
}  // namespace detail

// How a block of bytes is added. Both give the same register; the fastest
// one the processor offers is chosen once, at run time.
enum class CrcMethod {
  Table,              // eight tables, eight bytes a step; any processor
  CarrylessMultiply,  // the processor's carry-less multiply, sixteen bytes a step
};

bool CrcMethodAvailable(CrcMethod method);
CrcMethod FastestCrcMethod();

// The register after `n` bytes are added to `crc` by `method` (which must be
// available). With `swapPairs` the bytes go in as 16-bit words, each word's
// second byte first; `n` is then even.
uint32_t CrcUpdate(CrcMethod method, uint32_t crc, const uint8_t* bytes, std::size_t n, bool swapPairs);

class Crc32 {
 public:
  static const std::array<uint32_t, 256>& Table() { return detail::kCrcTable; }

  void Add(uint8_t b) { crc_ = (crc_ << 8) ^ detail::kCrcTable[((crc_ >> 24) ^ b) & 0xFF]; }
  void Add(const uint8_t* bytes, std::size_t n);
  // Adds `n` bytes (`n` even) as 16-bit words, each word's second byte first.
  void AddSwappedPairs(const uint8_t* bytes, std::size_t n);
  // Adds `n` copies of `b` (the 0xFF fill of holes between sections).
  void AddRun(uint8_t b, uint64_t n);

  uint32_t Value() const { return crc_; }

 private:
  uint32_t crc_ = 0;
};

uint32_t Crc32Of(std::string_view bytes);

}  // namespace sabrel
