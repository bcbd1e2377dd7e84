#include "sabrel/converter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sabrel/textfile.h"

namespace sabrel {
namespace {

constexpr std::size_t kSectionHeader = 14;  // u16 index, u32 start, u32 length, u32 reserved
// The record words waiting for the CRC are added once they reach this much,
// while they are still in the cache.
constexpr std::size_t kCrcBlock = 64 * 1024;
// Records are copied in whole blocks of this size; the body keeps room for it.
constexpr std::size_t kCopyBlock = 16;
constexpr char kMarkerLine[] = ":020000040033C7";

// Each character's value as a hex digit, or kNotHex. One lookup per character
// both decodes and validates a line.
constexpr uint16_t kNotHex = 0x100;
constexpr std::array<uint16_t, 256> MakeHexValues() {
  std::array<uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c >= '0' && c <= '9'   ? static_cast<uint16_t>(c - '0')
           : c >= 'A' && c <= 'F' ? static_cast<uint16_t>(c - 'A' + 10)
           : c >= 'a' && c <= 'f' ? static_cast<uint16_t>(c - 'a' + 10)
                                  : kNotHex;
  }
  return t;
}
constexpr std::array<uint16_t, 256> kHexValue = MakeHexValues();

// The byte written by two characters, with kNotHex set when either is not a digit.
inline unsigned HexPair(const char* p) {
  const unsigned hi = kHexValue[static_cast<unsigned char>(p[0])];
  const unsigned lo = kHexValue[static_cast<unsigned char>(p[1])];
  return ((hi | lo) & kNotHex) | ((hi << 4) & 0xF0) | (lo & 0x0F);
}

#if defined(__SSE2__)
// Sixteen characters as their digit values; `ok` loses the set bits of every
// character that is not a hex digit. Unsigned "x <= k" is "min(x, k) == x".
inline __m128i Digits(__m128i c, __m128i& ok) {
  const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  ok = _mm_and_si128(ok, _mm_or_si128(isDigit, isLetter));
  return _mm_or_si128(_mm_and_si128(isDigit, digit),
                      _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Eight pairs of digit values (high digit first) as eight 16-bit bytes.
inline __m128i Pairs(__m128i digits) {
  return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(digits, 4), _mm_set1_epi16(0xF0)), _mm_srli_epi16(digits, 8));
}

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// Decodes the `n` bytes written by the 2n characters at `p` into `out` and
// returns their sum; `bad` gets kNotHex when any character is not a hex digit
// (the bytes are then of no use). Reads exactly 2n characters.
unsigned DecodeHex(const char* p, std::size_t n, uint8_t* out, unsigned& bad) {
  std::size_t i = 0;
  unsigned sum = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i ok = _mm_cmpeq_epi8(zero, zero);
  __m128i sums = zero;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = Pairs(Digits(Load(p + 2 * i), ok));
    const __m128i b = Pairs(Digits(Load(p + 2 * i + 16), ok));
    const __m128i bytes = _mm_packus_epi16(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
  }
  if (i < n && n >= 16) {
    // The last sixteen bytes again, ending at the end: those decoded before
    // come out the same and are left out of the sum.
    alignas(16) static constexpr uint8_t kTail[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                      0,    0,    0,    0,    0,    0,    0,    0,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::size_t from = n - 16;
    const __m128i a = Pairs(Digits(Load(p + 2 * from), ok));
    const __m128i b = Pairs(Digits(Load(p + 2 * from + 16), ok));
    const __m128i bytes = _mm_packus_epi16(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + from), bytes);
    const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTail + (n - i)));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(bytes, fresh), zero));
    i = n;
  }
  if (_mm_movemask_epi8(ok) != 0xFFFF) bad |= kNotHex;
  sum = static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
        static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
  for (; i < n; ++i) {
    const unsigned b = HexPair(p + 2 * i);
    bad |= b;
    out[i] = static_cast<uint8_t>(b);
    sum += b & 0xFF;
  }
  return sum;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void PutLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t SwapHalves(uint32_t v) { return (v << 16) | (v >> 16); }

}  // namespace

SbinConverter::SbinConverter(std::ostream& out, SbinSink* sink)
    : out_(out),
      sink_(sink),
      body_(sink != nullptr ? kSinkBlock + kCrcBlock + 1024 : 4096),
      used_(kSectionHeader),
      dataBegin_(kSectionHeader),
      crcFrom_(kSectionHeader) {}

inline void SbinConverter::Reserve(std::size_t n) {
  const std::size_t needed = used_ + n + kCopyBlock;
  if (needed > body_.size()) [[unlikely]]
    Grow(needed);
}

void SbinConverter::Grow(std::size_t needed) { body_.resize(std::max(needed, 2 * body_.size())); }

bool SbinConverter::AddLine(std::string_view line, std::string& reason) {
  // Only S2 records carry the image; every other line is skipped unread.
  if (line.size() < 4 || line[0] != 'S' || line[1] != '2') return true;

  // A damaged S2 line would put wrong bytes into the firmware image, so it
  // stops the conversion instead of being skipped or converted. A count that is
  // not hex reads as 0.
  unsigned count = HexPair(line.data() + 2);
  if (count & kNotHex) count = 0;
  if (count < 4) {
    reason = "Byte Count Too Small";
    return false;
  }
  const std::size_t needed = 4 + 2 * static_cast<std::size_t>(count);
  if (line.size() < needed) {
    reason = "Line Shorter Than Its Byte Count";
    return false;
  }

  // The `count` bytes after the count field: address (3), data, checksum.
  // One pass decodes them, sums them and notes any character that is not a
  // hex digit.
  uint8_t bytes[255 + kCopyBlock];
  unsigned bad = 0;
  const unsigned sum = count + DecodeHex(line.data() + 4, count, bytes, bad);
  if (bad & kNotHex) {
    reason = "Invalid Character";
    return false;
  }
  // The checksum is the ones' complement of the sum of the bytes before it.
  if ((sum & 0xFF) != 0xFF) {
    reason = "Checksum Error";
    return false;
  }
  const uint32_t address = static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
  const uint8_t* data = bytes + 3;
  const std::size_t dataLength = count - 4;

  const uint64_t n = SectionBytes();
  const int64_t end = static_cast<int64_t>(start_) + static_cast<int64_t>(n / 2);
  if (static_cast<int64_t>(address) == end) {
    // continues the current section
  } else if (n == 0) {
    start_ = address;
  } else {
    // The CRC runs over the flash word by word, holes filled with 0xFFFF;
    // the hole in front of the excluded record ends at its own fixed address.
    const uint32_t to = address == kCrcExcludedAddress ? kCrcExcludedGapEnd : address;
    const int64_t gap = static_cast<int64_t>(to) - end;
    AddPendingToCrc(End());
    if (!CloseSection(reason)) return false;
    if (gap > 0) crc_.AddRun(0xFF, static_cast<uint64_t>(gap) * 2);
    crcLength_ += 2 * gap;
    start_ = address;
  }

  // The words of the records go into the CRC in blocks, straight from the
  // body: the run waiting for the CRC always ends at the body's end, so a
  // record that adds no whole run (the excluded one, an odd last byte) first
  // lets the run before it in.
  const uint64_t at = End();
  Reserve(dataLength);
  for (std::size_t i = 0; i < dataLength; i += kCopyBlock) std::memcpy(&body_[used_ + i], data + i, kCopyBlock);
  used_ += dataLength;
  if (address == kCrcExcludedAddress) {
    AddPendingToCrc(at);
    crcFrom_ = End();
  } else {
    crcLength_ += 2 * static_cast<int64_t>(dataLength / 2);
    if (dataLength % 2 != 0) {
      AddPendingToCrc(End() - 1);
      crcFrom_ = End();
    } else if (End() - crcFrom_ >= kCrcBlock) {
      AddPendingToCrc(End());
    }
  }
  if (sink_ != nullptr && used_ >= kSinkBlock) Drain();
  return true;
}

void SbinConverter::AddPendingToCrc(uint64_t upTo) {
  crc_.AddSwappedPairs(At(crcFrom_), static_cast<std::size_t>(upTo - crcFrom_));
  crcFrom_ = upTo;
}

// Only bytes already in the CRC go, and never the header kept for a section
// that has no data yet (it is dropped if none comes). A header that went out
// is written over its place when its section closes.
void SbinConverter::Drain() {
  const uint64_t upTo = SectionBytes() > 0 ? crcFrom_ : dataBegin_ - kSectionHeader;
  const std::size_t n = static_cast<std::size_t>(upTo - base_);
  if (n < kSinkBlock / 2) return;
  sink_->Append(body_.data(), n);
  std::memmove(body_.data(), body_.data() + n, used_ - n);
  used_ -= n;
  base_ = upTo;
}

bool SbinConverter::CloseSection(std::string& reason) {
  const uint64_t n = SectionBytes();
  if (sections_ >= 0xFFFF) {
    reason = "Too Many Sections";
    return false;
  }
  if (n > 0xFFFFFFFFu) {
    reason = "Section Too Long";
    return false;
  }
  out_ << "\r\nAdding new section: " << sections_ << " - Length= " << n;
  uint8_t header[kSectionHeader];
  PutLE(header, sections_, 2);
  PutLE(header + 2, start_, 4);
  PutLE(header + 6, static_cast<uint32_t>(n), 4);
  PutLE(header + 10, 0, 4);
  const uint64_t headerAt = dataBegin_ - kSectionHeader;
  if (headerAt >= base_)
    std::memcpy(At(headerAt), header, kSectionHeader);
  else
    sink_->Overwrite(headerAt, header, kSectionHeader);
  ++sections_;
  Reserve(kSectionHeader);
  std::memset(&body_[used_], 0, kSectionHeader);
  used_ += kSectionHeader;
  dataBegin_ = crcFrom_ = End();
  return true;
}

bool SbinConverter::Finish(std::string& reason) {
  if (dataBegin_ == 0) return true;  // already finished
  AddPendingToCrc(End());
  if (SectionBytes() > 0 && !CloseSection(reason)) return false;
  // Drop the header kept for a next section.
  used_ = static_cast<std::size_t>(dataBegin_ - kSectionHeader - base_);
  dataBegin_ = 0;
  return true;
}

std::vector<uint8_t> SbinConverter::SbinFile() const {
  std::vector<uint8_t> file;
  file.reserve(2 + used_);
  file.push_back(static_cast<uint8_t>(sections_));
  file.push_back(static_cast<uint8_t>(sections_ >> 8));
  file.insert(file.end(), body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(used_));
  return file;
}

std::string CrcHexRecord(uint32_t crc, int32_t crcLengthBytes) {
  const uint32_t length = SwapHalves(static_cast<uint32_t>(crcLengthBytes / 2));
  const uint32_t value = SwapHalves(crc);
  uint32_t sum = 0x08 + 0xFF + 0xD0 + 0x00;
  for (int shift = 0; shift < 32; shift += 8) sum += ((length >> shift) & 0xFF) + ((value >> shift) & 0xFF);
  const unsigned checksum = (0x100 - (sum & 0xFF)) & 0xFF;
  char text[64];
  std::snprintf(text, sizeof text, ":08%04X%02X%08X%08X%02X\n", 0xFFD0u, 0u, static_cast<unsigned>(length),
                static_cast<unsigned>(value), checksum);
  return text;
}

std::string CrcText(uint32_t crc, int32_t crcLengthBytes) {
  char text[64];
  std::snprintf(text, sizeof text, "CRC Length 0x%X;  CRC= 0x%X ", static_cast<unsigned>(crcLengthBytes / 2),
                static_cast<unsigned>(crc));
  return std::string(text) + "  " + CrcHexRecord(crc, crcLengthBytes);
}

bool IsMarkerLine(std::string_view line) {
  constexpr std::string_view marker(kMarkerLine);
  if (line.size() != marker.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (FoldCase(line[i]) != marker[i]) return false;
  return true;
}

std::string CrcHexName(std::string_view hexName) {
  constexpr std::string_view from = ".hex";
  std::string name;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = hexName.find(from, pos);
    if (hit == std::string_view::npos) break;
    name.append(hexName.substr(pos, hit - pos));
    name.append("_crc32.hex");
    pos = hit + from.size();
  }
  name.append(hexName.substr(pos));
  return name;
}

bool WriteCrcHexCopy(TextReader& hex, TextWriter& out, std::string_view record) {
  std::string_view line;
  while (hex.ReadLine(line)) {
    if (IsMarkerLine(line)) out.Write(record);
    out.WriteLine(line);
  }
  return !hex.Failed();
}

}  // namespace sabrel
