// S-record to sbin conversion and the CRC outputs that go with it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sabrel/crc32.h"
#include "sabrel/srecord.h"

namespace sabrel {

class TextReader;
class TextWriter;

// The word address whose record is stored but left out of the CRC, and the
// address up to which the hole in front of it is counted.
constexpr uint32_t kCrcExcludedAddress = 0x33FFF6;
constexpr uint32_t kCrcExcludedGapEnd = 0x31FFD0;

// Builds the sbin body from S-record lines. Sections are written straight
// into the body so that nothing is copied twice and no size limit applies
// beyond available memory. The body grows with what was read, never with
// what a file's size promises: a huge file (or a sparse one) costs memory
// only for the records it really holds. Growing may throw std::bad_alloc.
class SbinConverter {
 public:
  explicit SbinConverter(std::ostream& out);

  // Feeds one line (line end removed). Lines that are not usable S2 records
  // are skipped. An S2 line that fails its checks is rejected: the result is
  // false and `reason` says why.
  bool AddLine(std::string_view line, std::string& reason);
  // Closes the last section. False (with `reason`) when the section count
  // no longer fits the file's 16-bit field.
  bool Finish(std::string& reason);

  uint16_t SectionCount() const { return static_cast<uint16_t>(sections_); }
  // The body after the section count (valid after Finish).
  const std::vector<uint8_t>& Body() const { return body_; }
  // The whole sbin file: section count, then the body.
  std::vector<uint8_t> SbinFile() const;

  uint32_t Crc() const { return crc_.Value(); }
  // CRC length in bytes, kept as the file's signed 32-bit value.
  int32_t CrcLength() const { return static_cast<int32_t>(static_cast<uint32_t>(crcLength_)); }

 private:
  uint64_t SectionBytes() const { return body_.size() - dataBegin_; }
  bool CloseSection(std::string& reason);

  std::ostream& out_;
  SRecord record_;
  std::vector<uint8_t> body_;
  std::size_t dataBegin_ = 0;  // offset of the current section's data
  uint32_t start_ = 0;         // current section's start, in words
  uint32_t sections_ = 0;
  Crc32 crc_;
  int64_t crcLength_ = 0;
};

// The CRC as one Intel-hex data record at 0xFFD0, ending in "\n".
std::string CrcHexRecord(uint32_t crc, int32_t crcLengthBytes);
// The text of "c:\crc.txt".
std::string CrcText(uint32_t crc, int32_t crcLengthBytes);

// The line ":020000040033C7", compared without regard to case.
bool IsMarkerLine(std::string_view line);

// The hex file name with every ".hex" replaced by "_crc32.hex".
std::string CrcHexName(std::string_view hexName);

// Copies `hex` to `out` line by line, the CRC record in front of every marker
// line. False when `hex` could not be read to its end.
bool WriteCrcHexCopy(TextReader& hex, TextWriter& out, std::string_view record);

}  // namespace sabrel
