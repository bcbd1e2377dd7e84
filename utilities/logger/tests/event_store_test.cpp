// The new-event path through the store: filtering, numbering, the critical alarm,
// tools, level flags, shown rows, the view's notices and the save-and-clear trigger.
#include <gtest/gtest.h>

#include <win/shelltest.h>

#include <string>
#include <vector>

#include "logger/Criterion.h"
#include "logger/EventStore.h"
#include "logger/SaveAndClear.h"

namespace {

// A fixture wires one CEventStore to criteria, save-and-clear settings and two recording fakes;
// each test sends events in through Add, then reads what the store kept, posted or wrote. The
// pending flags m_refreshPending, m_criticalAlarmPending and m_autoSavePending hold back repeated
// notices, and the tests reset them by hand because the fake host only records. The string pool is
// one object for the whole process, so it is emptied before and after each fixture test. The final
// test works on CEventArray alone, without the fixture.
struct RecordingHost : IEventStoreHost {
  std::vector<std::pair<UINT, WPARAM>> posted;
  std::vector<std::string> critical;
  std::vector<std::string> debug;
  void PostViewMessage(UINT message, WPARAM wParam) override { posted.emplace_back(message, wParam); }
  // Joins the four arguments with bars, so a single string comparison checks them all, as in
  // "boom|x.c|42|0".
  void SendCriticalCommand(const std::string& text, const std::string& file, int line, int autoSave) override {
    critical.push_back(text + "|" + file + "|" + std::to_string(line) + "|" + std::to_string(autoSave));
  }
  void DebugOutput(const std::string& text) override { debug.push_back(text); }
  size_t Count(UINT message) const {
    size_t n = 0;
    for (auto& p : posted) n += p.first == message;
    return n;
  }
};

struct RecordingWriter : IEventFileWriter {
  std::vector<DWORD> sequences;
  bool IsOn() const override { return true; }
  void Close() override { ++closed; }
  int closed = 0;
  void WriteEvent(const CLogEvent& e) override { sequences.push_back(e.m_sequence); }
};

class EventStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStringPool::Instance().Clear();
    store.SetViewScheme(&scheme);
    store.SetSaveAndClear(&saveAndClear);
    store.SetHost(&host);
    store.SetLogToFile(&writer);
    // The shell records what it would start and starts nothing.
    nv::test::RecordShellLaunches(true);
    nv::test::TakeShellLaunches();
  }
  void TearDown() override {
    nv::test::RecordShellLaunches(false);
    // Runs while the writer, host and scheme still exist. Members are destroyed in reverse order,
    // so the store, declared first, outlives the objects it was pointed at.
    store.ClearStore();
    CStringPool::Instance().Clear();
  }

  // Returns the store's own answer: true when the event was stored, false when the new-log filter
  // dropped it. The default file and line turn up in expected alarm strings, as in
  // "third|m.c|10|4".
  bool Add(BYTE level, const char* text, const char* file = "C:\\src\\m.c", WORD line = 10) {
    CLogEvent e;
    e.m_level = level;
    e.m_text.Assign(text);
    e.m_fileName.Assign(file);
    e.m_line = line;
    return store.AddNewEvent(e);
  }

  CEventStore store;
  CViewScheme scheme;
  CSaveAndClear saveAndClear;
  RecordingHost host;
  RecordingWriter writer;
};

TEST_F(EventStoreTest, NumbersStoresAndListsEvents) {
  ASSERT_TRUE(Add(1, "one"));
  ASSERT_TRUE(Add(2, "two"));
  ASSERT_EQ(store.GetEventCount(), 2u);
  EXPECT_EQ(store.Events()[0].m_sequence, 1u);
  EXPECT_EQ(store.Events()[1].m_sequence, 2u);
  // Shown rows are zero-based indexes into Events(), not sequence numbers: events 1 and 2 are rows
  // 0 and 1.
  EXPECT_EQ(store.Shown(), (std::vector<DWORD>{0, 1}));
  EXPECT_EQ(writer.sequences, (std::vector<DWORD>{1, 2}));
  // One refresh notice until the view has handled it.
  EXPECT_EQ(host.Count(WM_LOGGER_VIEW_UPDATE), 1u);
  store.m_refreshPending = false;
  Add(3, "three");
  EXPECT_EQ(host.Count(WM_LOGGER_VIEW_UPDATE), 2u);
  // The index is the level minus one, so levels 1 to 3 set entries 0 to 2.
  EXPECT_TRUE(store.m_levelPresent[0] && store.m_levelPresent[1] && store.m_levelPresent[2]);
  EXPECT_FALSE(store.m_levelPresent[3]);
}

TEST_F(EventStoreTest, FilterNewLogsDropsWithoutASequenceNumber) {
  scheme.m_filterNewLogs.SetRules(nullptr, nullptr, "noise");
  EXPECT_FALSE(Add(1, "noise here"));
  EXPECT_TRUE(Add(1, "signal"));
  ASSERT_EQ(store.GetEventCount(), 1u);
  // The filter decides before a number is given out, so the dropped event leaves no gap and
  // "signal" gets 1.
  EXPECT_EQ(store.Events()[0].m_sequence, 1u);
}

// The store tests each event against the criteria as they are when it comes.
TEST_F(EventStoreTest, CriteriaChangedBetweenEventsApplyToTheNextOne) {
  EXPECT_TRUE(Add(1, "noise"));
  scheme.m_filterNewLogs.SetRules(nullptr, nullptr, "noise");
  scheme.m_viewFilter.SetRules(nullptr, "2", nullptr);
  EXPECT_FALSE(Add(1, "noise"));
  // Level 2 would pass the view filter, but the new-log filter drops the event first.
  EXPECT_FALSE(Add(2, "more noise"));
  EXPECT_TRUE(Add(2, "two"));
  EXPECT_TRUE(Add(1, "one"));
  scheme.m_filterNewLogs.SetRules(nullptr, nullptr, "");
  scheme.m_viewFilter.SetRules(nullptr, "", nullptr);
  EXPECT_TRUE(Add(1, "noise"));
  ASSERT_EQ(store.GetEventCount(), 4u);
  // The stored events are "noise", "two", "one" and "noise". Row 0 stays although the later level
  // rule would hide it, and row 2 stays hidden after that rule is emptied: a change of criteria
  // does not revisit earlier events.
  EXPECT_EQ(store.Shown(), (std::vector<DWORD>{0, 1, 3}));
}

TEST_F(EventStoreTest, LevelsOutsideOneToTenSetNoFlag) {
  Add(0, "zero");
  Add(11, "eleven");
  for (bool present : store.m_levelPresent) EXPECT_FALSE(present);
  EXPECT_EQ(store.GetEventCount(), 2u);
}

TEST_F(EventStoreTest, ViewFilterDecidesTheShownRows) {
  scheme.m_viewFilter.SetRules(nullptr, "2", nullptr);
  Add(1, "a");
  Add(2, "b");
  Add(1, "c");
  EXPECT_EQ(store.Shown(), (std::vector<DWORD>{1}));
  EXPECT_EQ(store.GetEventCount(), 3u);
}

TEST_F(EventStoreTest, CriticalAlarmGoesOutOnceUntilCleared) {
  scheme.m_critical.SetRules(nullptr, "5", nullptr);
  Add(5, "boom", "C:\\src\\x.c", 42);
  Add(5, "boom again");
  Add(1, "calm");
  ASSERT_EQ(host.critical.size(), 1u);
  // The alarm carries the bare file name, cut from the full path. The second level 5 event matched
  // too, but the pending flag held its alarm back.
  EXPECT_EQ(host.critical[0], "boom|x.c|42|0");
  EXPECT_TRUE(store.Events()[0].m_flags & LEF_CRITICAL);
  EXPECT_FALSE(store.Events()[2].m_flags & LEF_CRITICAL);

  store.m_criticalAlarmPending = false;
  saveAndClear.m_active = true;
  // With save-and-clear active, the last field of the alarm is this counter, so it changes from 0
  // to 4.
  saveAndClear.m_fileCounter = 4;
  Add(5, "third");
  ASSERT_EQ(host.critical.size(), 2u);
  EXPECT_EQ(host.critical[1], "third|m.c|10|4");
}

TEST_F(EventStoreTest, ToolsRunForMatchingEvents) {
  scheme.m_tool1.SetRules(nullptr, nullptr, "t1");
  scheme.m_tool1.m_cmd = "/bin/true";
  scheme.m_tool2.SetRules(nullptr, nullptr, "t2");
  scheme.m_tool2.m_cmd = "/bin/echo";
  Add(1, "t1 and t2");
  Add(1, "t2 only");
  Add(1, "neither");
  std::vector<std::string> started;
  for (const nv::test::ShellLaunch& l : nv::test::TakeShellLaunches()) started.push_back(l.argv.at(0));
  // The first event matches both tools and starts them in order, the second starts only the second
  // tool, and the third starts none: three launches in all.
  EXPECT_EQ(started, (std::vector<std::string>{"/bin/true", "/bin/echo", "/bin/echo"}));
}

TEST_F(EventStoreTest, SaveAndClearTriggerPostsOnceBeyondTheCount) {
  saveAndClear.m_active = true;
  saveAndClear.m_count = 100;
  // The limit itself does not trigger: 100 events post nothing, the 101st posts, and the 102nd is
  // held back by the pending flag.
  for (int i = 0; i < 100; ++i) Add(1, "e");
  EXPECT_EQ(host.Count(WM_LOGGER_SAVE_AND_CLEAR), 0u);
  Add(1, "the 101st");
  Add(1, "the 102nd");
  EXPECT_EQ(host.Count(WM_LOGGER_SAVE_AND_CLEAR), 1u);
  store.m_autoSavePending = false;
  // Nothing was removed from the store, so the 103rd event is still beyond the count and posts as
  // soon as the flag is down.
  Add(1, "again");
  EXPECT_EQ(host.Count(WM_LOGGER_SAVE_AND_CLEAR), 2u);
}

TEST_F(EventStoreTest, DebugOutputWhenSwitchedOn) {
  store.m_logToDebugOutput = true;
  Add(1, "to debugger");
  EXPECT_EQ(host.debug, (std::vector<std::string>{"to debugger\n"}));
}

TEST_F(EventStoreTest, ClearStoreStartsANewLog) {
  scheme.m_viewFilter.SetRules("10-", "2", "x");
  scheme.m_critical.SetRules(nullptr, nullptr, "x");
  // Matches the critical rule and raises the pending alarm, which gives ClearStore something to
  // reset.
  Add(2, "x");
  store.ClearStore();
  EXPECT_EQ(writer.closed, 1);
  EXPECT_EQ(store.GetEventCount(), 0u);
  EXPECT_TRUE(store.Shown().empty());
  EXPECT_EQ(store.m_nextSequence, 1u);
  EXPECT_FALSE(store.m_criticalAlarmPending);
  for (bool present : store.m_levelPresent) EXPECT_FALSE(present);
  EXPECT_EQ(CStringPool::Instance().GetSize(), 0u);
  EXPECT_EQ(CStringPool::Instance().GetNextId(), 1u);
  std::string s, l, t;
  scheme.m_viewFilter.GetRules(s, l, t);
  // Only the sequence rule is dropped. Numbering restarts at 1, so an old range would pick out
  // different events, while level and text rules keep their meaning.
  EXPECT_EQ(s, "");
  EXPECT_EQ(l, "2");
  EXPECT_EQ(t, "x");
}

TEST_F(EventStoreTest, PortTableAnswersFromBaseId) {
  store.SetBaseId(0);
  // The base id reads 1 after either out-of-range value, 0 or 5001.
  EXPECT_EQ(store.GetBaseId(), 1);
  store.SetBaseId(5001);
  EXPECT_EQ(store.GetBaseId(), 1);
  store.SetBaseId(40);
  bool isNew = false;
  EXPECT_EQ(store.RegisterPort("Modem", isNew), 40);
  EXPECT_TRUE(isNew);
  // Port names compare without regard to case, so this finds the existing entry and uses up no id;
  // "Other" therefore gets 41.
  EXPECT_EQ(store.RegisterPort("MODEM", isNew), 40);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(store.RegisterPort("Other", isNew), 41);
  EXPECT_TRUE(store.IsRegisteredPortId(41));
  EXPECT_FALSE(store.IsRegisteredPortId(39));
  EXPECT_FALSE(store.IsRegisteredPortId(42));
}

}  // namespace

namespace {

// The store's events live in chunks: an event never moves once stored, removing
// from the front (save-and-clear) keeps the rest in order and in place, and a
// cleared array keeps its memory only up to its cap.
TEST(EventArray, EventsStayInPlaceThroughGrowthAndFrontRemoval) {
  const size_t chunk = CEventArray::kChunkEvents;
  const size_t n = 2 * chunk + 10;
  // The counts fall on and beside chunk boundaries. With n two full chunks plus 10, 2 * chunk + 9
  // leaves one event and n leaves none.
  const size_t removals[] = {0, 1, chunk - 1, chunk, chunk + 1, 2 * chunk + 9, n};
  for (size_t k : removals) {
    CEventArray events;
    std::vector<const CLogEvent*> where;
    for (size_t i = 0; i < n; ++i) {
      CLogEvent& e = events.emplace_back();
      e.m_sequence = static_cast<DWORD>(i + 1);
      where.push_back(&e);
    }
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(&events[i], where[i]) << "moved while growing";
    events.EraseFront(k);
    ASSERT_EQ(events.size(), n - k);
    for (size_t i = 0; i < events.size(); ++i) {
      ASSERT_EQ(events[i].m_sequence, k + i + 1) << "removed " << k;
      ASSERT_EQ(&events[i], where[k + i]) << "removed " << k;
    }
    // Appends after the removal, to prove that a shortened or emptied array still grows in order.
    for (size_t i = 0; i < chunk; ++i) events.emplace_back().m_sequence = static_cast<DWORD>(n + i + 1);
    DWORD expected = static_cast<DWORD>(k + 1);
    for (const CLogEvent& e : events) ASSERT_EQ(e.m_sequence, expected++) << "removed " << k;
    // Catches an iterator that stops early: from k + 1, the n - k + chunk events must bring the
    // count to n + chunk + 1 for each k.
    EXPECT_EQ(expected, n + chunk + 1);
  }

  CEventArray events;
  for (size_t i = 0; i < n; ++i) events.emplace_back();
  const size_t chunks = events.ChunkCount();
  events.clear();
  // Under the default cap, clearing keeps each chunk as a spare.
  EXPECT_EQ(events.SpareChunks(), chunks);
  for (size_t i = 0; i < n; ++i) events.emplace_back();
  EXPECT_EQ(events.SpareChunks(), 0u);  // the refill took the kept memory
  // The cap must be set before clear(), which then keeps no chunk.
  events.SetSpareCap(0);
  events.clear();
  EXPECT_EQ(events.SpareChunks(), 0u);
}

}  // namespace
