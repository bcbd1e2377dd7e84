/*
 * Checks how bytes pass between buffers, VARIANT byte arrays and the two packet collectors. The
 * typed tests run the same cases on both CDataBuffer classes: ToVariant makes an array,
 * AppendVariant reads one back, and unsuitable variants must be refused. The last test feeds such
 * arrays to a collector of each kind and compares the events it raises.
 */
#include <gtest/gtest.h>

#include <com.h>

#include <vector>

#include "collector_test_support.h"
#include "dravel_support/DataBuffer.h"

using namespace collector_test;

namespace {

// Owns a VARIANT for the length of a test.
struct Variant : VARIANT {
  Variant() { ::VariantInit(this); }
  // Copies the struct bit by bit and so takes over its array: the source must not be cleared as
  // well. Copying is deleted because two destructors would free the same array.
  explicit Variant(const VARIANT& v) : VARIANT(v) {}
  ~Variant() { ::VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

std::vector<BYTE> ArrayBytes(const VARIANT& v) {
  EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(::SafeArrayGetDim(v.parray), 1u);
  // Starts at -1 so that a call that fails without writing a bound cannot pass for a lower bound
  // of 0.
  LONG lower = -1;
  ::SafeArrayGetLBound(v.parray, 1, &lower);
  EXPECT_EQ(lower, 0);
  const BYTE* p = static_cast<const BYTE*>(v.parray->pvData);
  return std::vector<BYTE>(p, p + v.parray->rgsabound[0].cElements);
}

template <class Buffer>
class VariantBothForms : public ::testing::Test {};
using BothForms = ::testing::Types<quibx::CDataBuffer, dravelx::CDataBuffer>;
TYPED_TEST_SUITE(VariantBothForms, BothForms);

TYPED_TEST(VariantBothForms, RoundTrip) {
  // The empty case must still give an array, with zero elements; its data() may be null.
  for (const std::vector<BYTE>& bytes : {std::vector<BYTE>{}, std::vector<BYTE>{0, 1, 0xFF, 0x80, 0}}) {
    TypeParam b;
    b.Append(bytes.data(), static_cast<UINT>(bytes.size()));
    Variant v(b.ToVariant());
    EXPECT_EQ(ArrayBytes(v), bytes);
    TypeParam back;
    // A byte already in place shows that AppendVariant adds to the content and does not replace
    // it.
    back.Append("x", 1);
    ASSERT_TRUE(back.AppendVariant(v));
    std::vector<BYTE> expect = {'x'};
    expect.insert(expect.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(std::vector<BYTE>(back.GetData(), back.GetData() + back.GetLength()), expect);
  }
}

TYPED_TEST(VariantBothForms, AppendVariantTakesOnlyOneDimensionalArrays) {
  TypeParam b;
  Variant number;
  number.vt = VT_I4;
  number.lVal = 5;
  EXPECT_FALSE(b.AppendVariant(number));

  Variant nullArray;
  nullArray.vt = VT_ARRAY | VT_UI1;
  nullArray.parray = nullptr;
  EXPECT_FALSE(b.AppendVariant(nullArray));

  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  Variant twoDims;
  twoDims.vt = VT_ARRAY | VT_UI1;
  twoDims.parray = ::SafeArrayCreate(VT_UI1, 2, bounds);
  EXPECT_FALSE(b.AppendVariant(twoDims));
  EXPECT_TRUE(b.IsEmpty());

  // Elements wider than a byte: as many bytes as there are elements.
  Variant longs;
  longs.vt = VT_ARRAY | VT_I4;
  longs.parray = ::SafeArrayCreateVector(VT_I4, 0, 3);
  // Stored low byte first, as 01 02 03 04. Three elements give three bytes, so 1, 2, 3 are taken
  // out of the twelve in the array.
  static_cast<LONG*>(longs.parray->pvData)[0] = 0x04030201;
  ASSERT_TRUE(b.AppendVariant(longs));
  EXPECT_EQ(std::vector<BYTE>(b.GetData(), b.GetData() + b.GetLength()), (std::vector<BYTE>{1, 2, 3}));

  // An array passed by reference is the same array.
  TypeParam src;
  src.Append("\x0A\x0B", 2);
  Variant held(src.ToVariant());
  // A plain VARIANT, since it only points at the array that held owns and frees.
  VARIANT byRef;
  byRef.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
  byRef.pparray = &held.parray;
  TypeParam viaRef;
  ASSERT_TRUE(viaRef.AppendVariant(byRef));
  EXPECT_EQ(viaRef.GetLength(), 2u);
}

TEST(Variant, AFailedArrayLeavesTheVariantEmpty) {
  VARIANT v;
  // Any type but VT_EMPTY, so that the check below proves the call reset it.
  v.vt = VT_I4;
  EXPECT_TRUE(FAILED(dravel_support::BytesToVariant(nullptr, 5, &v)));
  EXPECT_EQ(v.vt, VT_EMPTY);  // not an array type with no array behind it
  EXPECT_EQ(dravel_support::BytesToVariant(nullptr, 0, nullptr), E_POINTER);
}

TEST(Variant, CollectorsFeedOnlyOneDimensionalArrays) {
  RecordingTaggedCollector q;
  RecordingClassCollector d;
  q.RequestPacket(0x01);
  d.RequestPacket(7);
  Variant number;
  number.vt = VT_I2;
  EXPECT_EQ(q.Feed(number), E_INVALIDARG);
  EXPECT_EQ(d.Feed(number), E_INVALIDARG);
  // Four by one holds just four bytes in a row, yet is refused for its second dimension.
  SAFEARRAYBOUND bounds[2] = {{4, 0}, {1, 0}};
  Variant twoDims;
  twoDims.vt = VT_ARRAY | VT_UI1;
  twoDims.parray = ::SafeArrayCreate(VT_UI1, 2, bounds);
  EXPECT_EQ(q.Feed(twoDims), E_INVALIDARG);
  EXPECT_EQ(q.GetBufferedCount(), 0u);

  quibx::CDataBuffer frames;
  // Type 1, tag 2, n = 1, then 0x99 and its pad byte make a six-byte frame. The last four bytes
  // read as a header with n = 0x0302, so they stay buffered.
  const BYTE bytes[] = {0x01, 0x02, 0x01, 0x00, 0x99, 0x00, 0x38, 1, 2, 3};
  frames.Append(bytes, sizeof bytes);
  Variant v(frames.ToVariant());
  EXPECT_EQ(q.Feed(v), S_OK);
  ASSERT_EQ(q.events.size(), 1u);
  EXPECT_EQ(q.events[0].payload, (std::vector<BYTE>{0x99, 0x00}));
  EXPECT_EQ(q.GetBufferedCount(), 4u);
  dravelx::CDataBuffer classFrames;
  const BYTE classBytes[] = {0x00, 0x07, 0x38, 1, 2, 3};  // two class 0 bytes, one class-7 frame
  classFrames.Append(classBytes, sizeof classBytes);
  Variant cv(classFrames.ToVariant());
  EXPECT_EQ(d.Feed(cv), S_OK);
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].payload, (std::vector<BYTE>{1, 2, 3}));
}

}  // namespace
