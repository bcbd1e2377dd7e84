// S-record to sbin conversion and the CRC outputs that go with it.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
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

// Where a converter hands the body while it is built, so that a large image
// is never held whole: finished bytes go out in order, and a section's
// header, known only when the section ends, is written over its place later.
class SbinSink {
 public:
  virtual ~SbinSink() = default;
  // Bytes that follow the ones appended before.
  virtual void Append(const uint8_t* bytes, std::size_t n) = 0;
  // Bytes over ones appended before, `offset` counted from the body's start.
  virtual void Overwrite(uint64_t offset, const uint8_t* bytes, std::size_t n) = 0;
};

// Builds the sbin body from S-record lines. Sections are written straight
// into the body so that nothing is copied twice and no size limit applies
// beyond available memory. The body grows with what was read, never with
// what a file's size promises: a huge file (or a sparse one) costs memory
// only for the records it really holds. Growing may throw std::bad_alloc.
// With a sink, the body is handed on in blocks of about kSinkBlock bytes and
// only the part not yet handed on is kept, in memory taken once.
class SbinConverter {
 public:
  static constexpr std::size_t kSinkBlock = std::size_t{1} << 18;

  explicit SbinConverter(std::ostream& out, SbinSink* sink = nullptr);

  // Feeds one line (line end removed). Lines that are not usable S2 records
  // are skipped. An S2 line that fails its checks is rejected: the result is
  // false and `reason` says why.
  bool AddLine(std::string_view line, std::string& reason);
  // Closes the last section. False (with `reason`) when the section count
  // no longer fits the file's 16-bit field.
  bool Finish(std::string& reason);

  uint16_t SectionCount() const { return static_cast<uint16_t>(sections_); }
  // The body after the section count, less what went to the sink (valid
  // after Finish).
  std::span<const uint8_t> Body() const { return {body_.data(), used_}; }
  // The whole sbin file: section count, then the body (without a sink).
  std::vector<uint8_t> SbinFile() const;

  // The CRC and its length (valid after Finish).
  uint32_t Crc() const { return crc_.Value(); }
  // CRC length in bytes, kept as the file's signed 32-bit value.
  int32_t CrcLength() const { return static_cast<int32_t>(static_cast<uint32_t>(crcLength_)); }

 private:
  // Positions count from the body's start; body_ holds the bytes from base_
  // on, used_ of them, and always room for a record more.
  uint64_t End() const { return base_ + used_; }
  uint64_t SectionBytes() const { return End() - dataBegin_; }
  uint8_t* At(uint64_t position) { return body_.data() + (position - base_); }
  // Makes room for `n` more bytes and some to spare.
  void Reserve(std::size_t n);
  void Grow(std::size_t needed);
  bool CloseSection(std::string& reason);
  // Adds the body's bytes from crcFrom_ up to `upTo` to the CRC, word by word.
  void AddPendingToCrc(uint64_t upTo);
  // Hands the finished bytes on to the sink once there are enough of them.
  void Drain();

  std::ostream& out_;
  SbinSink* sink_;
  std::vector<uint8_t> body_;
  std::size_t used_ = 0;
  uint64_t base_ = 0;       // bytes handed to the sink
  uint64_t dataBegin_ = 0;  // the current section's data
  uint64_t crcFrom_ = 0;    // the first byte not yet in the CRC
  uint32_t start_ = 0;      // current section's start, in words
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
