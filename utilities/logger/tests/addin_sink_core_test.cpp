// The add-in sink's handling of each call: token splitting, argument size
// codes, source paths, trace formats replaced whole, value-name lists,
// ResetPort, and a sink whose port was deactivated.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "logger/AddInPort.h"
#include "logger/AddInSinkCore.h"
#include "logger_test_support.h"

namespace {

class AddInSinkTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    port->m_displayName = "Bus";
    sink.SetPort(port.get());
  }
  std::vector<CLogEvent> Stored() {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    return std::vector<CLogEvent>(store.Events().begin(), store.Events().end());
  }

  CPortRef port = CPortRef::Adopt(new CAddInPort);
  CAddInSinkCore sink{store};
};

TEST(AddInSinkSplit, Tokens) {
  struct Case {
    std::string in, text, details;
    bool hasArrow;
    WORD arrow;
  } cases[] = {
      {"A\x01" "B\x01" "3\x01" "7", "A", "B", true, 0x0703},
      {"\x01" "B", "B", "", false, 0},
      {"A\x01\x01\x01" "B", "A", "B", false, 0},
      {"A\x01" "B\x01" "3", "A", "B", false, 0},
      {"", "", "", false, 0},
      {"A\x01" "B\x01" "300\x01" "2\x01" "extra", "A", "B", true, 0x022C},
  };
  for (const Case& c : cases) {
    std::string text, details;
    WORD arrow = 1;
    bool has = false;
    CAddInSinkCore::SplitText(c.in, text, details, arrow, has);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(details, c.details);
    EXPECT_EQ(has, c.hasArrow);
    EXPECT_EQ(arrow, c.arrow);
  }
}

TEST_F(AddInSinkTest, EventsWithArgumentsFilesAndNoPort) {
  sink.AddSourcePath(4, "C:\\src\\bus.c");
  struct Case {
    AddInArguments args;
    int sizeCode;
    bool hasArgs;
  } cases[] = {
      {{false, 1, {1, 2}}, 0, false},
      {{true, 1, {1, 2}}, 2, true},
      {{true, 2, {1, 0}}, 1, true},
      {{true, 4, {1, 0, 0, 0}}, 0, true},
      {{true, 8, {1, 0, 0, 0, 0, 0, 0, 0}}, 0, true},
      {{true, 4, {}}, 0, false},
  };
  for (const Case& c : cases) sink.OnLogEvent(3, 0, 0, "bus.c", 7, "hi", c.args);
  std::vector<CLogEvent> ev = Stored();
  ASSERT_EQ(ev.size(), std::size(cases));
  for (size_t i = 0; i < ev.size(); ++i) {
    EXPECT_EQ(ev[i].GetArgSizeCode(), cases[i].sizeCode) << i;
    EXPECT_EQ((ev[i].m_flags & LEF_ARGUMENTS) != 0, cases[i].hasArgs) << i;
  }
  EXPECT_EQ(ev[0].m_level, 3);
  EXPECT_EQ(ev[0].m_line, 7);
  EXPECT_EQ(ev[0].m_fileIndex, 4u);  // resolved through the port's files
  EXPECT_EQ(ev[0].GetPortName(), "Bus 1");

  // A deactivated port: events still come, without a port; definitions do nothing.
  sink.SetPort(nullptr);
  sink.OnLogEvent(1, 9, 0, "bus.c", 1, "late", {});
  sink.DefineTraceFormat(9, "x", 0, "", 0);
  ev = Stored();
  EXPECT_EQ(ev.back().GetPortName(), "<No Port>");
  EXPECT_EQ(ev.back().m_fileIndex, 0u);
  EXPECT_NE(ev.back().m_flags & LEF_TRACE_ID, 0);
  EXPECT_EQ(port->FindTraceFormat(9), nullptr);

  // Whoever takes the sink's events gets each one instead of the store.
  std::vector<std::string> taken;
  sink.m_take = [&](const CLogEvent& e) { taken.push_back(e.GetDisplayText()); };
  sink.OnLogEvent(1, 0, 0, "", 1, "handed on", {});
  EXPECT_EQ(Stored().size(), ev.size());
  EXPECT_EQ(taken, std::vector<std::string>{"handed on"});
}

TEST_F(AddInSinkTest, TraceFormatsAreReplacedWholeAndKeepWhatIsNotGiven) {
  sink.DefineTraceFormat(5, "first %d", 3, "a.c", 10);
  auto before = port->FindTraceFormat(5);
  sink.DefineTraceFormat(5, "", 0, "", 22);
  auto after = port->FindTraceFormat(5);
  EXPECT_NE(before, after);  // a reader holding the old one keeps it intact
  EXPECT_EQ(before->line, 10);
  EXPECT_EQ(after->format, before->format);
  EXPECT_EQ(after->line, 22);
  EXPECT_EQ(after->fileIndex, 3u);
  EXPECT_EQ(after->fileName, "a.c");

  sink.AddSourcePath(1, "C:\\x\\y.c");
  sink.ResetPort();
  EXPECT_EQ(port->FindTraceFormat(5), nullptr);
  EXPECT_EQ(port->ResolvePath("y.c"), "y.c");
}

TEST_F(AddInSinkTest, ValueNameLists) {
  using V = std::vector<AddInValue>;
  sink.DefineValueNames(7, 1, V{1, std::string("A"), std::string("B"), 5, 9, std::string("C"), AddInValue{}});
  auto f = port->FindTraceFormat(7);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->tables.size(), 2u);
  const ValueNameTable& t = f->tables[1];
  EXPECT_EQ(t.LookupValueName(1), "A");
  EXPECT_EQ(t.LookupValueName(2), "B");
  EXPECT_EQ(t.LookupValueName(7), "C");
  EXPECT_TRUE(f->tables[0].ranges.empty());

  // A text before any number is the default name; a range named again takes the new name;
  // more than two pending numbers leave the text unused.
  sink.DefineValueNames(7, 1, V{std::string("other"), 1, std::string("A2"), 1, 2, 3, std::string("unused")});
  f = port->FindTraceFormat(7);
  EXPECT_EQ(f->tables[1].defaultName, "other");
  EXPECT_EQ(f->tables[1].LookupValueName(1), "A2");
  EXPECT_EQ(f->tables[1].ranges.size(), 3u);

  // A negative index makes the listed formats use this one's tables, also
  // the names it is given afterwards.
  sink.DefineValueNames(7, -1, V{8, std::string("ignored"), 9});
  sink.DefineValueNames(7, 0, V{5, std::string("E")});
  for (DWORD id : {8u, 9u}) {
    auto r = port->FindTraceFormat(id);
    ASSERT_TRUE(r && r->tableRef) << id;
    EXPECT_EQ(r->TableValueName(1, 2), "B");
    EXPECT_EQ(r->TableValueName(0, 5), "E");
  }
}

// Whichever comes first, the names or the reference to them, the referrer
// shows the names the source has now.
TEST_F(AddInSinkTest, AReferrerShowsTheSourcesNamesWhenEverTheyAreDefined) {
  using V = std::vector<AddInValue>;
  enum Order { namesFirst, referenceFirst, renamedAfter };
  for (Order order : {namesFirst, referenceFirst, renamedAfter}) {
    SCOPED_TRACE(order);
    sink.ResetPort();
    if (order != referenceFirst) sink.DefineValueNames(20, 0, V{1, std::string("on")});
    sink.DefineValueNames(20, -1, V{21});
    if (order == referenceFirst) sink.DefineValueNames(20, 0, V{1, std::string("on")});
    if (order == renamedAfter) sink.DefineValueNames(20, 0, V{1, std::string("up")});
    auto r = port->FindTraceFormat(21);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->TableValueName(0, 1), order == renamedAfter ? "up" : "on");
  }
}

TEST_F(AddInSinkTest, DefinitionsOnOneThreadAgainstReadsOnAnother) {
  // The intake thread defines, redefines and resets while the list reads the
  // formats, their value names and the source paths as they stand.
  using V = std::vector<AddInValue>;
  std::atomic<bool> stop{false};
  std::thread intake([&] {
    for (int i = 0; !stop; ++i) {
      sink.DefineTraceFormat(5, i % 2 ? "odd %d" : "even %d", 3, "bus.c", static_cast<WORD>(i));
      sink.DefineValueNames(5, static_cast<int16_t>(i % 3), V{1, std::string("one"), 2, 4, std::string("few")});
      sink.DefineValueNames(5, -1, V{6, 7});
      sink.AddSourcePath(3, "C:\\src\\bus.c");
      if (i % 50 == 49) sink.ResetPort();
    }
  });
  size_t seen = 0;
  for (int i = 0; i < 20000; ++i) {
    if (auto f = port->FindTraceFormat(5)) {
      for (const ValueNameTable& t : f->tables) seen += t.LookupValueName(3).size();
      seen += f->format.size();
    }
    if (auto r = port->FindTraceFormat(7); r && r->tableRef)
      if (auto list = r->tableRef->Get())
        for (const ValueNameTable& t : *list) seen += t.LookupValueName(1).size();
    seen += port->ResolvePath("bus.c").size();
  }
  stop = true;
  intake.join();
  EXPECT_GT(seen, 0u);
}

}  // namespace
