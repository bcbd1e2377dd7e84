/*
 * Checks two byte buffer classes, quibx::CDataBuffer and dravelx::CDataBuffer, against tables of
 * expected bytes, lengths, capacities and labels. The typed tests run the same body once per class
 * and pin down what both must do alike. The later tests cover value kinds, number and text
 * conversion, exact reservation and file loading in the quibx class, with the dravelx class beside
 * it where the two differ. Make builds a buffer by appending, and Bytes copies the content back
 * out for comparison. File tests get a temporary directory from a fixture, which must be set up
 * before their files are written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dravel_support/DataBuffer.h"

#include <win/testsandbox.h>

namespace {

// Copies exactly GetLength() bytes, so spare capacity and a zero byte kept after the content never
// take part in a comparison. Taking the common base lets one helper serve both forms.
std::vector<BYTE> Bytes(const dravel_support::CDataBufferCore& b) {
  return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetLength());
}

// Builds through Append on a default buffer, not through Assign, so the tests start from stepwise
// growth and no kind set by an assign. An empty vector is fine: Append accepts a zero count even
// with a null pointer.
template <class Buffer>
Buffer Make(std::vector<BYTE> bytes) {
  Buffer b;
  b.Append(bytes.data(), static_cast<UINT>(bytes.size()));
  return b;
}

// ---------------------------------------------------------------------------
// Behaviour shared by both forms.

template <class Buffer>
class DataBufferBothForms : public ::testing::Test {};

using BothForms = ::testing::Types<quibx::CDataBuffer, dravelx::CDataBuffer>;
TYPED_TEST_SUITE(DataBufferBothForms, BothForms);

TYPED_TEST(DataBufferBothForms, AppendGrowsInWholeSteps) {
  TypeParam b(256);
  std::vector<BYTE> chunk(300, 0xAB);
  struct Step {
    UINT append;
    UINT length;
    UINT capacity;
  };
  // Capacity is step * ((length + r) / step + 1): always above the bytes held.
  const Step steps[] = {{300, 300, 512}, {200, 500, 512}, {13, 513, 768}, {255, 768, 768}, {1, 769, 1024}};
  // The buffer is carried from row to row. 500 + 13 = 513 no longer fits 512, so the formula gives
  // 256 * (513 / 256 + 1) = 768. The next 255 bytes fill those 768 exactly and nothing is
  // reallocated: the formula applies only when the bytes do not fit. One more byte gives 256 *
  // (769 / 256 + 1) = 1024.
  for (const Step& s : steps) {
    ASSERT_TRUE(b.Append(chunk.data(), s.append));
    EXPECT_EQ(b.GetLength(), s.length);
    EXPECT_EQ(b.GetCapacity(), s.capacity) << "after " << s.length << " bytes";
  }
  // Appending nothing changes nothing, not even with null bytes.
  EXPECT_TRUE(b.Append(nullptr, 0));
  EXPECT_EQ(b.GetLength(), 769u);
}

TYPED_TEST(DataBufferBothForms, AppendRefusesALengthBeyond32Bits) {
  TypeParam b;
  b.AppendText("abc");
  // 3 + 4294967294 is 2^32 + 1, which wraps to 1 in a UINT and would seem to fit. The source is
  // null, so the refusal has to come before any copy.
  EXPECT_FALSE(b.Append(nullptr, std::numeric_limits<UINT>::max() - 1));
  EXPECT_EQ(b.GetLength(), 3u);
  EXPECT_EQ(b.ToString(), "abc");
}

TYPED_TEST(DataBufferBothForms, AppendingItselfDoublesTheBytes) {
  // With a step of 4 the six bytes get a capacity of 8, so the twelve needed after the self-append
  // force a reallocation.
  TypeParam b(4);
  b.AppendText("abcdef");
  b.AddLabel(1, 2, "x");
  b.AppendBuffer(b);  // the storage moves while its own bytes are the source
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), "abcdefabcdef");
  ASSERT_EQ(b.GetLabels().size(), 2u);
  // The copied label moves by the old length, 1 + 6 = 7. Only the labels present before the call
  // may be copied; a loop that also visited the ones it adds would not end at two.
  EXPECT_EQ(b.GetLabels()[1].offset, 7);
}

TYPED_TEST(DataBufferBothForms, EraseTable) {
  struct Case {
    int pos;
    int count;
    std::vector<BYTE> expect;
  };
  const Case cases[] = {
      {3, -1, {0, 1, 2}},                         // negative: everything from the position
      {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},    // at the end: nothing
      {0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},     // count 0: nothing
      {2, 3, {0, 1, 5, 6, 7, 8, 9}},              // the middle
      {8, 50, {0, 1, 2, 3, 4, 5, 6, 7}},          // past the end: up to the end
      {0, 10, {}},                                // everything
      {-1, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},    // a negative position is no position
  };
  for (const Case& c : cases) {
    // Erase changes the buffer, so every row starts from a fresh one.
    auto b = Make<TypeParam>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    b.Erase(c.pos, c.count);
    EXPECT_EQ(Bytes(b), c.expect) << "Erase(" << c.pos << ", " << c.count << ")";
  }
}

TYPED_TEST(DataBufferBothForms, EraseKeepsAWholeLabelWholeAndDropsOthers) {
  auto whole = Make<TypeParam>({1, 2, 3, 4, 5});
  whole.AddLabel(0, 5, "all");
  // The whole label's length follows the content, 5 - 2 = 3, so it still spans all the bytes.
  whole.Erase(1, 2);
  ASSERT_TRUE(whole.IsWholeLabel());
  EXPECT_EQ(whole.GetLabels()[0].length, 3);
  EXPECT_EQ(whole.GetLabels()[0].name, "all");

  auto part = Make<TypeParam>({1, 2, 3, 4, 5});
  part.AddLabel(1, 2, "x");
  part.AddLabel(3, 1, "y");
  // Byte 4 lies outside both labels (1..2 and 3..3), yet both go: an erase drops partial labels
  // without looking at whether they overlap the removed bytes.
  part.Erase(4, 1);
  EXPECT_TRUE(part.GetLabels().empty());

  // Resize that lengthens keeps a whole label whole and leaves others alone.
  auto grow = Make<TypeParam>({1, 2});
  grow.AddLabel(0, 2, "v");
  grow.Resize(5, 0xEE);
  EXPECT_EQ(Bytes(grow), (std::vector<BYTE>{1, 2, 0xEE, 0xEE, 0xEE}));
  EXPECT_TRUE(grow.IsWholeLabel());
  grow.Resize(1, 0);
  EXPECT_EQ(Bytes(grow), (std::vector<BYTE>{1}));
  EXPECT_TRUE(grow.IsWholeLabel());
}

TYPED_TEST(DataBufferBothForms, MidTable) {
  struct Case {
    int pos;
    int count;
    std::vector<BYTE> expect;
  };
  // Only a negative count means the rest of the buffer; a count of 0 gives an empty result, not
  // everything.
  const Case cases[] = {
      {8, 5, {8, 9}},   // reaches past the end: up to the end
      {2, 3, {2, 3, 4}},
      {7, -1, {7, 8, 9}},
      {10, 1, {}},      // at the end: empty
      {-3, 2, {}},
      {0, 0, {}},
  };
  // One buffer serves all rows because Mid returns a new one. The label is there to show that Mid
  // does not carry labels over, even for a range that touches them.
  auto b = Make<TypeParam>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  b.AddLabel(0, 3, "x");
  for (const Case& c : cases) {
    TypeParam m = b.Mid(c.pos, c.count);
    EXPECT_EQ(Bytes(m), c.expect) << "Mid(" << c.pos << ", " << c.count << ")";
    EXPECT_TRUE(m.GetLabels().empty());
    EXPECT_EQ(m.GetGrowBy(), 256);
  }
}

TYPED_TEST(DataBufferBothForms, InsertOverwriteAndPositions) {
  auto b = Make<TypeParam>({1, 2, 3});
  const BYTE ins[] = {9, 8};
  EXPECT_TRUE(b.Insert(1, ins, 2));
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{1, 9, 8, 2, 3}));
  EXPECT_TRUE(b.Insert(99, ins, 1));  // past the end appends
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{1, 9, 8, 2, 3, 9}));
  // The source is the bytes 2, 3 at index 3 of this same buffer. Opening a gap of two at the front
  // shifts them to index 5, so they must be saved, or their new place worked out, before the shift
  // overwrites what the pointer refers to.
  EXPECT_TRUE(b.Insert(0, b.GetData() + 3, 2));  // a piece of itself
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{2, 3, 1, 9, 8, 2, 3, 9}));
  // A negative position is refused, while one past the end is clamped to an append.
  EXPECT_FALSE(b.Insert(-1, ins, 1));

  // 6 + 2 = 8 equals the length and is allowed; 7 + 2 = 9 below is not, since Overwrite never
  // lengthens the buffer.
  EXPECT_TRUE(b.Overwrite(6, ins, 2));
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{2, 3, 1, 9, 8, 2, 9, 8}));
  EXPECT_FALSE(b.Overwrite(7, ins, 2));  // would pass the length
  EXPECT_FALSE(b.Overwrite(-1, ins, 1));
  EXPECT_FALSE(b.Overwrite(0, nullptr, 1));
  // A zero count fails here, unlike Append, which reports success for it.
  EXPECT_FALSE(b.Overwrite(0, ins, 0));

  EXPECT_EQ(b.ByteAt(1), 3);
  EXPECT_EQ(b.ByteAt(8), 0);
  EXPECT_EQ(b.ByteAt(-1), 0);
  // Out of range, PtrAt gives a pointer to a zero byte and not null, so callers may dereference it
  // without a check.
  EXPECT_EQ(*b.PtrAt(100), 0);
}

TYPED_TEST(DataBufferBothForms, IntegerReadsTable) {
  struct Case {
    std::vector<BYTE> bytes;
    BOOL swap;
    LONG int32;
    SHORT int16;
  };
  // Bytes are read low byte first, up to the width asked for, so the fifth byte of the long rows
  // is ignored. The 32-bit read fills missing bytes with zeros and does not extend the sign: FF FF
  // is 0xFFFF there but -1 as a SHORT. With one byte, the 16-bit swap does move it to the high
  // half, 0x12 to 0x1200.
  const Case cases[] = {
      {{0x01, 0x02}, TRUE, 0x0102, 0x0102},
      {{0x01, 0x02}, FALSE, 0x0201, 0x0201},
      {{0x12}, TRUE, 0x12, 0x1200},  // one byte: swapping 32 bits reverses only that byte
      {{0x78, 0x56, 0x34, 0x12, 0xFF}, FALSE, 0x12345678, 0x5678},
      {{0x78, 0x56, 0x34, 0x12, 0xFF}, TRUE, 0x78563412, 0x7856},
      {{0xFF, 0xFF}, FALSE, 0xFFFF, -1},
  };
  for (const Case& c : cases) {
    auto b = Make<TypeParam>(c.bytes);
    EXPECT_EQ(b.GetAsInt32(c.swap, -7), c.int32);
    EXPECT_EQ(b.GetAsInt16(c.swap), c.int16);
  }
  TypeParam empty;
  // The second argument is returned only when there are no bytes at all; the 16-bit read without
  // one gives 0.
  EXPECT_EQ(empty.GetAsInt32(TRUE, -7), -7);
  EXPECT_EQ(empty.GetAsInt16(TRUE), 0);
}

TYPED_TEST(DataBufferBothForms, AppendIntWidthsAndSwap) {
  TypeParam b;
  b.AppendInt(0x12345678, 2, FALSE);
  // The low three bytes 78 56 34 are chosen first and then reversed to 34 56 78. Swapping the
  // whole value first would have given 12 34 56.
  b.AppendInt(0x12345678, 3, TRUE);
  b.AppendInt(0xAABBCCDD, 8, FALSE);  // no bytes beyond the value's four
  b.AppendInt(0x11, 0, FALSE);
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{0x78, 0x56, 0x34, 0x56, 0x78, 0xDD, 0xCC, 0xBB, 0xAA}));
}

TYPED_TEST(DataBufferBothForms, LabelsAreWildcardsInCompare) {
  auto b = Make<TypeParam>({0, 1, 2, 3, 4, 5, 6, 7});
  b.AddLabel(2, 3, "x");
  struct Case {
    std::vector<BYTE> other;
    int sign;
  };
  const Case cases[] = {
      {{0, 1, 9, 9, 9, 5, 6, 7}, 0},   // the labelled bytes 2..4 may be anything
      {{0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {{0, 2, 9, 9, 9, 5, 6, 7}, -1},  // byte 1 differs: this one is lower
      {{0, 1, 9, 9, 9, 4, 6, 7}, 1},   // byte 5 differs
      {{0, 1, 9, 9, 9, 5, 6}, 1},      // shorter other
      {{0, 1, 9, 9, 9, 5, 6, 7, 8}, -1},
  };
  for (const Case& c : cases) {
    int r = b.Compare(c.other.data(), static_cast<UINT>(c.other.size()));
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1. Length decides only
    // once the shared bytes match: against the seven-byte row this buffer is longer and so
    // greater.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  // Labels that point outside the bytes (or backwards) never make it read
  // outside either side.
  auto odd = Make<TypeParam>({1, 2, 3, 4});
  odd.AddLabel(-20, 5, "before");
  odd.AddLabel(2, -10, "negative");
  odd.AddLabel(100, 100, "after");
  const BYTE same[] = {1, 2, 3, 4};
  EXPECT_EQ(odd.Compare(same, 4), 0);
  // A null other side must not be read even though a length of 4 comes with it; the positive
  // result ranks this buffer higher.
  EXPECT_EQ(odd.Compare(nullptr, 4), 4);
}

TYPED_TEST(DataBufferBothForms, LabelCursorAndWholeLabel) {
  auto b = Make<TypeParam>({1, 2, 3, 4});
  LONG off = 0, len = 0;
  std::string name;
  EXPECT_FALSE(b.FirstLabel(off, len, name));
  b.AddLabel(0, 1, "a");
  b.AddLabel(2, 2, "b");
  ASSERT_TRUE(b.FirstLabel(off, len, name));
  EXPECT_EQ(name, "a");
  ASSERT_TRUE(b.NextLabel(off, len, name));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(off, 2);
  EXPECT_EQ(len, 2);
  EXPECT_FALSE(b.NextLabel(off, len, name));
  // Asked again after the end, the cursor stays at the end and does not wrap round to the first
  // label.
  EXPECT_FALSE(b.NextLabel(off, len, name));
  EXPECT_FALSE(b.IsWholeLabel());
  b.SetWholeLabel();  // two labels: replaced by one unnamed whole label
  ASSERT_TRUE(b.IsWholeLabel());
  EXPECT_EQ(b.GetLabels()[0].name, "");

  // AppendBuffer shifts the appended labels by the old length.
  auto front = Make<TypeParam>({9, 9, 9, 9});
  auto tail = Make<TypeParam>({5});
  tail.AddLabel(0, 1, "t");
  front.AppendBuffer(tail);
  ASSERT_EQ(front.GetLabels().size(), 1u);
  EXPECT_EQ(front.GetLabels()[0].offset, 4);
}

TYPED_TEST(DataBufferBothForms, ClearAndDetach) {
  auto b = Make<TypeParam>({1, 2, 3});
  b.AddLabel(0, 1, "a");
  // Detach hands the storage to the caller, who must release it with free, so the buffer has to
  // allocate from the malloc family. The buffer is left without storage, capacity or labels, and a
  // second Detach has nothing to give.
  BYTE* p = b.Detach();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], 3);
  std::free(p);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.GetCapacity(), 0u);
  EXPECT_TRUE(b.GetLabels().empty());
  EXPECT_EQ(b.Detach(), nullptr);
}

TYPED_TEST(DataBufferBothForms, CopiesAreDeep) {
  auto a = Make<TypeParam>({1, 2, 3});
  a.AddLabel(1, 1, "l");
  TypeParam b(a);
  TypeParam c;
  c = a;
  // Written after both copies were made: had either shared its storage with a, its first byte
  // would now read 7.
  a.Overwrite(0, "\x7", 1);
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(Bytes(c), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(c.GetLabels().size(), 1u);
  // An assignment that released the target's storage before copying would destroy its own source
  // here.
  TypeParam& same = c;
  c = same;  // self-assignment keeps everything
  EXPECT_EQ(Bytes(c), (std::vector<BYTE>{1, 2, 3}));
}

// ---------------------------------------------------------------------------
// The full form.

TEST(DataBufferFull, AssignReservesExactlyAndKeepsAZeroByteAfterText) {
  quibx::CDataBuffer b;
  BYTE ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The third argument is the capacity to reserve: ten bytes plus room for one more, 11, where
  // stepwise growth would have gone further.
  ASSERT_TRUE(b.Assign(ten, 10, 11));
  EXPECT_EQ(b.GetCapacity(), 11u);  // exactly, not a multiple of the step
  EXPECT_EQ(b.GetLength(), 10u);

  b.AddLabel(0, 2, "kept");
  ASSERT_TRUE(b.Assign(ten, 4, 0));  // capacity suffices: no reallocation
  EXPECT_EQ(b.GetCapacity(), 11u);
  EXPECT_EQ(b.GetLabels().size(), 1u);  // labels survive an assign

  ASSERT_TRUE(b.Assign(nullptr, 0, 0));  // nothing at all: cleared, labels too
  EXPECT_EQ(b.GetCapacity(), 0u);
  EXPECT_TRUE(b.GetLabels().empty());

  b.AssignText("hello");
  EXPECT_EQ(b.GetKind(), quibx::CDataBuffer::kindText);
  EXPECT_EQ(b.GetLength(), 5u);
  // Five characters and the zero byte need six places, but the zero byte is not counted in the
  // length.
  ASSERT_GE(b.GetCapacity(), 6u);
  EXPECT_EQ(b.GetData()[5], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "hello");

  // The reduced form keeps nothing after its bytes and assigns exactly.
  dravelx::CDataBuffer r;
  ASSERT_TRUE(r.Assign(ten, 10));
  EXPECT_EQ(r.GetCapacity(), 10u);
}

// An empty buffer takes the kind of the first typed append. Later, text added to an integer resets
// the kind to 0, while an integer added to text leaves it 3. AppendBuffer resets it to 0 even when
// both sides are text, and AppendRawText does not touch it.
TEST(DataBufferFull, ValueKinds) {
  struct Case {
    const char* what;
    std::function<void(quibx::CDataBuffer&)> build;
    int kind;
  };
  const Case cases[] = {
      {"AppendText on empty", [](auto& b) { b.AppendText("ab"); }, 3},
      {"AppendText on text", [](auto& b) { b.AssignText("x").AppendText("ab"); }, 3},
      {"AppendText on int", [](auto& b) { b.AssignInt8(1).AppendText("ab"); }, 0},
      {"AppendRawText keeps kind", [](auto& b) { b.AssignInt8(1); b.AppendRawText("ab"); }, 1},
      {"AppendInt on empty", [](auto& b) { b.AppendInt(1, 4, FALSE); }, 1},
      {"AppendInt on text", [](auto& b) { b.AssignText("x"); b.AppendInt(1, 4, FALSE); }, 3},
      {"AppendDouble on empty", [](auto& b) { b.AppendDouble(1.5, 8, FALSE); }, 2},
      {"AppendBuffer", [](auto& b) { quibx::CDataBuffer t; t.AssignText("t"); b.AssignText("x").AppendBuffer(t); }, 0},
      {"AssignDouble", [](auto& b) { b.AssignDouble(2.0); }, 2},
      {"Clear of a held buffer", [](auto& b) { b.AssignText("x").Clear(); }, 0},
  };
  for (const Case& c : cases) {
    quibx::CDataBuffer b;
    c.build(b);
    EXPECT_EQ(b.GetKind(), c.kind) << c.what;
  }
}

TEST(DataBufferFull, NumbersAcrossKinds) {
  quibx::CDataBuffer d;
  d.AssignDouble(-1234.9);
  // With a double held, integer reads convert its value instead of reinterpreting its bytes, and
  // they cut toward zero: -1234.9 gives -1234, not -1235.
  EXPECT_EQ(d.GetAsInt32(FALSE), -1234);  // truncated
  EXPECT_EQ(d.GetAsInt16(FALSE), -1234);
  EXPECT_EQ(d.GetAsInt64(FALSE), -1234);
  EXPECT_DOUBLE_EQ(d.GetAsDouble(FALSE), -1234.9);
  EXPECT_EQ(d.ToString(TRUE), "-1234.9");

  quibx::CDataBuffer big;
  big.AssignDouble(1e300);  // out of every integer range: saturates, never undefined
  // A plain C++ cast of an out-of-range double or of NaN to an integer is undefined behaviour, so
  // the limits and the NaN case need their own checks before the cast.
  EXPECT_EQ(big.GetAsInt64(FALSE), std::numeric_limits<LONGLONG>::max());
  quibx::CDataBuffer nan;
  nan.AssignDouble(std::nan(""));
  EXPECT_EQ(nan.GetAsInt32(FALSE), 0);

  quibx::CDataBuffer i;
  i.AssignInt64(static_cast<ULONGLONG>(-42));
  EXPECT_DOUBLE_EQ(i.GetAsDouble(FALSE), -42.0);
  EXPECT_EQ(i.ToString(TRUE), "-42");
  EXPECT_EQ(i.GetAsInt64(FALSE, 5), -42);

  quibx::CDataBuffer two;
  two.AssignInt16(0x1234);
  // 0x1234 is stored as 34 12; reversed to 12 34 and read low byte first it is 0x3412. Reversing
  // eight padded bytes would put the value in the top half instead.
  EXPECT_EQ(two.GetAsInt64(TRUE), 0x3412);  // swap reverses only the two bytes held
  EXPECT_EQ(two.ToString(TRUE), "4660");

  quibx::CDataBuffer be;  // a big-endian double
  be.AppendDouble(3.25, 8, TRUE);
  EXPECT_DOUBLE_EQ(be.GetAsDouble(TRUE), 3.25);

  quibx::CDataBuffer empty;
  EXPECT_EQ(empty.GetAsInt64(TRUE, 77), 77);
  EXPECT_DOUBLE_EQ(empty.GetAsDouble(TRUE, 1.25), 1.25);
}

TEST(DataBufferFull, IsTextTable) {
  struct Case {
    std::vector<BYTE> bytes;
    BOOL text;
  };
  // The rows pin the accepted range at both ends, space and '~', and allow a zero only as the last
  // byte. A newline is not text here, and an empty buffer is.
  const Case cases[] = {
      {{'a', 'b', 'c', 0}, TRUE},
      {{'a', 'b', 0, 'c'}, FALSE},
      {{'a', 'b', 'c'}, TRUE},
      {{0}, TRUE},
      {{'a', '\n'}, FALSE},
      {{'a', 0x80}, FALSE},
      {{'~', ' '}, TRUE},
      {{}, TRUE},
  };
  for (const Case& c : cases) {
    auto b = Make<quibx::CDataBuffer>(c.bytes);
    EXPECT_EQ(b.IsText(), c.text) << b.GetLength() << " bytes";
  }
  quibx::CDataBuffer t;
  t.AssignText("a\x01");  // kind 3 is text whatever it holds
  EXPECT_TRUE(t.IsText());
}

TEST(DataBufferFull, ToStringStopsAtZeroWhileTheReducedFormKeepsAll) {
  const BYTE bytes[] = {'a', 'b', 0, 'c'};
  quibx::CDataBuffer full(bytes, 4);
  dravelx::CDataBuffer reduced(bytes, 4);
  EXPECT_EQ(full.ToString(), "ab");
  // The explicit length is needed: built from the literal alone, the string would end at the zero
  // and hold just "ab".
  EXPECT_EQ(reduced.ToString(), std::string("ab\0c", 4));
}

TEST(DataBufferFull, ReverseWithACount) {
  auto b = Make<quibx::CDataBuffer>({1, 2, 3, 4});
  b.Reverse(2);
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{2, 1, 3, 4}));
  // A count past the end is cut to the length, so all four bytes 2, 1, 3, 4 are turned round.
  b.Reverse(99);
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{4, 3, 1, 2}));
  auto r = Make<dravelx::CDataBuffer>({1, 2, 3});
  r.Reverse();
  EXPECT_EQ(Bytes(r), (std::vector<BYTE>{3, 2, 1}));
}

TEST(DataBufferFull, EqualsUsesLabelsOrText) {
  quibx::CDataBuffer pattern;
  pattern.AssignText("ab??e");
  pattern.AddLabel(2, 2, "any");
  quibx::CDataBuffer value;
  value.AssignText("abXYe");
  EXPECT_TRUE(quibx::CDataBuffer::Equals(pattern, value));   // a has labels, b none
  EXPECT_TRUE(quibx::CDataBuffer::Equals(value, pattern));   // a none: b's compare
  // Both labelled text: compared as text, labels no longer wildcards.
  value.AddLabel(0, 1, "v");
  // Now that both sides carry labels, X is compared with ? and differs, although pattern's label
  // covers that position.
  EXPECT_FALSE(quibx::CDataBuffer::Equals(pattern, value));
  quibx::CDataBuffer same;
  same.AssignText("ab??e");
  same.AddLabel(0, 5, "w");
  EXPECT_TRUE(quibx::CDataBuffer::Equals(pattern, same));
}

TEST(DataBufferFull, EnsureCapacityAndReserve) {
  quibx::CDataBuffer b(100);
  // 250 / 100 + 1 = 3 steps, so 300.
  EXPECT_TRUE(b.EnsureCapacity(250));
  EXPECT_EQ(b.GetCapacity(), 300u);
  EXPECT_TRUE(b.EnsureCapacity(10));  // never shrinks
  EXPECT_EQ(b.GetCapacity(), 300u);
  // Reserve returns the buffer's own storage and sets the length to 4 at once, so the caller can
  // write those bytes in place.
  BYTE* p = b.Reserve(4, 5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, b.GetData());
  EXPECT_EQ(b.GetLength(), 4u);
}

class DataBufferFile : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test writes to a directory that was
  // not created.
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    dir_ = tmp_.path();
  }
  // The stream is a temporary that closes at the end of its statement, so the content is on disk
  // before the path is returned. Binary mode keeps the bytes unchanged.
  std::string Write(const std::string& name, const std::string& content) {
    std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  nv::test::TempDir tmp_{"dravel-support"};
  std::filesystem::path dir_;
};

TEST_F(DataBufferFile, LoadAndAppendFiles) {
  // The length of 4 is given because the content has a zero byte in the middle.
  std::string a = Write("a.bin", std::string("\x01\x02\x00\x03", 4));
  std::string empty = Write("empty.bin", "");
  quibx::CDataBuffer b;
  b.AssignInt8(7);
  ASSERT_TRUE(b.AppendFile(a.c_str()));
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{7, 1, 2, 0, 3}));
  EXPECT_EQ(b.GetKind(), quibx::CDataBuffer::kindInteger);  // files never change the kind
  // One zero byte stands after the file's content, outside the length, so reading at that index is
  // valid.
  EXPECT_EQ(b.GetData()[b.GetLength()], 0);

  // A missing file or a folder: 0 and the bytes stay as they were.
  EXPECT_FALSE(b.AppendFile((dir_ / "missing.bin").c_str()));
  EXPECT_FALSE(b.AppendFile(dir_.c_str()));
  EXPECT_FALSE(b.AppendFile(nullptr));
  EXPECT_EQ(b.GetLength(), 5u);

  // LoadFile replaces the content where AppendFile adds to it, and an empty file counts as a
  // successful load of nothing.
  ASSERT_TRUE(b.LoadFile(a.c_str()));
  EXPECT_EQ(Bytes(b), (std::vector<BYTE>{1, 2, 0, 3}));
  ASSERT_TRUE(b.LoadFile(empty.c_str()));
  EXPECT_TRUE(b.IsEmpty());

  // Script paths name drives; the platform maps them.
  ::setenv("NORVALE_DRIVE_Q", dir_.c_str(), 1);
  // EXPECT and not ASSERT, so that a failed load still reaches the unsetenv below and the drive
  // mapping does not leak into later tests.
  EXPECT_TRUE(b.LoadFile("Q:\\a.bin"));
  ::unsetenv("NORVALE_DRIVE_Q");
  EXPECT_EQ(b.GetLength(), 4u);
}

}  // namespace
