// The list's rows apart from the window: cell texts for every display flag
// combination (relative times past 25 days and before the anchor), row
// images, arrow and add-in columns, sorting both ways (also after the rows
// shrink), type-ahead, the cache hint, a full refresh keeping the focused
// event, the automatic-scroll rules, the level commands and the column layout
// texts.
#include <gtest/gtest.h>

#include <win/controls.h>
#include <win/localetest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "logger/LogListModel.h"
#include "logger_test_support.h"

namespace {

// Dates read the same everywhere: the built-in English table, universal time.
struct UtcEnglish {
  UtcEnglish() {
    setenv("TZ", "UTC", 1);
    tzset();
    nv::SetLocaleTable(*nv::BuiltinLocale("en-US"));
  }
} g_utcEnglish;

constexpr LONG kNoon = 1700049600;  // 2023-11-15 12:00:00 UTC

class LogListModelTest : public ::testing::Test, public LgrFixture {
 protected:
  void AddAt(BYTE level, const std::string& text, LONG time, WORD ms, WORD line = 0, const std::string& file = "") {
    Add(level, text, file, line, time, ms);
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (size_t r = 0; r < model.RowCount(); ++r) {
      RowCacheEntry e;
      if (model.BuildRow(r, e, true, false)) out.push_back(e.texts[static_cast<size_t>(column)]);
    }
    return out;
  }
  std::vector<std::string> Texts() { return Column(6); }

  CLogListModel model{store, schemes};
};

TEST_F(LogListModelTest, TimeCellForEveryDisplayFlagCombination) {
  AddAt(2, "anchor", kNoon, 250);
  AddAt(2, "weeks later", kNoon + 26 * 86400 + 3723, 900);  // past 24.8 days of 32-bit milliseconds
  AddAt(2, "before", kNoon - 1, 500);
  struct Case {
    DWORD flags;
    std::string anchor, later, before;
  } cases[] = {
      {0, "", "", ""},
      {kShowDate, "11/15/2023", "12/11/2023", "11/15/2023"},
      {kShowTime, "12:00:00 PM.250", "1:02:03 PM.900", "11:59:59 AM.500"},
      {kShowDate | kShowTime, "11/15/2023 12:00:00 PM.250", "12/11/2023 1:02:03 PM.900",
       "11/15/2023 11:59:59 AM.500"},
      {kShowTimeDiff, "+0:00:00.000", "+625:02:03.650", "-0:00:00.750"},
      {kShowTime | kShowTimeDiff, "12:00:00 PM.250   +0:00:00.000", "1:02:03 PM.900   +625:02:03.650",
       "11:59:59 AM.500   -0:00:00.750"},
  };
  model.FullRefresh(-1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    model.m_displayFlags = c.flags;
    EXPECT_EQ(Column(2), (std::vector<std::string>{c.anchor, c.later, c.before}));
  }
  // Without an anchor the first event became it; another anchor moves the origin.
  EXPECT_EQ(model.GetAnchorIndex(), 0);
  model.SetTimeAnchor(2);
  model.m_displayFlags = kShowTimeDiff;
  EXPECT_EQ(Column(2)[0], "+0:00:00.750");
  EXPECT_EQ(CLogListModel::RelativeTimeText(-3600000LL * 1000 - 1), "-1000:00:00.001");
}

TEST_F(LogListModelTest, CellsImagesAndArrows) {
  AddAt(3, "frame", kNoon, 0, 42, "C:\\src\\bus.c");
  AddAt(1, "no line", kNoon, 0);
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[0].m_arrow = 0x0002;  // from 2 to 0
    store.Events()[0].m_extraFlags |= LEX_ARROW;
    store.Events()[1].m_arrow = 0x0101;  // equal ends: no arrow
    store.Events()[1].m_extraFlags |= LEX_ARROW;
  }
  model.FullRefresh(-1);
  RowCacheEntry e;
  ASSERT_TRUE(model.BuildRow(0, e, true, false));
  EXPECT_EQ(e.texts[0], "1");
  EXPECT_EQ(e.texts[1], "3");
  EXPECT_EQ(e.texts[3], "<No Port>");
  EXPECT_EQ(e.texts[4], "bus.c");
  EXPECT_EQ(e.texts[5], "42");
  EXPECT_EQ(e.arrowStart, 8);
  EXPECT_EQ(e.arrowEnd, 6);
  ASSERT_TRUE(model.BuildRow(1, e, true, false));
  EXPECT_EQ(e.texts[5], "");
  EXPECT_EQ(e.arrowStart, -1);
  EXPECT_FALSE(model.BuildRow(2, e, true, false));
  EXPECT_EQ(model.GetCellText(9, 6), "");
  EXPECT_EQ(model.GetCellText(0, 7), "");

  struct Image {
    WORD flags;
    int image;
  } images[] = {{0, -1}, {LEF_CRITICAL, 0}, {LEF_BOOKMARK, 1}, {LEF_CRITICAL | LEF_BOOKMARK, 3},
                {LEF_BOOKMARK | LEF_COMMENT, 2}, {LEF_CRITICAL | LEF_BOOKMARK | LEF_COMMENT, 4},
                {LEF_COMMENT, -1}, {LEF_TEXT | LEF_CRITICAL, 0}};
  for (const Image& i : images) EXPECT_EQ(CLogListModel::ImageOfFlags(i.flags), i.image) << i.flags;
}

TEST_F(LogListModelTest, AddInColumnsTakeTheTabbedParts) {
  AddAt(2, "a\tb\tc", kNoon, 0);
  model.FullRefresh(-1);
  EXPECT_TRUE(model.SetAddInColumnCount(2));
  EXPECT_EQ(model.m_columnCount, 9);
  EXPECT_EQ(Column(6)[0], "a");
  EXPECT_EQ(Column(7)[0], "b");
  EXPECT_EQ(Column(8)[0], "c");
  EXPECT_TRUE(model.SetAddInColumnCount(1));
  EXPECT_FALSE(model.SetAddInColumnCount(1));
  EXPECT_EQ(model.m_columnCount, 8);
  EXPECT_EQ(Column(7)[0], "b\tc");  // the last column takes the rest
  EXPECT_TRUE(model.SetAddInColumnCount(0));
  EXPECT_EQ(Column(6)[0], "a\tb\tc");
}

TEST_F(LogListModelTest, SortingByEachColumnBothWays) {
  AddAt(3, "beta", kNoon + 2, 0, 30, "b.c");
  AddAt(1, "Alpha", kNoon + 1, 0, 10, "c.c");
  AddAt(2, "gamma", kNoon + 3, 0, 20, "a.c");
  struct Case {
    int column;
    std::vector<std::string> ascending;  // by the texts of the Information column
  } cases[] = {
      {0, {"beta", "Alpha", "gamma"}}, {1, {"Alpha", "gamma", "beta"}}, {2, {"Alpha", "beta", "gamma"}},
      {4, {"gamma", "beta", "Alpha"}}, {5, {"Alpha", "gamma", "beta"}}, {6, {"Alpha", "beta", "gamma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    model.m_sortColumn = -1;
    model.ClickColumn(c.column);
    model.FullRefresh(-1);
    EXPECT_EQ(Texts(), c.ascending);
    model.ClickColumn(c.column);  // the same column again flips the direction
    EXPECT_FALSE(model.m_ascending);
    model.FullRefresh(-1);
    EXPECT_EQ(Texts(), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
  }
  // The comparator agrees with the sort, case-insensitively for texts.
  model.m_sortColumn = 6;
  model.m_ascending = true;
  EXPECT_LT(model.CompareRows(1, 0), 0);
  EXPECT_EQ(model.CompareRows(1, 1), 0);

  // The rows shrink under a sort by level: exactly the new rows, in level order.
  model.m_sortColumn = 1;
  model.m_ascending = true;
  schemes.m_current.m_viewFilter.SetRules(nullptr, "2-3", nullptr);
  model.FullRefresh(-1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"gamma", "beta"}));
}

TEST_F(LogListModelTest, FullRefreshFindsTheFocusedEventBookmarksAndCriticalFlags) {
  for (int i = 0; i < 6; ++i) AddAt(static_cast<BYTE>(1 + i % 3), "e" + std::to_string(i), kNoon + i, 0);
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[4].m_flags |= LEF_BOOKMARK;
    store.Events()[0].m_flags |= LEF_CRITICAL;  // level 1: no longer critical once refreshed
  }
  schemes.m_current.m_critical.SetRules(nullptr, "3", nullptr);
  auto first = model.FullRefresh(-1);
  EXPECT_EQ(first.rows, 6u);
  EXPECT_TRUE(first.sameCount);  // the new-event path listed them as they came
  model.m_sortColumn = 0;
  model.m_ascending = false;
  auto second = model.FullRefresh(4);
  EXPECT_TRUE(second.sameCount);
  EXPECT_EQ(second.focusRow, 1);  // rows now run e5, e4, ...
  EXPECT_EQ(model.m_bookmarkRows, std::vector<size_t>{1});
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    EXPECT_NE(store.Events()[2].m_flags & LEF_CRITICAL, 0);
    EXPECT_NE(store.Events()[5].m_flags & LEF_CRITICAL, 0);
    EXPECT_EQ(store.Events()[0].m_flags & LEF_CRITICAL, 0);
  }
  schemes.m_current.m_viewFilter.SetRules(nullptr, "1", nullptr);
  EXPECT_FALSE(model.FullRefresh(4).sameCount);
}

TEST_F(LogListModelTest, TypeAhead) {
  const char* texts[] = {"Boot", "link up", "Bus reset", "link down"};
  BYTE levels[] = {3, 2, 3, 1};
  for (int i = 0; i < 4; ++i) AddAt(levels[i], texts[i], kNoon, 0);
  model.FullRefresh(-1);
  struct Case {
    int start;
    const char* text;
    int row;
  } cases[] = {
      {0, "3", 0}, {1, "3", 2}, {3, "3", 0},  // wraps
      {0, "10", -1}, {0, "2x", -1},          // a longer number finds nothing
      {0, "LINK", 1}, {2, "link", 3}, {0, "bus", 2}, {9, "boot", 0}, {0, "none", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(model.FindItem(c.start, c.text), c.row) << c.start << " " << c.text;
  store.ClearStore();
  model.FullRefresh(-1);
  EXPECT_EQ(model.FindItem(0, "b"), -1);
}

TEST_F(LogListModelTest, CacheHintPreparesTheRange) {
  for (int i = 0; i < 10; ++i) AddAt(2, "row " + std::to_string(i), kNoon, 0);
  model.FullRefresh(-1);
  model.CacheHint(2, 5);
  EXPECT_TRUE(model.IsCached(2) && model.IsCached(5));
  EXPECT_FALSE(model.IsCached(6));
  // A cached row is served as it was prepared, until the cache is emptied.
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[3].m_text.Assign("changed");
  }
  RowCacheEntry e;
  ASSERT_TRUE(model.BuildRow(3, e, false, false));
  EXPECT_EQ(e.texts[6], "row 3");
  ASSERT_TRUE(model.BuildRow(3, e, true, false));
  EXPECT_EQ(e.texts[6], "changed");
  model.CacheHint(3, 4);  // inside the range: nothing is rebuilt
  ASSERT_TRUE(model.BuildRow(3, e, false, false));
  EXPECT_EQ(e.texts[6], "row 3");
  model.CacheHint(8, 12);  // rows past the end are skipped
  EXPECT_FALSE(model.IsCached(3));
  EXPECT_TRUE(model.IsCached(9));
  EXPECT_FALSE(model.IsCached(10));
}

TEST_F(LogListModelTest, AutomaticScrollRules) {
  model.OnItemStateChanged(3, 10);
  EXPECT_FALSE(model.m_autoScroll);
  model.OnItemStateChanged(9, 10);
  EXPECT_TRUE(model.m_autoScroll);
  model.OnVScroll(SB_LINEUP);
  EXPECT_FALSE(model.m_autoScroll);
  model.OnVScroll(SB_BOTTOM);
  EXPECT_TRUE(model.m_autoScroll);
  model.OnVScroll(SB_THUMBTRACK);
  EXPECT_FALSE(model.m_autoScroll);
}

TEST_F(LogListModelTest, LevelCommands) {
  AddAt(2, "two", kNoon, 0);
  AddAt(3, "three", kNoon, 0);
  model.SetAllLevels(true);
  // Without Ctrl: the level's flag flips; a refresh only when that level is present.
  EXPECT_FALSE(model.OnLevelCommand(5, false));
  EXPECT_FALSE(schemes.m_traceFlags[4]);
  EXPECT_TRUE(model.OnLevelCommand(2, false));
  EXPECT_FALSE(schemes.m_traceFlags[1]);
  model.FullRefresh(-1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"three"});
  // With Ctrl: that level alone; a refresh when a present level changed.
  EXPECT_TRUE(model.OnLevelCommand(2, true));
  for (int l = 0; l < 10; ++l) EXPECT_EQ(schemes.m_traceFlags[l], l == 1) << l;
  model.FullRefresh(-1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"two"});
  EXPECT_FALSE(model.OnLevelCommand(2, true));  // nothing changed
  model.SetAllLevels(true);
  model.FullRefresh(-1);
  EXPECT_EQ(Texts().size(), 2u);
  EXPECT_FALSE(model.OnLevelCommand(11, false));
}

TEST(LogListLayout, NumberLists) {
  EXPECT_EQ(CLogListModel::FormatNumberList({80, 40, 120}), "80,40,120");
  EXPECT_EQ(CLogListModel::FormatNumberList({}), "");
  EXPECT_EQ(CLogListModel::ParseNumberList("80,40,120"), (std::vector<int>{80, 40, 120}));
  EXPECT_EQ(CLogListModel::ParseNumberList("3,x,5"), std::vector<int>{3});
  EXPECT_EQ(CLogListModel::ParseNumberList(""), std::vector<int>{});
}

}  // namespace
