// Section cutting, the CRC over the image, the CRC record and text, and the
// CRC hex copy.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>

#include "sabrel/converter.h"
#include "sabrel/textfile.h"
#include "sabrel_test_support.h"

namespace sabrel {
namespace {

using test::Bytes;
using test::S2;

// Runs a whole conversion in its constructor and keeps what came out of it, so a test only states
// its lines and checks the results.
struct Conversion {
  std::ostringstream messages;
  // Must stay below messages: members are built in the order of their declaration, and the
  // converter is given that stream.
  SbinConverter converter{messages};
  std::string reason;
  int rejectedLine = 0;  // 1-based; 0 when every line was taken

  // Stops at the first rejected line without calling Finish, so finished stays false and reason
  // holds that line's message. A false finished with rejectedLine 0 means that Finish itself
  // failed.
  explicit Conversion(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!converter.AddLine(lines[i], reason)) {
        rejectedLine = static_cast<int>(i + 1);
        return;
      }
    }
    finished = converter.Finish(reason);
  }
  std::string Sbin() const {
    auto file = converter.SbinFile();
    return std::string(file.begin(), file.end());
  }
  bool finished = false;
};

// The two-byte section count that stands at the front of an expected image.
std::string Count(uint16_t n) {
  std::string s;
  test::AppendLE(s, n, 2);
  return s;
}

// The S0 and S8 lines are passed over, which leaves only a section count of zero. The record's
// checksum comes from its fixed bytes: 08 + FF + D0 = 1D7, and 100 - D7 = 29.
TEST(SbinConverter, InputWithoutS2RecordsGivesAnEmptyImage) {
  Conversion c({"S00F000068656C6C6F202020202000003C", "S804000000FB"});
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.Sbin(), std::string(2, '\0'));
  EXPECT_EQ(c.converter.Crc(), 0u);
  EXPECT_EQ(c.converter.CrcLength(), 0);
  EXPECT_EQ(c.messages.str(), "");
  EXPECT_EQ(CrcHexRecord(c.converter.Crc(), c.converter.CrcLength()), ":08FFD000000000000000000029\n");
}

// Addresses count 16-bit words, so 16 bytes at 0x300000 end at 0x300008, where the second record
// joins on. The third starts 0x10 words after the end at 0x300010 and opens a new section.
TEST(SbinConverter, ContiguousRecordsJoinAndGapsStartSectionsFilledWithFF) {
  const auto d1 = Bytes(0x00, 16), d2 = Bytes(0x10, 16), d3 = Bytes(0x80, 16);
  Conversion c({S2(0x300000, d1), S2(0x300008, d2), S2(0x300020, d3)});
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.Sbin(), Count(2) + test::SbinSection(0, 0x300000, test::Concat({d1, d2})) +
                          test::SbinSection(1, 0x300020, d3));
  EXPECT_EQ(c.messages.str(), "\r\nAdding new section: 0 - Length= 32\r\nAdding new section: 1 - Length= 16");

  std::vector<uint8_t> stream;
  test::AppendWords(stream, d1);
  test::AppendWords(stream, d2);
  stream.insert(stream.end(), 32, 0xFF);  // gap of 16 words
  test::AppendWords(stream, d3);
  EXPECT_EQ(c.converter.Crc(), test::ReferenceCrc(stream));
  // 32 data bytes, 32 bytes of fill and 16 data bytes. The fill is in the CRC and its length but
  // not in the stored sections.
  EXPECT_EQ(c.converter.CrcLength(), 80);
}

TEST(SbinConverter, RecordAtExcludedAddressIsStoredButNotSummed) {
  // The section ends at 0x31FFC0; the hole is counted up to 0x31FFD0 only.
  const auto d1 = Bytes(0x20, 16), d2 = Bytes(0xA0, 4), d3 = Bytes(0x50, 2);
  // The second record's 4 bytes are 2 words, so it ends at 0x33FFF8 and the third continues its
  // section.
  Conversion c({S2(0x31FFB8, d1), S2(0x33FFF6, d2), S2(0x33FFF8, d3)});
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.Sbin(), Count(2) + test::SbinSection(0, 0x31FFB8, d1) +
                          test::SbinSection(1, 0x33FFF6, test::Concat({d2, d3})));
  std::vector<uint8_t> stream;
  test::AppendWords(stream, d1);
  // 0x31FFD0 - 0x31FFC0 is 16 words, or 32 bytes, although the next record really lies far beyond
  // that.
  stream.insert(stream.end(), 32, 0xFF);
  test::AppendWords(stream, d3);  // the record after it counts again
  EXPECT_EQ(c.converter.Crc(), test::ReferenceCrc(stream));
  EXPECT_EQ(c.converter.CrcLength(), 16 + 32 + 2);
}

TEST(SbinConverter, OddDataLengths) {
  // 5 bytes at 0x100 end at word 0x102 (5 / 2); the odd byte is stored but
  // not summed. A record at 0x106 leaves a hole of 2 words after 0x104.
  const auto d1 = Bytes(1, 5), d2 = Bytes(0x11, 4), d3 = Bytes(0x21, 3);
  Conversion c({S2(0x100, d1), S2(0x102, d2), S2(0x106, d3)});
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.Sbin(), Count(2) + test::SbinSection(0, 0x100, test::Concat({d1, d2})) +
                          test::SbinSection(1, 0x106, d3));
  std::vector<uint8_t> stream;
  test::AppendWords(stream, d1);
  test::AppendWords(stream, d2);
  stream.insert(stream.end(), 4, 0xFF);
  test::AppendWords(stream, d3);
  EXPECT_EQ(c.converter.Crc(), test::ReferenceCrc(stream));
  // Whole words only: 4 of the first 5 bytes, 4 of the second record, 4 of fill and 2 of the last
  // 3 bytes.
  EXPECT_EQ(c.converter.CrcLength(), 4 + 4 + 4 + 2);
}

TEST(SbinConverter, BackwardJumpShrinksTheCrcLength) {
  Conversion c({S2(0x2000, Bytes(1, 4)), S2(0x1000, Bytes(5, 4))});
  ASSERT_TRUE(c.finished);
  std::vector<uint8_t> stream;
  test::AppendWords(stream, Bytes(1, 4));
  test::AppendWords(stream, Bytes(5, 4));
  EXPECT_EQ(c.converter.Crc(), test::ReferenceCrc(stream));
  // The first record ends at 0x2002, so the jump counts as -0x1002 words. No fill goes into the
  // CRC for it, but the length still drops by twice that, to -0x1FFC bytes.
  const int32_t length = 4 + 2 * (0x1000 - 0x2002) + 4;
  EXPECT_EQ(c.converter.CrcLength(), length);
  // -0xFFE words, halves swapped.
  EXPECT_EQ(CrcHexRecord(0, length).substr(9, 8), "F002FFFF");
}

// Some of these lines would pass a checksum test alone. In S205FA0000 the missing digits read as
// 0, and 05 + FA = FF has the complement 00, just what the absent checksum reads as. Length and
// characters therefore need checks of their own.
TEST(SbinConverter, DamagedS2LinesAreRejectedWithTheirReason) {
  std::string badChecksum = S2(0x300010, Bytes(0, 8));
  badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
  std::string badCharacter = S2(0x300010, {0x12, 0x00, 0x34});
  badCharacter.replace(12, 2, "G1");  // still sums like 00
  std::string blank = S2(0x300010, {0x12, 0x34});
  // This changes the sum as well, so the row also shows that the bad character is reported ahead
  // of the checksum.
  blank[10] = ' ';
  struct Case {
    std::string line;
    const char* reason;
  } cases[] = {
      {badChecksum, "Checksum Error"},
      {"S203000000FC", "Byte Count Too Small"},
      {"S205FA0000", "Line Shorter Than Its Byte Count"},
      {S2(0x300010, Bytes(0, 8)).substr(0, 20), "Line Shorter Than Its Byte Count"},
      {badCharacter, "Invalid Character"},
      {blank, "Invalid Character"},
  };
  for (const Case& c : cases) {
    Conversion conv({S2(0x300000, Bytes(0, 32)), c.line, S2(0x300020, Bytes(0, 2))});
    EXPECT_EQ(conv.rejectedLine, 2) << c.line;
    EXPECT_EQ(conv.reason, c.reason) << c.line;
  }
}

// Only S2 lines can be rejected for damage: an S1 line with a wrong checksum is passed over, as
// are lines too short to hold a count and lines starting with a small s.
TEST(SbinConverter, LinesThatAreNotUsableS2RecordsAreSkipped) {
  std::string badS1 = test::SLine(1, 2, 0x10, {1, 2});
  badS1.back() = badS1.back() == '0' ? '1' : '0';
  const auto data = Bytes(0x30, 8);
  // A line that is not an S-record must not pass for the previous S2 record.
  Conversion c({"", "S2", "S21", S2(0x1000, data), "XYZW", "hello world", ":020000040033C7",
                "s2" + S2(0x2000, data).substr(2), badS1, "S4050000000000", "S9030000FC"});
  EXPECT_EQ(c.rejectedLine, 0);
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.Sbin(), Count(1) + test::SbinSection(0, 0x1000, data));
}

TEST(SbinConverter, SectionsLargerThanOneMebibyteConvert) {
  std::vector<std::string> lines;
  std::vector<uint8_t> all;
  const auto chunk = Bytes(0x10, 32);
  for (uint32_t i = 0; i < 32768 + 1; ++i) {  // a little over 1 MiB
    // 32 bytes are 16 words, so this step leaves no gap and all records stay in one section.
    lines.push_back(S2(0x10000 + 16 * i, chunk));
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  Conversion c(lines);
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.Sbin(), Count(1) + test::SbinSection(0, 0x10000, all));
  EXPECT_EQ(c.converter.CrcLength(), static_cast<int32_t>(all.size()));
}

// The record words go into the CRC in blocks rather than record by record;
// a block must end where a record adds nothing (the excluded address, an odd
// last byte) or a hole starts, whether these fall inside a block or at its
// edge. A long file of such records, hex in either case, is held against a
// plain model of the conversion that takes the records one by one.
TEST(SbinConverter, CrcOverManyRecordsMatchesTheRecordByRecordModel) {
  // A fixed seed with a plain remainder gives the same records on each run and with any standard
  // library, so a failure can be repeated.
  std::mt19937 random(7);
  auto next = [&random](uint32_t below) { return static_cast<uint32_t>(random() % below); };

  struct Section {
    uint32_t start = 0;
    std::vector<uint8_t> data;
  };
  std::vector<Section> closed;
  Section current;
  std::vector<uint8_t> stream;  // the CRC's bytes
  int64_t crcLength = 0;
  std::vector<std::string> lines;
  // Adds one record both to the input lines and to the model: it closes the section if the address
  // does not continue it, then stores the data and extends the expected CRC stream.
  auto add = [&](uint32_t at, const std::vector<uint8_t>& data) {
    std::string line = S2(at, data);
    // The loop starts at 1 because a line with a small s would be skipped as no S-record.
    if (lines.size() % 3 == 0)
      for (std::size_t i = 1; i < line.size(); ++i)
        line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    lines.push_back(line);
    // Taken from the bytes of the whole section, so two odd records add a word. With 5 bytes at
    // 0x100 and 5 at 0x102 the end is 0x105, and a record at 0x104 counts as a jump back by one
    // word.
    const uint32_t end = current.start + static_cast<uint32_t>(current.data.size() / 2);
    if (at != end) {
      // An empty section is just moved to the new address, with no gap counted. This covers the
      // first record and records without data.
      if (!current.data.empty()) {
        // Signed and 64 bits wide, since a backward jump makes it negative: that adds no fill but
        // still lowers crcLength.
        const int64_t gap = int64_t{at == kCrcExcludedAddress ? kCrcExcludedGapEnd : at} - end;
        if (gap > 0) stream.insert(stream.end(), static_cast<std::size_t>(2 * gap), 0xFF);
        crcLength += 2 * gap;
        closed.push_back(current);
        current.data.clear();
      }
      current.start = at;
    }
    current.data.insert(current.data.end(), data.begin(), data.end());
    if (at != kCrcExcludedAddress) {
      test::AppendWords(stream, data);
      crcLength += static_cast<int64_t>(data.size() / 2 * 2);
    }
  };
  auto randomData = [&](std::size_t n) {
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data) b = static_cast<uint8_t>(next(256));
    return data;
  };

  // Near the excluded address, so that the holes in front of it stay small.
  uint32_t address = 0x31F800;
  for (int r = 0; r < 12000; ++r) {
    // Happens at r = 0, 4000 and 8000, each time adding 3000 joined records, or 96000 bytes.
    if (r % 4000 == 0) {  // a long section: the CRC takes several blocks of it
      for (int k = 0; k < 3000; ++k, address += 16) add(address, randomData(32));
      continue;
    }
    const uint32_t kind = next(100);
    if (kind < 2) {  // the excluded record, after a hole or where it continues a section
      // 12 bytes are 6 words, so this record ends exactly at the excluded address and the next one
      // continues its section.
      if (kind == 0) add(kCrcExcludedAddress - 6, randomData(12));
      add(kCrcExcludedAddress, randomData(2 * next(20)));
      address = kCrcExcludedAddress + static_cast<uint32_t>(2 * next(20));
      continue;
    }
    if (kind < 6) address += 1 + next(40);                                 // a hole
    // The upper limit brings the address back near the start, so the records keep crossing the
    // excluded address.
    if (kind == 6 || address > 0x340400) address = 0x31F800 + next(0x400);  // a jump, often backwards
    const std::vector<uint8_t> data = randomData(kind < 12 ? 1 + 2 * next(20) : 2 * next(40));  // some odd
    add(address, data);
    address += static_cast<uint32_t>(data.size() / 2);
  }
  // The last section has no following record to close it.
  if (!current.data.empty()) closed.push_back(current);

  Conversion c(lines);
  ASSERT_EQ(c.rejectedLine, 0) << c.reason;
  ASSERT_TRUE(c.finished);
  EXPECT_EQ(c.converter.Crc(), test::ReferenceCrc(stream));
  EXPECT_EQ(c.converter.CrcLength(), static_cast<int32_t>(crcLength));
  std::string sbin = Count(static_cast<uint16_t>(closed.size()));
  for (std::size_t i = 0; i < closed.size(); ++i)
    sbin += test::SbinSection(static_cast<uint16_t>(i), closed[i].start, closed[i].data);
  // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not two large binary
  // strings.
  EXPECT_TRUE(c.Sbin() == sbin) << "sbin of " << c.Sbin().size() << " bytes, expected " << sbin.size();
}

TEST(SbinConverter, SectionCountMustFitSixteenBits) {
  // Records of one word with a one-word hole between them: one section each.
  std::vector<std::string> lines;
  for (uint32_t k = 0; k < 0x10001; ++k) lines.push_back(S2(2 * k, {1, 2}));

  Conversion most({lines.begin(), lines.begin() + 0xFFFF});
  ASSERT_TRUE(most.finished);
  EXPECT_EQ(most.converter.SectionCount(), 0xFFFF);

  // The last section is still open after the final line, so all lines are taken and only Finish
  // can report the excess. With one more line, below, that line starts another section and is
  // itself rejected.
  Conversion oneMore({lines.begin(), lines.begin() + 0x10000});
  EXPECT_EQ(oneMore.rejectedLine, 0);
  EXPECT_FALSE(oneMore.finished);
  EXPECT_EQ(oneMore.reason, "Too Many Sections");

  Conversion twoMore(lines);
  EXPECT_EQ(twoMore.rejectedLine, 0x10001);
  EXPECT_EQ(twoMore.reason, "Too Many Sections");
}

TEST(CrcHexRecord, FormatSwapsHalvesAndSumsTheRecord) {
  // The byte length is written in words, 0x0001FFD0, with its 16-bit halves swapped to FFD00001;
  // the CRC 12345678 likewise becomes 56781234.
  EXPECT_EQ(CrcHexRecord(0x12345678, 2 * 0x0001FFD0), ":08FFD000FFD000015678123445\n");
  EXPECT_EQ(CrcHexRecord(0, 0), ":08FFD000000000000000000029\n");
  EXPECT_EQ(CrcHexRecord(0xFFFFFFFF, 2), ":08FFD00000010000FFFFFFFF2C\n");
  EXPECT_EQ(CrcText(0x12345678, 2 * 0x0001FFD0),
            "CRC Length 0x1FFD0;  CRC= 0x12345678   :08FFD000FFD000015678123445\n");
}

TEST(CrcHexRecord, ChecksumMakesTheRecordSumToZero) {
  for (uint32_t crc : {0u, 1u, 0x89A1897Fu, 0xFFFFFFFFu, 0x00FF00FFu}) {
    for (int32_t length : {0, 2, 0x3FFA0, -4, 0x7FFFFFFE}) {
      const std::string r = CrcHexRecord(crc, length);
      // A colon, 13 bytes as two digits each and a line feed. The bytes are one count, two
      // address, one type, eight data and one checksum.
      ASSERT_EQ(r.size(), 1 + 2 * 13 + 1u);
      unsigned sum = 0;
      for (std::size_t i = 1; i + 1 < r.size(); i += 2) sum += std::stoul(r.substr(i, 2), nullptr, 16);
      EXPECT_EQ(sum & 0xFF, 0u) << r;
    }
  }
}

// The match is case-sensitive and is not tied to the end of the name, so a folder name changes
// too. The inserted text contains .hex itself and must not be replaced again.
TEST(CrcHexName, ReplacesEveryDotHex) {
  const std::pair<const char*, const char*> cases[] = {
      {"fw.hex", "fw_crc32.hex"},
      {"APP.HEX", "APP.HEX"},
      {"a.hex.hex", "a_crc32.hex_crc32.hex"},
      {"dir.hex/x.hex", "dir_crc32.hex/x_crc32.hex"},
      {"x.hexa", "x_crc32.hexa"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CrcHexName(in), out) << in;
}

// The whole line has to match: a trailing blank, a missing digit or another address makes it an
// ordinary line.
TEST(IsMarkerLine, ComparesWithoutCase) {
  EXPECT_TRUE(IsMarkerLine(":020000040033C7"));
  EXPECT_TRUE(IsMarkerLine(":020000040033c7"));
  EXPECT_FALSE(IsMarkerLine(":020000040033C7 "));
  EXPECT_FALSE(IsMarkerLine(":020000040033C"));
  EXPECT_FALSE(IsMarkerLine(":020000040034C6"));
  EXPECT_FALSE(IsMarkerLine(""));
}

TEST(WriteCrcHexCopy, PutsTheRecordInFrontOfEveryMarkerWithCrLf) {
  test::TempDir dir;
  // The input mixes LF and CR LF and ends without a line end. The reader strips these ends and the
  // writer turns each line feed into CR LF, so the copy is uniform.
  test::WriteFile(dir / "in.hex", ":020000040000FA\r\n:020000040033C7\n:0100000011EE\r\n:020000040033c7\r\n:00000001FF");
  TextReader in;
  TextWriter out;
  ASSERT_TRUE(in.Open(dir / "in.hex"));
  ASSERT_TRUE(out.Create(dir / "out.hex"));
  const std::string record = CrcHexRecord(0x12345678, 2 * 0x0001FFD0);
  EXPECT_TRUE(WriteCrcHexCopy(in, out, record));
  // Needed before the file is read back: until then the text is buffered or in a temporary file
  // beside the target.
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(test::ReadFile(dir / "out.hex"),
            ":020000040000FA\r\n"
            ":08FFD000FFD000015678123445\r\n:020000040033C7\r\n"
            ":0100000011EE\r\n"
            ":08FFD000FFD000015678123445\r\n:020000040033c7\r\n"
            ":00000001FF\r\n");
}

}  // namespace
}  // namespace sabrel
