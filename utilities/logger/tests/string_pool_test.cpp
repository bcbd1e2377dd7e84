// The string pool: interning, ids, reference counts, purging, and the process-wide
// pool under concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "logger/StringPool.h"

namespace {

class StringPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool().Clear(); }
  void TearDown() override { pool().Clear(); }
  static CStringPool& pool() { return CStringPool::Instance(); }
};

TEST_F(StringPoolTest, InterningSharesOneEntryAndCountsHandles) {
  CPooledString a, b;
  a.Assign("hello");
  b.Assign("hello");
  EXPECT_EQ(a.GetId(), 1u);
  EXPECT_EQ(b.GetId(), 1u);
  EXPECT_EQ(pool().GetCount(1), 2);

  // Interning into a handle that holds the text already changes nothing.
  a.Assign("hello");
  EXPECT_EQ(pool().GetCount(1), 2);

  CPooledString c("world");
  EXPECT_EQ(c.GetId(), 2u);
  EXPECT_EQ(c.GetText(), "world");

  a.Release();
  EXPECT_EQ(a.GetId(), 0u);
  EXPECT_TRUE(pool().HasEntry(1));
  b.Release();
  EXPECT_FALSE(pool().HasEntry(1));
  EXPECT_EQ(pool().FindText("hello"), 0u);
  // Ids are never given again within the pool's life.
  CPooledString d("hello");
  EXPECT_EQ(d.GetId(), 3u);
}

TEST_F(StringPoolTest, EmptyTextAndUnknownIds) {
  CPooledString a("x");
  a.Assign("");
  EXPECT_EQ(a.GetId(), 0u);
  EXPECT_FALSE(pool().HasEntry(1));
  EXPECT_EQ(a.GetText(), "");
  EXPECT_EQ(pool().GetText(12345), "");
}

TEST_F(StringPoolTest, CopiesMovesAndSharing) {
  CPooledString a("text");
  {
    CPooledString copy(a);
    CPooledString assigned;
    assigned = a;
    EXPECT_EQ(pool().GetCount(a.GetId()), 3);
    CPooledString moved(std::move(copy));
    EXPECT_EQ(copy.GetId(), 0u);
    EXPECT_EQ(pool().GetCount(a.GetId()), 3);
    // Sharing from a handle with the same id, or itself, changes nothing.
    moved.Assign(a);
    moved.Assign(moved);
    EXPECT_EQ(pool().GetCount(a.GetId()), 3);
  }
  EXPECT_EQ(pool().GetCount(a.GetId()), 1);
}

TEST_F(StringPoolTest, PurgeSuspendedKeepsEntriesUntilPurged) {
  CPooledString a("kept");
  const DWORD id = a.GetId();
  pool().SetPurgeSuspended(true);
  a.Release();
  EXPECT_TRUE(pool().HasEntry(id));
  EXPECT_EQ(pool().GetCount(id), 0);
  // Interning the text again revives the entry with its id.
  CPooledString b("kept");
  EXPECT_EQ(b.GetId(), id);
  b.Release();
  pool().SetPurgeSuspended(false);
  EXPECT_TRUE(pool().HasEntry(id));
  pool().Purge();
  EXPECT_FALSE(pool().HasEntry(id));
}

TEST_F(StringPoolTest, LoadingSetsTheNextIdPastTheLargestId) {
  pool().LoadEntries({{3, "three"}, {7, "seven"}});
  EXPECT_EQ(pool().GetNextId(), 8u);
  EXPECT_EQ(pool().GetText(7), "seven");
  pool().Clear();
  pool().LoadEntries({});
  EXPECT_EQ(pool().GetNextId(), 2u);
}

TEST_F(StringPoolTest, ReadingIdsBeforeTheirTexts) {
  // As a file is read, events take their ids before the pool supplies the texts.
  CPooledString a, b;
  a.ReadId(5);
  b.ReadId(5);
  EXPECT_EQ(pool().GetCount(5), 2);
  EXPECT_EQ(a.GetText(), "");
  // An id read and not yet named must not go to a new text meanwhile.
  CPooledString fresh("fresh");
  EXPECT_GT(fresh.GetId(), 5u);
  pool().LoadEntries({{5, "five"}});
  EXPECT_EQ(a.GetText(), "five");
  EXPECT_EQ(pool().FindText("five"), 5u);
  a.ReadId(5);  // the same id again changes nothing
  EXPECT_EQ(pool().GetCount(5), 2);
  a.ReadId(0);
  EXPECT_EQ(pool().GetCount(5), 1);
}

TEST_F(StringPoolTest, OneTextUnderTwoIdsKeepsBoth) {
  // A damaged or appended file can name one text twice; neither id may lose it.
  CPooledString a, b;
  a.ReadId(2);
  b.ReadId(9);
  pool().LoadEntries({{2, "same"}, {9, "same"}});
  EXPECT_EQ(a.GetText(), "same");
  EXPECT_EQ(b.GetText(), "same");
  a.Release();
  EXPECT_EQ(b.GetText(), "same");
  CPooledString c("same");
  EXPECT_EQ(b.GetText(), "same");
  EXPECT_EQ(c.GetText(), "same");
}

TEST_F(StringPoolTest, ClearUnreferencedKeepsTextsThatHandlesStillHold) {
  CPooledString held("held");
  {
    CPooledString gone("gone");
  }
  pool().SetPurgeSuspended(true);
  { CPooledString suspended("suspended"); }
  pool().ClearUnreferenced();
  EXPECT_EQ(held.GetText(), "held");
  EXPECT_EQ(pool().GetSize(), 1u);
  EXPECT_FALSE(pool().IsPurgeSuspended());
  held.Release();
  pool().ClearUnreferenced();
  EXPECT_EQ(pool().GetNextId(), 1u);
}

// Many threads intern, share, read and release texts of a small common set; every
// handle must always read its own text, and the pool must end empty.
TEST_F(StringPoolTest, ConcurrentUseFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kIterations = 4000;
  constexpr int kTexts = 37;
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back("text " + std::to_string(i));

  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      std::vector<CPooledString> kept(16);
      std::vector<int> expected(kept.size(), -1);
      unsigned seed = 2166136261u ^ static_cast<unsigned>(t);
      for (int i = 0; i < kIterations; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int k = static_cast<int>(seed >> 8) % kTexts;
        const size_t at = (seed >> 20) % kept.size();
        CPooledString& slot = kept[at];
        switch ((seed >> 4) % 4) {
          case 0:
            slot.Assign(texts[k]);
            expected[at] = k;
            break;
          case 1: {
            CPooledString other(texts[k]);
            slot = other;
            expected[at] = k;
            break;
          }
          case 2:
            slot.Release();
            expected[at] = -1;
            break;
          default: {
            CPooledString copy(slot);
            CPooledString moved(std::move(copy));
            break;
          }
        }
        const std::string want = expected[at] < 0 ? std::string() : texts[expected[at]];
        if (slot.GetText() != want) ++mismatches;
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(pool().GetSize(), 0u);
}

}  // namespace
