#include "transfer/SRecord.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of count hex digits; 0 when any of them is not one.
DWORD HexValue(std::string_view text) {
  DWORD value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return 0;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  return value;
}

}  // namespace

int GetSRecordAddressLength(int type) {
  switch (type) {
    case 0:
    case 1:
    case 5:
    case 9:
      return 2;
    case 2:
    case 8:
      return 3;
    case 3:
    case 7:
      return 4;
    default:
      return 0;
  }
}

bool ParseSRecord(std::string_view line, SRecord& record) {
  if (line.size() < 4 || line[0] != 'S') return false;
  record = SRecord();
  record.type = static_cast<int>(HexValue(line.substr(1, 1)));
  record.byteCount = static_cast<BYTE>(HexValue(line.substr(2, 2)));
  const int addressLength = GetSRecordAddressLength(record.type);
  if (addressLength == 0 || record.byteCount < addressLength + 1) return false;
  // Every character the count asks for must be there, and be a hex digit:
  // a stray character would otherwise read as 0 and could still fit the
  // checksum, and text mode sends the line to the device as it is.
  const size_t needed = 4 + 2 * static_cast<size_t>(record.byteCount);
  if (line.size() < needed) return false;
  for (size_t i = 1; i < needed; ++i) {
    if (HexDigit(line[i]) < 0) return false;
  }

  unsigned sum = record.byteCount;
  size_t at = 4;
  for (int i = 0; i < addressLength; ++i, at += 2) {
    const DWORD b = HexValue(line.substr(at, 2));
    record.address = (record.address << 8) | b;
    sum += b;
  }
  record.dataCount = static_cast<size_t>(record.byteCount - addressLength - 1);
  for (size_t i = 0; i < record.dataCount; ++i, at += 2) {
    record.data[i] = static_cast<BYTE>(HexValue(line.substr(at, 2)));
    sum += record.data[i];
  }
  record.checksum = static_cast<BYTE>(HexValue(line.substr(at, 2)));
  sum += record.checksum;
  return (sum & 0xFF) == 0xFF;
}
