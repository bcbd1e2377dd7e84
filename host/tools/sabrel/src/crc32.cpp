#include "sabrel/crc32.h"

namespace sabrel {
namespace {

constexpr uint32_t kPoly = 0x04C11DB7u;

// a * b modulo the generator, both as polynomials over GF(2) with the highest
// power in the top bit (the register's own order).
uint32_t MulMod(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (int i = 31; i >= 0; --i) {
    r = (r & 0x80000000u) ? (r << 1) ^ kPoly : r << 1;
    if ((b >> i) & 1u) r ^= a;
  }
  return r;
}

constexpr uint32_t kXPow8 = 0x100u;  // x^8: what one appended byte multiplies the register by

}  // namespace

void Crc32::Add(const uint8_t* bytes, std::size_t n) {
  const auto& t = detail::kCrcTable;
  uint32_t c = crc_;
  for (std::size_t i = 0; i < n; ++i) c = (c << 8) ^ t[((c >> 24) ^ bytes[i]) & 0xFF];
  crc_ = c;
}

// With no initial value and no final complement the register is linear in the
// message: appending k bytes turns a register r into r * x^(8k) plus the register
// of those k bytes alone. So the register R(k) of k copies of b doubles as
// R(2k) = R(k) * x^(8k) + R(k) and grows by one byte as R(k+1) = step(R(k), b).
// Walking the bits of n from the top builds R(n) and x^(8n) in O(log n) steps,
// which keeps a file with gaps of megabytes between its records as cheap as its
// own size.
void Crc32::AddRun(uint8_t b, uint64_t n) {
  const auto& t = detail::kCrcTable;
  if (n < 64) {
    uint32_t c = crc_;
    for (uint64_t i = 0; i < n; ++i) c = (c << 8) ^ t[((c >> 24) ^ b) & 0xFF];
    crc_ = c;
    return;
  }
  uint32_t run = 0;   // R(k)
  uint32_t shift = 1;  // x^(8k)
  for (int bit = 63; bit >= 0; --bit) {
    run = MulMod(run, shift) ^ run;
    shift = MulMod(shift, shift);
    if ((n >> bit) & 1u) {
      run = (run << 8) ^ t[((run >> 24) ^ b) & 0xFF];
      shift = MulMod(shift, kXPow8);
    }
  }
  crc_ = MulMod(crc_, shift) ^ run;
}

uint32_t Crc32Of(std::string_view bytes) {
  Crc32 crc;
  crc.Add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return crc.Value();
}

}  // namespace sabrel
