// The list view's selection ranges and the header's column layout, apart
// from any window.
#include <gtest/gtest.h>

#include <set>

#include "../src/column_layout.h"
#include "../src/range_set.h"

using nv::controls::ColumnLayout;
using nv::controls::RangeSet;
using R = RangeSet::Range;

namespace {

// A plain set of indices as the reference the ranges must agree with.
std::vector<R> RangesOf(const std::set<int>& s) {
  // A set iterates in ascending order, so each index either extends the last range or opens a new
  // one: {1, 2, 3, 7} gives {1,3} and {7,7}. Neighbours are merged here, so ranges left touching
  // but separate fail the comparison.
  std::vector<R> out;
  for (int i : s) {
    if (!out.empty() && out.back().last + 1 == i)
      out.back().last = i;
    else
      out.push_back({i, i});
  }
  return out;
}

TEST(RangeSetTest, OperationsKeepRangesDisjointAndMerged) {
  struct Op {
    char kind;  // a add, r remove, i invert, c clip, s shift
    // For add, remove and invert these are the first and last index, both included. Clip reads
    // only a, and shift takes a as the position and b as a signed count.
    int a, b;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  } cases[] = {
      {"touching adds merge", {{'a', 1, 3}, {'a', 4, 6}, {'a', 8, 8}, {'a', 7, 7}}},
      {"add bridging several", {{'a', 1, 2}, {'a', 5, 6}, {'a', 9, 9}, {'a', 0, 10}}},
      {"remove splits", {{'a', 0, 9}, {'r', 3, 5}}},
      {"remove across ranges", {{'a', 0, 2}, {'a', 5, 7}, {'a', 10, 12}, {'r', 1, 11}}},
      {"invert inside", {{'a', 2, 4}, {'a', 8, 8}, {'i', 0, 9}}},
      {"invert cutting a range", {{'a', 0, 5}, {'i', 3, 8}}},
      {"invert twice restores", {{'a', 1, 1}, {'a', 4, 6}, {'i', 0, 7}, {'i', 0, 7}}},
      {"clip", {{'a', 0, 3}, {'a', 6, 9}, {'c', 7, 0}}},
      {"clip to nothing", {{'a', 0, 3}, {'c', 0, 0}}},
      {"insert splits", {{'a', 2, 5}, {'s', 4, 2}}},
      {"delete closes up", {{'a', 2, 5}, {'a', 7, 7}, {'s', 6, -1}}},
      {"delete removes held", {{'a', 2, 5}, {'s', 3, -2}}},
      {"reversed range adds nothing", {{'a', 5, 2}}},
  };
  for (const Case& c : cases) {
    RangeSet rs;
    std::set<int> ref;
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case 'a':
          rs.add(op.a, op.b);
          // A reversed range such as 5 to 2 never enters the loop, so the reference stays as it
          // was.
          for (int i = op.a; i <= op.b; ++i) ref.insert(i);
          break;
        case 'r':
          rs.remove(op.a, op.b);
          for (int i = op.a; i <= op.b; ++i) ref.erase(i);
          break;
        case 'i':
          rs.invert(op.a, op.b);
          // A successful erase means the index was held; otherwise it is inserted. Holding 0 to 5
          // and inverting 3 to 8 leaves 0 to 2 and 6 to 8.
          for (int i = op.a; i <= op.b; ++i)
            if (!ref.erase(i)) ref.insert(i);
          break;
        case 'c':
          rs.clip(op.a);
          ref.erase(ref.lower_bound(op.a), ref.end());
          break;
        case 's': {
          rs.shift(op.a, op.b);
          std::set<int> moved;
          // Indices below a stay. A positive b moves the rest up; a negative one drops -b indices
          // from a and closes the gap. With 2 to 5 held, a = 3 and b = -2, 3 and 4 go and 5
          // becomes 3.
          for (int i : ref) {
            if (i < op.a) moved.insert(i);
            else if (op.b > 0) moved.insert(i + op.b);
            else if (i >= op.a - op.b) moved.insert(i + op.b);
          }
          ref = moved;
          break;
        }
      }
    }
    EXPECT_EQ(rs.ranges(), RangesOf(ref)) << c.name;
    EXPECT_EQ(rs.count(), static_cast<int64_t>(ref.size())) << c.name;
    // No case holds an index above 12, so the probes also cover the empty space on both sides,
    // where next must find the first index or answer -1.
    for (int i = -1; i < 16; ++i) {
      EXPECT_EQ(rs.contains(i), ref.count(i) == 1) << c.name << " at " << i;
      auto it = ref.lower_bound(i);
      EXPECT_EQ(rs.next(i), it == ref.end() ? -1 : *it) << c.name << " next " << i;
    }
  }
}

TEST(RangeSetTest, MillionRowsStayFewRanges) {
  RangeSet rs;
  rs.add(0, 999999);
  rs.remove(500000, 500000);
  EXPECT_EQ(rs.ranges().size(), 2u);
  EXPECT_EQ(rs.count(), 999999);
  rs.invert(0, 999999);
  // Only the hole is left after inverting. The search by prev includes its own start and runs
  // downwards, so 499999 finds nothing.
  EXPECT_EQ(rs.ranges(), (std::vector<R>{{500000, 500000}}));
  EXPECT_EQ(rs.prev(499999), -1);
  EXPECT_EQ(rs.prev(999999), 500000);
}

// A selection fragmented far past one chunk of ranges: single rows and runs
// flipped, added and removed anywhere, including across chunk seams, must
// agree with a plain set after every step.
TEST(RangeSetTest, FragmentedSetAgreesWithPlainSetAcrossChunks) {
  constexpr int kRows = 20000;
  RangeSet rs;
  std::set<int> ref;
  // Every second row leaves a gap after each one, so no two ranges can merge and the set starts
  // with 10000 of them.
  for (int i = 0; i < kRows; i += 2) {
    rs.add(i, i);
    ref.insert(i);
  }
  ASSERT_EQ(rs.size(), static_cast<size_t>(kRows / 2));
  uint32_t seed = 12345;
  auto rnd = [&](int n) {
    // Unsigned arithmetic wraps without undefined behaviour, and the fixed seed repeats the same
    // steps on each run. The low eight bits, the least random of such a generator, are dropped.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int step = 0; step < 3000; ++step) {
    int a = rnd(kRows);
    // A run may end as far as 599 rows after its start, so indices up to 20598 can occur. The
    // later checks reach kRows + 700 for that reason.
    int b = step % 3 == 0 ? a + rnd(600) : a;  // mostly single rows, some runs
    switch (rnd(3)) {
      case 0:
        rs.add(a, b);
        for (int i = a; i <= b; ++i) ref.insert(i);
        break;
      case 1:
        rs.remove(a, b);
        for (int i = a; i <= b; ++i) ref.erase(i);
        break;
      default:
        rs.invert(a, b);
        for (int i = a; i <= b; ++i)
          if (!ref.erase(i)) ref.insert(i);
    }
    if (step % 500 == 0 || step == 2999) {
      ASSERT_EQ(rs.ranges(), RangesOf(ref)) << "step " << step;
      ASSERT_EQ(rs.size(), RangesOf(ref).size()) << "step " << step;
    }
  }
  EXPECT_EQ(rs.count(), static_cast<int64_t>(ref.size()));
  for (int i = 0; i < kRows + 700; i += 7) {
    ASSERT_EQ(rs.contains(i), ref.count(i) == 1) << i;
    auto it = ref.lower_bound(i);
    ASSERT_EQ(rs.next(i), it == ref.end() ? -1 : *it) << i;
    // The element before the first one greater than i is the largest not above i, which is what
    // prev must return.
    auto up = ref.upper_bound(i);
    ASSERT_EQ(rs.prev(i), up == ref.begin() ? -1 : *std::prev(up)) << i;
  }
  // Inverting everything, then shifting, walks all chunks.
  rs.invert(0, kRows + 700);
  for (int i = 0; i <= kRows + 700; ++i)
    if (!ref.erase(i)) ref.insert(i);
  // Rows 5000 to 5299 disappear and 5300 becomes 5000.
  rs.shift(5000, -300);
  std::set<int> moved;
  for (int i : ref)
    if (i < 5000) moved.insert(i);
    else if (i >= 5300) moved.insert(i - 300);
  EXPECT_EQ(rs.ranges(), RangesOf(moved));
}

TEST(ColumnLayoutTest, OrderPositionsAndHits) {
  ColumnLayout l;
  l.insert(0, 100, 0);
  l.insert(1, 50, 1);
  l.insert(2, 80, 2);
  // Shown as 2, 0, 1.
  ASSERT_TRUE(l.setOrder({2, 0, 1}));
  // The widths in shown order are 80, 100 and 50, so the right edges lie at 80, 180 and 230. A
  // divider is also hit a few pixels beside its edge: 76 counts, 75 and 85 do not.
  struct Case {
    int x;
    int column;
    int divider;
  } cases[] = {
      {0, 2, -1},   {75, 2, -1},  {76, 2, 2},   {80, 0, 2},  {85, 0, -1},
      {180, 1, 0},  {229, 1, 1},  {230, -1, 1}, {300, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(l.columnAt(c.x), c.column) << "x " << c.x;
    EXPECT_EQ(l.dividerAt(c.x), c.divider) << "x " << c.x;
  }
  EXPECT_EQ(l.left(0), 80);
  EXPECT_EQ(l.right(1), 230);
  // Invalid orders are refused and change nothing.
  for (auto bad : std::vector<std::vector<int>>{{0, 1}, {0, 0, 1}, {0, 1, 3}, {-1, 0, 1}}) EXPECT_FALSE(l.setOrder(bad));
  EXPECT_EQ(l.order(), (std::vector<int>{2, 0, 1}));
  // A zero-width column's divider wins over the one it sits on, so it can be
  // pulled open again.
  l.setWidth(0, 0);
  EXPECT_EQ(l.dividerAt(80), 0);
  // Inserting before an index renumbers the later ones in the order.
  l.insert(0, 10, 0);
  // The old order 2, 0, 1 is renumbered to 3, 1, 2 before the new column 0 goes in front.
  EXPECT_EQ(l.order(), (std::vector<int>{0, 3, 1, 2}));
  l.erase(3);
  EXPECT_EQ(l.order(), (std::vector<int>{0, 1, 2}));
  l.move(2, 0);
  EXPECT_EQ(l.order(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(l.dropPosition(0), 0);
  // A drop far past the end gives the last position of the three, not one beyond it.
  EXPECT_EQ(l.dropPosition(1000), 2);
}

}  // namespace
