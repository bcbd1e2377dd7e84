// One Motorola S-record as the firmware flash reads it, line by line.
//
//   S t cc aa..aa dd..dd kk
//   t   record type (a digit); the address has 2 (S0, S1, S5, S9), 3 (S2,
//       S8) or 4 (S3, S7) bytes, and any other type is refused
//   cc  byte count: address, data and checksum bytes
//   kk  checksum: count, address, data and checksum add up to 0xFF
// Hex digits take either case; any other character among those the count
// covers makes the line invalid. Characters after the checksum are ignored.
#pragma once

#include <win/types.h>

#include <string_view>

struct SRecord {
  static constexpr size_t kMaxData = 252;

  int type = 0;
  BYTE byteCount = 0;
  DWORD address = 0;
  size_t dataCount = 0;
  BYTE data[kMaxData] = {};
  BYTE checksum = 0;
};

// Address bytes of a record type, 0 for a type without one (invalid).
int GetSRecordAddressLength(int type);

// Reads one line (without its line end). false when the line is no valid
// record: too short, not starting with "S", an unknown type, a count too
// small for the address, fewer characters than the count needs, a character
// that is not a hex digit, or a bad checksum.
bool ParseSRecord(std::string_view line, SRecord& record);
