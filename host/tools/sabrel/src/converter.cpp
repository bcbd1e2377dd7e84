#include "sabrel/converter.h"

#include <array>
#include <cstdio>

#include "sabrel/textfile.h"

namespace sabrel {
namespace {

constexpr std::size_t kSectionHeader = 14;  // u16 index, u32 start, u32 length, u32 reserved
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

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void PutLE(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t SwapHalves(uint32_t v) { return (v << 16) | (v >> 16); }

}  // namespace

SbinConverter::SbinConverter(std::ostream& out) : out_(out), body_(kSectionHeader), dataBegin_(kSectionHeader) {}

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

  // One pass decodes the address, the data and the checksum and collects, in
  // `bad`, whether any character was not a hex digit.
  const char* p = line.data() + 4;
  unsigned bad = 0;
  unsigned sum = count;
  uint32_t address = 0;
  for (int i = 0; i < 3; ++i, p += 2) {
    const unsigned b = HexPair(p);
    bad |= b;
    address = (address << 8) | (b & 0xFF);
    sum += b;
  }
  const int32_t dataLength = static_cast<int32_t>(count) - 4;
  uint8_t* data = record_.data;
  for (int32_t i = 0; i < dataLength; ++i, p += 2) {
    const unsigned b = HexPair(p);
    bad |= b;
    data[i] = static_cast<uint8_t>(b);
    sum += b;
  }
  const unsigned checksum = HexPair(p);
  bad |= checksum;
  if (bad & kNotHex) {
    reason = "Invalid Character";
    return false;
  }
  if ((checksum & 0xFF) != (~sum & 0xFF)) {
    reason = "Checksum Error";
    return false;
  }
  record_.type = 2;
  record_.count = count;
  record_.address = address;
  record_.dataLength = dataLength;
  record_.checksum = checksum;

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
    if (!CloseSection(reason)) return false;
    if (gap > 0) crc_.AddRun(0xFF, static_cast<uint64_t>(gap) * 2);
    crcLength_ += 2 * gap;
    start_ = address;
  }

  body_.insert(body_.end(), data, data + dataLength);
  if (address != kCrcExcludedAddress) {
    const int32_t words = dataLength / 2;
    for (int32_t w = 0; w < words; ++w) {
      crc_.Add(data[2 * w + 1]);
      crc_.Add(data[2 * w]);
    }
    crcLength_ += 2 * words;
  }
  return true;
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
  uint8_t* header = body_.data() + dataBegin_ - kSectionHeader;
  PutLE(header, sections_, 2);
  PutLE(header + 2, start_, 4);
  PutLE(header + 6, static_cast<uint32_t>(n), 4);
  PutLE(header + 10, 0, 4);
  ++sections_;
  body_.resize(body_.size() + kSectionHeader);
  dataBegin_ = body_.size();
  return true;
}

bool SbinConverter::Finish(std::string& reason) {
  if (dataBegin_ == 0) return true;  // already finished
  if (SectionBytes() > 0 && !CloseSection(reason)) return false;
  body_.resize(dataBegin_ - kSectionHeader);  // drop the header kept for a next section
  dataBegin_ = 0;
  return true;
}

std::vector<uint8_t> SbinConverter::SbinFile() const {
  std::vector<uint8_t> file;
  file.reserve(2 + body_.size());
  file.push_back(static_cast<uint8_t>(sections_));
  file.push_back(static_cast<uint8_t>(sections_ >> 8));
  file.insert(file.end(), body_.begin(), body_.end());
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
