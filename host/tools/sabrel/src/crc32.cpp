#include "sabrel/crc32.h"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#define SABREL_CRC_CARRYLESS 1
#endif

namespace sabrel {
namespace {

constexpr uint32_t kPoly = 0x04C11DB7u;

// table[k][i]: the register of byte i followed by k zero bytes, so that eight
// bytes are added with eight independent look-ups.
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr SliceTables MakeSliceTables() {
  SliceTables t{};
  t[0] = detail::kCrcTable;
  for (std::size_t k = 1; k < t.size(); ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  return t;
}
constexpr SliceTables kSlice = MakeSliceTables();

// The byte at stream position i: with swapped pairs the two bytes of each
// word trade places (the blocks below start at even positions).
template <bool Swap>
inline uint32_t At(const uint8_t* p, std::size_t i) {
  return p[Swap ? i ^ 1 : i];
}

template <bool Swap>
uint32_t TableUpdate(uint32_t crc, const uint8_t* p, std::size_t n) {
  const auto& t = kSlice;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint32_t a =
        crc ^ (At<Swap>(p, i) << 24 | At<Swap>(p, i + 1) << 16 | At<Swap>(p, i + 2) << 8 | At<Swap>(p, i + 3));
    crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
          t[3][At<Swap>(p, i + 4)] ^ t[2][At<Swap>(p, i + 5)] ^ t[1][At<Swap>(p, i + 6)] ^ t[0][At<Swap>(p, i + 7)];
  }
  for (; i < n; ++i) crc = (crc << 8) ^ t[0][((crc >> 24) ^ At<Swap>(p, i)) & 0xFF];
  return crc;
}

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

// x^k modulo the generator.
uint32_t XPowMod(unsigned k) {
  uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kPoly : r << 1;
  return r;
}

#ifdef SABREL_CRC_CARRYLESS
// Sixteen bytes are one 128-bit polynomial, the first byte in the top bits.
// A message X = H x^64 + L carried forward over d more bits is X x^d =
// H x^(d+64) + L x^d, which modulo the generator is H (x^(d+64) mod P) +
// L (x^d mod P): two carry-less products of 64 by 32 bits whose sum again
// fits 128 bits. Four such sums run side by side over 64-byte steps and are
// then carried into one; the register over its last 128 bits is taken by the
// tables. The register that the bytes continue is the message's own first 32
// bits added in, since r x^(8n) = (r x^(8n-32)) x^32.
struct FoldKeys {
  uint64_t by128[2], by256[2], by384[2], by512[2];  // {x^(d+64), x^d} mod P
};
const FoldKeys& Keys() {
  static const FoldKeys keys = {{XPowMod(192), XPowMod(128)},
                                {XPowMod(320), XPowMod(256)},
                                {XPowMod(448), XPowMod(384)},
                                {XPowMod(576), XPowMod(512)}};
  return keys;
}

inline __m128i Key(const uint64_t (&k)[2]) {
  return _mm_set_epi64x(static_cast<long long>(k[0]), static_cast<long long>(k[1]));
}

// x carried forward over the distance `k` stands for.
__attribute__((target("pclmul"))) inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// Sixteen bytes in the order `order` gives them.
__attribute__((target("ssse3"))) inline __m128i Block(const uint8_t* at, __m128i order) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), order);
}

__attribute__((target("pclmul,ssse3"))) uint32_t CarrylessUpdate(uint32_t crc, const uint8_t* p, std::size_t n,
                                                                   bool swap) {
  if (n < 32) return swap ? TableUpdate<true>(crc, p, n) : TableUpdate<false>(crc, p, n);
  const FoldKeys& keys = Keys();
  const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m128i order = swap ? _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1) : reverse;
  const __m128i by128 = Key(keys.by128);
  const __m128i first = _mm_xor_si128(Block(p, order), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
  __m128i x;
  std::size_t i;
  if (n >= 128) {
    const __m128i by512 = Key(keys.by512);
    __m128i x0 = first, x1 = Block(p + 16, order), x2 = Block(p + 32, order), x3 = Block(p + 48, order);
    for (i = 64; i + 64 <= n; i += 64) {
      x0 = _mm_xor_si128(Fold(x0, by512), Block(p + i, order));
      x1 = _mm_xor_si128(Fold(x1, by512), Block(p + i + 16, order));
      x2 = _mm_xor_si128(Fold(x2, by512), Block(p + i + 32, order));
      x3 = _mm_xor_si128(Fold(x3, by512), Block(p + i + 48, order));
    }
    x = _mm_xor_si128(_mm_xor_si128(Fold(x0, Key(keys.by384)), Fold(x1, Key(keys.by256))),
                      _mm_xor_si128(Fold(x2, by128), x3));
  } else {
    x = first;
    i = 16;
  }
  for (; i + 16 <= n; i += 16) x = _mm_xor_si128(Fold(x, by128), Block(p + i, order));
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(x, reverse));
  crc = TableUpdate<false>(0, last, sizeof last);
  return swap ? TableUpdate<true>(crc, p + i, n - i) : TableUpdate<false>(crc, p + i, n - i);
}
#endif

}  // namespace

bool CrcMethodAvailable(CrcMethod method) {
  switch (method) {
    case CrcMethod::Table: return true;
    case CrcMethod::CarrylessMultiply:
#ifdef SABREL_CRC_CARRYLESS
      return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
#else
      return false;
#endif
  }
  return false;
}

CrcMethod FastestCrcMethod() {
  static const CrcMethod fastest =
      CrcMethodAvailable(CrcMethod::CarrylessMultiply) ? CrcMethod::CarrylessMultiply : CrcMethod::Table;
  return fastest;
}

uint32_t CrcUpdate(CrcMethod method, uint32_t crc, const uint8_t* bytes, std::size_t n, bool swapPairs) {
#ifdef SABREL_CRC_CARRYLESS
  if (method == CrcMethod::CarrylessMultiply) return CarrylessUpdate(crc, bytes, n, swapPairs);
#else
  (void)method;
#endif
  return swapPairs ? TableUpdate<true>(crc, bytes, n) : TableUpdate<false>(crc, bytes, n);
}

void Crc32::Add(const uint8_t* bytes, std::size_t n) { crc_ = CrcUpdate(FastestCrcMethod(), crc_, bytes, n, false); }

void Crc32::AddSwappedPairs(const uint8_t* bytes, std::size_t n) {
  crc_ = CrcUpdate(FastestCrcMethod(), crc_, bytes, n, true);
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
  for (int bit = 63 - std::countl_zero(n); bit >= 0; --bit) {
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
