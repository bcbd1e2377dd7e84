// One line of a Motorola S-record file, decoded in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sabrel {

// The decoded line. One instance is reused for every line of a file, so
// fields that a call does not reach keep the values of the previous line.
struct SRecord {
  uint32_t type = 0;
  uint32_t count = 0;
  uint32_t address = 0;
  uint8_t data[256] = {};
  uint32_t checksum = 0;
  int32_t dataLength = 0;
};

// Why a line was or was not accepted.
enum class SRecordResult {
  Ok,
  NotSRecord,       // first character is not "S"; nothing stored
  UnsupportedType,  // type not in the address-length table
  CountTooSmall,    // count < address length + 1
  BadChecksum,
};

// Number of address bytes of a record type, or -1 when the type is unsupported.
int AddressLength(uint32_t type);

// Reads `length` characters of `text` as one hexadecimal number. Any
// character that is not a hex digit - and any character missing because
// `text` is shorter than `length` - makes the whole result 0.
uint32_t ParseHexField(std::string_view text, std::size_t length);

// Decodes `line` into `record` and reports the verdict in detail. The type is
// stored through `type` as soon as the line is known to start with "S".
// Never reads outside `line`.
SRecordResult DecodeSRecordDetailed(SRecord& record, std::string_view line, uint32_t& type);

// TRUE when the line was decoded and its checksum agrees.
bool DecodeSRecord(SRecord& record, std::string_view line, uint32_t& type);

}  // namespace sabrel
