/*
 * Decodes one line of Motorola S-record text into its type, count, address, data bytes and
 * checksum. DecodeSRecordDetailed walks the line from left to right by character position:
 * AddressLength turns the type into an address width, and ParseHexField reads each hex field
 * through a lookup table. A field that is cut short or holds a non-hex character reads as 0 and
 * does not stop the decode, so Ok alone does not prove that the line was complete.
 */
#include "sabrel/srecord.h"

#include <array>

namespace sabrel {
namespace {

constexpr std::array<int8_t, 256> MakeHexTable() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c >= '0' && c <= '9'   ? static_cast<int8_t>(c - '0')
           : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
           : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                                  : int8_t{-1};
  }
  return t;
}
constexpr std::array<int8_t, 256> kHexDigit = MakeHexTable();

// The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
int HexDigit(char c) { return kHexDigit[static_cast<unsigned char>(c)]; }

// The characters of `line` from `pos` on; empty when `pos` lies past the end.
std::string_view From(std::string_view line, std::size_t pos) {
  return pos < line.size() ? line.substr(pos) : std::string_view();
}

}  // namespace

int AddressLength(uint32_t type) {
  switch (type) {
    case 0: case 1: case 5: case 9: return 2;
    case 2: case 8: return 3;
    case 3: case 7: return 4;
    default: return -1;
  }
}

// The first digit is the highest, so "1F" gives 31. A result of 0 may be a real zero or a failed
// read.
uint32_t ParseHexField(std::string_view text, std::size_t length) {
  if (text.size() < length) return 0;
  uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return 0;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

SRecordResult DecodeSRecordDetailed(SRecord& record, std::string_view line, uint32_t& type) {
  if (line.empty() || line[0] != 'S') return SRecordResult::NotSRecord;

  record.type = ParseHexField(From(line, 1), 1);
  // Set before the checks below, so the caller learns the type of a rejected record too.
  type = record.type;
  record.count = ParseHexField(From(line, 2), 2);

  const int addressLength = AddressLength(record.type);
  if (addressLength < 0) return SRecordResult::UnsupportedType;
  const uint32_t alen = static_cast<uint32_t>(addressLength);
  // The count covers address, data and checksum bytes, so an S2 record needs at least 3 + 1 = 4.
  if (record.count < alen + 1) return SRecordResult::CountTooSmall;

  record.address = ParseHexField(From(line, 4), 2 * alen);
  uint32_t sum = record.count & 0xFF;
  for (uint32_t i = 0; i < alen; ++i) sum += ParseHexField(From(line, 4 + 2 * i), 2);

  // count <= 255, so the data always fits the 256-byte array.
  record.dataLength = static_cast<int32_t>(record.count - alen - 1);
  // Four characters come before the address: S, the type digit and two count digits. S2 data
  // therefore starts at 10.
  std::size_t pos = 4 + 2 * alen;
  for (int32_t i = 0; i < record.dataLength; ++i, pos += 2) {
    uint8_t b = static_cast<uint8_t>(ParseHexField(From(line, pos), 2));
    record.data[i] = b;
    sum += b;
  }
  record.checksum = ParseHexField(From(line, pos), 2);

  // The checksum is the ones' complement of the sum's low byte: S9030000FC sums to 03, and its
  // complement is FC.
  return (record.checksum & 0xFF) == (~sum & 0xFF) ? SRecordResult::Ok : SRecordResult::BadChecksum;
}

bool DecodeSRecord(SRecord& record, std::string_view line, uint32_t& type) {
  return DecodeSRecordDetailed(record, line, type) == SRecordResult::Ok;
}

}  // namespace sabrel
