// Decoder of one S-record line, and the CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sabrel/crc32.h"
#include "sabrel/srecord.h"
#include "sabrel_test_support.h"

namespace sabrel {
namespace {

using test::S2;
using test::SLine;

// Holds a line in a heap block of exactly its length, with no terminator,
// so AddressSanitizer reports any read past its end.
class ExactLine {
 public:
  explicit ExactLine(const std::string& text) : size_(text.size()), buf_(new char[text.size() ? text.size() : 1]) {
    std::memcpy(buf_.get(), text.data(), text.size());
  }
  std::string_view view() const { return {buf_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> buf_;
};

TEST(ParseHexField, Table) {
  struct Case {
    const char* text;
    std::size_t length;
    uint32_t value;
  } cases[] = {
      {"1A", 2, 0x1A},         {"ff", 2, 0xFF},       {"aB", 2, 0xAB},         {"300000", 6, 0x300000},
      {"DEADBEEF", 8, 0xDEADBEEF}, {"ABC", 2, 0xAB},  {"12", 0, 0},            {"", 0, 0},
      {"G1", 2, 0},            {"1G", 2, 0},          {"30G000", 6, 0},        {" 1", 2, 0},
      {"1", 2, 0},  // a missing character counts as a non-hex one
  };
  for (const Case& c : cases) {
    ExactLine text(c.text);
    EXPECT_EQ(ParseHexField(text.view(), c.length), c.value) << c.text << " / " << c.length;
  }
}

TEST(DecodeSRecord, DecodesEveryTypeOfTheTable) {
  struct Case {
    std::string line;
    uint32_t type, count, address;
    int32_t dataLength;
  } cases[] = {
      {"S00F000068656C6C6F202020202000003C", 0, 15, 0, 12},
      {SLine(1, 2, 0x1234, {1, 2, 3}), 1, 6, 0x1234, 3},
      {S2(0x300000, test::Bytes(0, 16)), 2, 20, 0x300000, 16},
      {SLine(3, 4, 0x12345678, {0xAA}), 3, 6, 0x12345678, 1},
      {"S5030004F8", 5, 3, 4, 0},
      {"S70500000000FA", 7, 5, 0, 0},
      {"S804000000FB", 8, 4, 0, 0},
      {"S9030000FC", 9, 3, 0, 0},
      {"S9030010ec", 9, 3, 0x10, 0},          // lower-case checksum
      {"S90300FC00", 9, 3, 0xFC, 0},          // byte sum 0xFF: checksum 00
  };
  for (const Case& c : cases) {
    SRecord record;
    uint32_t type = 99;
    ExactLine line(c.line);
    EXPECT_TRUE(DecodeSRecord(record, line.view(), type)) << c.line;
    EXPECT_EQ(type, c.type) << c.line;
    EXPECT_EQ(record.type, c.type) << c.line;
    EXPECT_EQ(record.count, c.count) << c.line;
    EXPECT_EQ(record.address, c.address) << c.line;
    EXPECT_EQ(record.dataLength, c.dataLength) << c.line;
  }

  SRecord header;
  uint32_t type = 0;
  ASSERT_TRUE(DecodeSRecord(header, "S00F000068656C6C6F202020202000003C", type));
  EXPECT_EQ(0, std::memcmp(header.data, "hello     \0\0", 12));
  EXPECT_EQ(header.checksum, 0x3Cu);
}

TEST(DecodeSRecord, RejectsAndReportsWhy) {
  const std::string good = S2(0x300000, test::Bytes(0x40, 4));
  std::string badChecksum = good;
  badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
  struct Case {
    std::string line;
    SRecordResult result;
    uint32_t storedType;  // 77 = type left untouched
  } cases[] = {
      {"s" + good.substr(1), SRecordResult::NotSRecord, 77},
      {":10000000000102030405060708090A0B0C0D0E0F78", SRecordResult::NotSRecord, 77},
      {"", SRecordResult::NotSRecord, 77},
      {"S4050000000000", SRecordResult::UnsupportedType, 4},
      {"S6050000000000", SRecordResult::UnsupportedType, 6},
      {"SA050000000000", SRecordResult::UnsupportedType, 10},
      {"S203000000FC", SRecordResult::CountTooSmall, 2},
      {"S102000000", SRecordResult::CountTooSmall, 1},
      {badChecksum, SRecordResult::BadChecksum, 2},
  };
  for (const Case& c : cases) {
    // The record holds a previous line; rejected lines must not disturb
    // what they never reached.
    SRecord record;
    uint32_t type = 0;
    ASSERT_TRUE(DecodeSRecord(record, good, type));
    type = 77;
    ExactLine line(c.line);
    EXPECT_EQ(DecodeSRecordDetailed(record, line.view(), type), c.result) << c.line;
    EXPECT_EQ(type, c.storedType) << c.line;
    if (c.result == SRecordResult::NotSRecord) {
      EXPECT_EQ(record.type, 2u) << c.line;
    }
    if (c.result != SRecordResult::BadChecksum) {
      EXPECT_EQ(record.address, 0x300000u) << c.line;
      EXPECT_EQ(record.dataLength, 4) << c.line;
      EXPECT_EQ(record.data[0], 0x40) << c.line;
    }
  }
}

TEST(DecodeSRecord, NonHexCharactersCountAsZero) {
  // A G1 data pair becomes 0 and adds 0 to the sum, so with the checksum of
  // a 0 byte the line still agrees.
  std::string line = S2(0x001000, {0x12, 0x00, 0x34});
  line.replace(12, 2, "G1");
  SRecord record;
  uint32_t type = 0;
  EXPECT_TRUE(DecodeSRecord(record, line, type));
  EXPECT_EQ(record.data[0], 0x12);
  EXPECT_EQ(record.data[1], 0x00);
  EXPECT_EQ(record.data[2], 0x34);

  std::string address = S2(0x301000, {0x12});
  address.replace(6, 2, "G0");
  DecodeSRecord(record, address, type);
  EXPECT_EQ(record.address, 0u);
}

TEST(DecodeSRecord, NeverReadsPastAShortLine) {
  const std::string full = S2(0x300000, test::Bytes(0, 16));
  const char* lines[] = {"S", "S2", "S21", "S214", "S2143000", "S214300000", "S3", "S9030"};
  SRecord record;
  uint32_t type = 0;
  for (const char* text : lines) {
    ExactLine line(text);
    EXPECT_FALSE(DecodeSRecord(record, line.view(), type)) << text;
  }
  for (std::size_t n = 1; n < full.size(); ++n) {
    ExactLine line(full.substr(0, n));
    EXPECT_FALSE(DecodeSRecord(record, line.view(), type)) << n;
  }
  // Missing characters read as invalid ones: when the count and address
  // alone sum to 0xFF, a line cut before its data still "agrees".
  ExactLine cut("S205FA0000");
  EXPECT_TRUE(DecodeSRecord(record, cut.view(), type));
  EXPECT_EQ(record.data[0], 0);
}

TEST(Crc32, CheckValueAndTable) {
  EXPECT_EQ(Crc32Of("123456789"), 0x89A1897Fu);
  EXPECT_EQ(Crc32Of(""), 0u);
  EXPECT_EQ(Crc32::Table()[0], 0u);
  EXPECT_EQ(Crc32::Table()[1], 0x04C11DB7u);
}

TEST(Crc32, MatchesBitwiseReference) {
  std::vector<uint8_t> bytes;
  uint32_t seed = 12345;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16));
  Crc32 crc;
  crc.Add(bytes.data(), 500);
  for (std::size_t i = 500; i < bytes.size(); ++i) crc.Add(bytes[i]);
  EXPECT_EQ(crc.Value(), test::ReferenceCrc(bytes));

  Crc32 run;
  run.Add(0x5A);
  run.AddRun(0xFF, 77);
  std::vector<uint8_t> expected(78, 0xFF);
  expected[0] = 0x5A;
  EXPECT_EQ(run.Value(), test::ReferenceCrc(expected));
}

// A run is added by combining registers, not byte by byte; the result must be
// the byte-by-byte one for every length, including gaps of many megabytes
// (a record at word 0 followed by one at word 0xFFFFFF leaves a 32 MiB hole).
TEST(Crc32, RunsCombineToTheByteByByteValue) {
  const uint64_t lengths[] = {0, 1, 63, 64, 65, 255, 4096, 100003, (1u << 20) + 7, 2ull * 0xFFFFFE};
  const uint8_t fills[] = {0xFF, 0x00, 0x5A};
  for (uint8_t fill : fills) {
    for (uint64_t n : lengths) {
      Crc32 combined, stepped;
      combined.Add(0xC3);  // a register that is not zero before the run
      stepped.Add(0xC3);
      combined.AddRun(fill, n);
      for (uint64_t i = 0; i < n; ++i) stepped.Add(fill);
      combined.Add(0x11);  // and the run leaves a register that later bytes continue
      stepped.Add(0x11);
      EXPECT_EQ(combined.Value(), stepped.Value()) << "fill " << int(fill) << " length " << n;
    }
  }
}

// Blocks of bytes go in by the fastest method the processor has (by
// carry-less multiply sixteen or sixty-four bytes a step, by the tables
// eight) and the rest byte by byte; every method must give the bitwise
// register for every length around those steps, any start in memory, any
// register it continues, and with the bytes of each word swapped as the
// converter feeds them.
TEST(Crc32, EveryMethodMatchesTheBitwiseReference) {
  std::vector<uint8_t> bytes(4200);
  uint32_t seed = 99;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  const std::size_t lengths[] = {0, 2, 6, 8, 14, 16, 18, 30, 32, 34, 46, 48, 50, 64, 126, 128, 144, 190, 4096, 4098};
  std::vector<CrcMethod> methods = {CrcMethod::Table};
  if (CrcMethodAvailable(CrcMethod::CarrylessMultiply)) methods.push_back(CrcMethod::CarrylessMultiply);
  for (CrcMethod method : methods) {
    for (bool swap : {false, true}) {
      for (std::size_t length : lengths) {
        for (std::size_t offset : {0, 1, 7}) {
          for (std::size_t prefix : {0, 5}) {  // bytes already in the register
            const std::size_t n = swap ? length : length + offset % 2;
            std::vector<uint8_t> stream(bytes.begin() + 3000, bytes.begin() + 3000 + static_cast<long>(prefix));
            for (std::size_t i = 0; i < n; ++i) stream.push_back(bytes[offset + (swap ? i ^ 1 : i)]);
            const uint32_t start = test::ReferenceCrc({stream.begin(), stream.begin() + static_cast<long>(prefix)});
            EXPECT_EQ(CrcUpdate(method, start, bytes.data() + offset, n, swap), test::ReferenceCrc(stream))
                << "method " << static_cast<int>(method) << " swap " << swap << " length " << n << " offset "
                << offset << " prefix " << prefix;
          }
        }
      }
    }
  }
  // The run picks the multiply wherever the processor has it.
  EXPECT_TRUE(CrcMethodAvailable(FastestCrcMethod()));
  if (CrcMethodAvailable(CrcMethod::CarrylessMultiply)) {
    EXPECT_EQ(FastestCrcMethod(), CrcMethod::CarrylessMultiply);
  }

  Crc32 swapped;
  swapped.AddSwappedPairs(bytes.data(), 4096);
  std::vector<uint8_t> words;
  test::AppendWords(words, {bytes.begin(), bytes.begin() + 4096});
  EXPECT_EQ(swapped.Value(), test::ReferenceCrc(words));
}

}  // namespace
}  // namespace sabrel
