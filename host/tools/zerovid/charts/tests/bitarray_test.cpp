// The bit array: growth, the bit operations at every offset, removal that
// must not bring old bits back, and its archive form (bit 0 is the most
// significant bit of the first byte).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_support.h"
#include "charts/BitArray.h"

namespace {

using charts_test::Bytes;

// The bits as a string of 0 and 1.
std::string Bits(const CBitArray& a) {
  std::string s;
  for (int i = 0; i < a.GetSize(); ++i) s += a.GetAt(i) ? '1' : '0';
  return s;
}

void Fill(CBitArray& a, const std::string& bits) {
  a.RemoveAll();
  for (char c : bits) a.Add(c == '1');
}

// The archive the array must write, built from the bit order: bit i in byte
// i / 8 under 0x80 >> (i % 8).
Bytes Expected(const std::string& bits, int growBy) {
  Bytes b;
  charts_test::PutI32(b, static_cast<int32_t>(bits.size()));
  charts_test::PutI32(b, growBy);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (i % 8 == 0) b.push_back(0);
    if (bits[i] == '1') b.back() |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return b;
}

TEST(BitArray, OperationsTable) {
  struct Case {
    const char* what;
    const char* start;
    void (*op)(CBitArray&);
    const char* expected;
  } cases[] = {
      {"Add on an empty array", "", [](CBitArray& a) { a.Add(TRUE); }, "1"},
      {"SetAt out of range", "0101", [](CBitArray& a) { a.SetAt(4, TRUE); a.SetAt(-1, TRUE); }, "0101"},
      {"SetAtGrow past the end", "1", [](CBitArray& a) { a.SetAtGrow(9, TRUE); }, "1000000001"},
      {"SetRange within a byte", "0000000000", [](CBitArray& a) { a.SetRange(2, 5, TRUE); }, "0011110000"},
      {"SetRange across bytes", "00000000000000000000",
       [](CBitArray& a) { a.SetRange(5, 18, TRUE); }, "00000111111111111110"},
      {"SetRange clearing across bytes", "11111111111111111111",
       [](CBitArray& a) { a.SetRange(3, 17, FALSE); }, "11100000000000000011"},
      {"SetRange outside", "0000", [](CBitArray& a) { a.SetRange(2, 4, TRUE); a.SetRange(3, 2, TRUE); }, "0000"},
      {"InsertAt inside", "00000", [](CBitArray& a) { a.InsertAt(2, TRUE, 3); }, "00111000"},
      {"InsertAt past the end", "1", [](CBitArray& a) { a.InsertAt(3, TRUE, 2); }, "10011"},
      {"InsertAt an array", "1001", [](CBitArray& a) {
         CBitArray b;
         Fill(b, "011");
         a.InsertAt(2, &b);
       }, "1001101"},
      {"InsertAt an empty array", "10", [](CBitArray& a) {
         CBitArray b;
         a.InsertAt(1, &b);
       }, "10"},
      {"RemoveAt in the middle", "1101100111", [](CBitArray& a) { a.RemoveAt(2, 5); }, "11111"},
      {"RemoveAt then SetSize clears the stale tail", "11111111",
       [](CBitArray& a) { a.RemoveAt(4, 4); a.SetSize(8); }, "11110000"},
      {"SetSize smaller then larger", "1111111111",
       [](CBitArray& a) { a.SetSize(3); a.SetSize(10); }, "1110000000"},
      {"Copy", "0", [](CBitArray& a) {
         CBitArray b;
         Fill(b, "10110011101");
         a.Copy(b);
       }, "10110011101"},
  };
  for (const Case& c : cases) {
    CBitArray a;
    Fill(a, c.start);
    c.op(a);
    EXPECT_EQ(Bits(a), c.expected) << c.what;
    a.AssertValid();
  }
}

TEST(BitArray, AppendAtEveryOffset) {
  const std::string source = "1011001110100101011";
  for (int offset = 0; offset <= 17; ++offset) {
    for (size_t n : {size_t{1}, size_t{3}, size_t{8}, source.size()}) {
      CBitArray a, b;
      std::string head(static_cast<size_t>(offset), '0');
      for (int i = 0; i < offset; i += 3) head[static_cast<size_t>(i)] = '1';
      Fill(a, head);
      Fill(b, source.substr(0, n));
      // Garbage past the source's size must not leak into the result.
      b.SetSize(static_cast<int>(n) + 5);
      b.SetRange(static_cast<int>(n), static_cast<int>(n) + 4, TRUE);
      b.SetSize(static_cast<int>(n));
      EXPECT_EQ(a.Append(b), offset) << offset << "+" << n;
      EXPECT_EQ(Bits(a), head + source.substr(0, n)) << offset << "+" << n;
      a.SetSize(a.GetSize() + 8);
      EXPECT_EQ(Bits(a), head + source.substr(0, n) + "00000000") << offset << "+" << n;
    }
  }
  CBitArray a, empty;
  Fill(a, "101");
  EXPECT_EQ(a.Append(empty), 0);
  EXPECT_EQ(Bits(a), "101");
}

TEST(BitArray, GrowthAndCapacity) {
  CBitArray a;
  a.Add(TRUE);
  EXPECT_EQ(a.GetMaxSize(), 8);
  EXPECT_EQ(a.GetByte(0), 0x80);

  // Automatic growth: an eighth of the bytes in use, between 4 and 1024 bytes.
  struct Case {
    int bytesInUse, capacityBytesAfter;
  } cases[] = {{9, 9 + 4}, {80, 80 + 10}, {16000, 16000 + 1024}};
  for (const Case& c : cases) {
    CBitArray g;
    g.SetSize(c.bytesInUse * 8);
    g.SetSize(c.bytesInUse * 8 + 1);
    EXPECT_EQ(g.GetMaxSize(), c.capacityBytesAfter * 8) << c.bytesInUse;
  }
  // A growth step is raised to whole bytes; a size beyond it wins.
  CBitArray s;
  s.SetSize(8, 13);
  EXPECT_EQ(s.GetGrowBy(), 16);
  s.SetSize(9);
  EXPECT_EQ(s.GetMaxSize(), 24);
  s.SetSize(100);
  EXPECT_EQ(s.GetMaxSize(), 104);

  // FreeExtra trims to the bytes in use; RemoveAll frees everything.
  s.SetSize(12);
  s.FreeExtra();
  EXPECT_EQ(s.GetMaxSize(), 16);
  s.RemoveAll();
  EXPECT_EQ(s.GetData(), nullptr);
  EXPECT_EQ(s.GetMaxSize(), 0);
  s.FreeExtra();
  EXPECT_EQ(s.GetData(), nullptr);
}

// RemoveAt moves bits a byte at a time and SetSize clears what it adds a byte
// at a time; both against a bit-by-bit model of the buffer, tail bits past the
// size included (the last byte in use is archived whole).
TEST(BitArray, RemoveAtAndRegrowAtEveryOffset) {
  const std::string pattern = "1101001110001011110100110111000101101";
  const int size = static_cast<int>(pattern.size());
  for (int index = 0; index < size; ++index) {
    for (int count = 1; index + count <= size; ++count) {
      CBitArray a;
      Fill(a, pattern);
      std::vector<bool> model(static_cast<size_t>(a.GetMaxSize()), false);
      for (int i = 0; i < size; ++i) model[static_cast<size_t>(i)] = pattern[static_cast<size_t>(i)] == '1';
      a.RemoveAt(index, count);
      for (int i = index + count; i < size; ++i) model[static_cast<size_t>(i - count)] = model[static_cast<size_t>(i)];
      int used = size - count;
      auto same = [&](const char* step) {
        ASSERT_EQ(a.GetSize(), used) << step;
        for (int b = 0; b < (used + 7) / 8; ++b) {
          BYTE expected = 0;
          for (int k = 0; k < 8; ++k) {
            if (model[static_cast<size_t>(b * 8 + k)]) expected = static_cast<BYTE>(expected | (0x80 >> k));
          }
          ASSERT_EQ(a.GetByte(b), expected) << step << ": RemoveAt(" << index << ", " << count << ") byte " << b;
        }
      };
      same("removed");
      // Growing again clears exactly the bits it adds, across byte bounds
      // and into a larger buffer.
      for (int grow : {1, 7, 9, 30}) {
        const int capacity = a.GetMaxSize();
        a.SetSize(used + grow);
        if (a.GetMaxSize() != capacity) {
          // A new buffer holds the bytes in use and zeros after them.
          model.resize(static_cast<size_t>(a.GetMaxSize()), false);
          for (size_t i = static_cast<size_t>((used + 7) / 8 * 8); i < model.size(); ++i) model[i] = false;
        }
        for (int i = used; i < used + grow; ++i) model[static_cast<size_t>(i)] = false;
        used += grow;
        same("grown");
      }
    }
  }
}

TEST(BitArray, MasksAndByteAccess) {
  struct Case {
    int first, last;
    BYTE mask;
  } cases[] = {{0, 0, 0x80}, {7, 7, 0x01}, {0, 7, 0xFF}, {2, 5, 0x3C}, {3, 2, 0}, {-1, 3, 0}, {4, 8, 0}};
  for (const Case& c : cases) EXPECT_EQ(CBitArray::RangeMask(c.first, c.last), c.mask) << c.first << ".." << c.last;

  CBitArray a;
  Fill(a, "0000000000100000");
  EXPECT_EQ(a.GetByteIndex(10), 1);
  EXPECT_EQ(a.GetByteIndex(16), 0);
  EXPECT_EQ(a.GetByteIndex(-1), 0);
  EXPECT_EQ(a.GetByte(1), 0x20);
  EXPECT_EQ(a.GetByte(-1), 0);
  EXPECT_FALSE(a.GetAt(16));
  EXPECT_FALSE(a.GetAt(-1));
}

TEST(BitArray, ArchiveRoundTrips) {
  for (const std::string& bits : {std::string(), std::string("1"), std::string("1000000001"),
                                 std::string("1010101011110000"), std::string(1000, '1') + "01"}) {
    CBitArray a;
    Fill(a, bits);
    const Bytes stored = charts_test::Stored(a);
    EXPECT_EQ(stored, Expected(bits, 0)) << bits.size();
    CBitArray b;
    Fill(b, "111");
    EXPECT_EQ(charts_test::Load(stored, b), -1);
    EXPECT_EQ(Bits(b), bits);
  }
  // Ten bits with bits 0 and 9 set: count 10, growth 0, bytes 0x80 0x40.
  CBitArray a;
  a.SetSize(10);
  a.SetAt(0, TRUE);
  a.SetAt(9, TRUE);
  EXPECT_EQ(charts_test::Stored(a), (Bytes{10, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x40}));
  // The growth step travels with the bits.
  CBitArray g;
  g.SetSize(3, 16);
  CBitArray h;
  ASSERT_EQ(charts_test::Load(charts_test::Stored(g), h), -1);
  EXPECT_EQ(h.GetGrowBy(), 16);
}

TEST(BitArray, MalformedArchivesThrowAndKeepTheBits) {
  Bytes good = Expected("10110011101", 8);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"negative count", Expected("", 0)},
      {"negative growth", Expected("1", 0)},
      {"short by a byte", Bytes(good.begin(), good.end() - 1)},
      {"no bytes at all", Bytes(good.begin(), good.begin() + 8)},
      {"cut in the header", Bytes(good.begin(), good.begin() + 6)},
      {"huge count", Expected("", 0)},
  };
  cases[0].bytes[3] = 0xFF;
  cases[1].bytes[7] = 0x80;
  cases[5].bytes[3] = 0x7F;
  for (const Case& c : cases) {
    CBitArray a;
    Fill(a, "0110");
    EXPECT_GE(charts_test::Load(c.bytes, a), 0) << c.what;
    EXPECT_EQ(Bits(a), "0110") << c.what;
  }
}

}  // namespace
