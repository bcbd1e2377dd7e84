// The list's commands apart from the window: bookmarks (a commented event,
// wrapping, clearing), comments (blank and leading spaces), deleting while
// sorted, the export and clipboard texts byte for byte, finding, the editor
// record, attaching to a port, and Clear Screen with Show All Items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/AddInPortBase.h"
#include "logger/LogListCommands.h"
#include "logger/LogListModel.h"
#include "logger_test_support.h"

namespace {

class LogListCommandsTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override { model.m_displayFlags = 0; }  // no time texts: the lines stay readable
  void AddEvents(int n) {
    for (int i = 0; i < n; ++i) Add(static_cast<BYTE>(1 + i % 3), "e" + std::to_string(i), "C:\\src\\f.c", 10 + i);
    model.FullRefresh(-1);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (size_t r = 0; r < model.RowCount(); ++r) out.push_back(model.GetCellText(model.EventOfRow(r), 6));
    return out;
  }
  WORD Flags(int row) {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    return store.Events()[static_cast<size_t>(model.EventOfRow(static_cast<size_t>(row)))].m_flags;
  }

  CLogListModel model{store, schemes};
  CLogListCommands commands{model, store, schemes};
};

TEST_F(LogListCommandsTest, BookmarksAndComments) {
  AddEvents(5);
  using T = CLogListCommands::Toggle;
  EXPECT_EQ(commands.ToggleBookmark(-1), T::Nothing);
  EXPECT_EQ(commands.ToggleBookmark(1), T::Set);
  EXPECT_EQ(commands.ToggleBookmark(3), T::Set);
  EXPECT_EQ(model.m_bookmarkRows, (std::vector<size_t>{1, 3}));
  EXPECT_EQ(commands.NextBookmark(3), 1);  // wraps
  EXPECT_EQ(commands.NextBookmark(-1), 1);
  EXPECT_EQ(commands.PreviousBookmark(-1), 3);  // no focus: the last one
  EXPECT_EQ(commands.PreviousBookmark(1), 3);
  EXPECT_EQ(commands.PreviousBookmark(2), 1);

  // A comment keeps its text as written; blank text removes comment and bookmark.
  ASSERT_TRUE(commands.SetComment(3, "  look here"));
  std::string text;
  ASSERT_TRUE(commands.GetComment(3, text));
  EXPECT_EQ(text, "  look here");
  EXPECT_EQ(Flags(3) & (LEF_BOOKMARK | LEF_COMMENT), LEF_BOOKMARK | LEF_COMMENT);
  EXPECT_EQ(commands.ToggleBookmark(3), T::EditComment);  // a commented event keeps its bookmark
  EXPECT_NE(Flags(3) & LEF_BOOKMARK, 0);
  ASSERT_TRUE(commands.SetComment(4, "other"));
  ASSERT_TRUE(commands.SetComment(4, "   "));
  EXPECT_EQ(Flags(4) & (LEF_BOOKMARK | LEF_COMMENT), 0);
  EXPECT_FALSE(commands.SetComment(9, "past the rows"));

  // Clear All Bookmarks leaves commented events; Clear All Comments takes them too.
  RowRange cleared = commands.ClearAllBookmarks();
  EXPECT_EQ(cleared.first, 1);
  EXPECT_EQ(model.m_bookmarkRows, std::vector<size_t>{3});
  EXPECT_NE(Flags(3) & LEF_BOOKMARK, 0);
  cleared = commands.ClearAllComments();
  EXPECT_EQ(cleared.first, 3);
  EXPECT_TRUE(model.m_bookmarkRows.empty());
  EXPECT_EQ(Flags(3), Flags(0));
  ASSERT_TRUE(commands.GetComment(3, text));
  EXPECT_EQ(text, "");
}

TEST_F(LogListCommandsTest, DeleteWhileSortedTakesExactlyTheSelectedEvents) {
  AddEvents(9);  // levels 1 2 3 1 2 3 ...
  model.m_sortColumn = 1;
  model.FullRefresh(-1);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"e0", "e3", "e6", "e1", "e4", "e7", "e2", "e5", "e8"}));
  // e3 and e6 (rows 1, 2) and e4, e7 (rows 4, 5): event runs broken by sorting.
  EXPECT_EQ(commands.DeleteRows({1, 2, 4, 5}), 4u);
  model.FullRefresh(-1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"e0", "e1", "e2", "e5", "e8"}));
  // Sequence numbers of the rest stay.
  EXPECT_EQ(model.GetCellText(3, 0), "6");
  EXPECT_EQ(commands.DeleteRows({}), 0u);
}

TEST_F(LogListCommandsTest, ExportAndClipboardTexts) {
  AddEvents(3);
  schemes.m_current.m_viewFilter.SetRules(nullptr, "2", nullptr);
  model.m_sortColumn = 0;
  model.m_ascending = false;
  model.FullRefresh(-1);
  // Every stored event in store order, whatever the filter and the sort; all
  // columns in index order.
  EXPECT_EQ(commands.ExportAll(),
            "1\t1\t\t<No Port>\tf.c\t10\te0\r\n"
            "2\t2\t\t<No Port>\tf.c\t11\te1\r\n"
            "3\t3\t\t<No Port>\tf.c\t12\te2\r\n");
  EXPECT_EQ(commands.ExportRows({0, 5}), "2\t2\t\t<No Port>\tf.c\t11\te1\r\n");
  schemes.m_current.m_viewFilter.SetRules(nullptr, "", nullptr);
  model.FullRefresh(-1);
  EXPECT_EQ(commands.CopyText({0, 2}), "e2\r\ne0\r\n");
}

TEST_F(LogListCommandsTest, FindMarkAndSelect) {
  AddEvents(6);
  CCriterion find("Find");
  EXPECT_EQ(commands.FindNext(find, true, -1), -1);  // empty: nothing
  find.SetRules("1", nullptr, nullptr);
  EXPECT_EQ(commands.FindNext(find, true, -1), 0);  // by log number from the first row on
  find.SetRules("", "2", nullptr);
  EXPECT_EQ(commands.FindNext(find, true, 1), 4);
  EXPECT_EQ(commands.FindNext(find, false, 4), 1);
  EXPECT_EQ(commands.FindNext(find, false, 1), -1);
  EXPECT_EQ(commands.MatchingRows(find), (std::vector<int>{1, 4}));
  RowRange marked = commands.MarkAll(find);
  EXPECT_EQ(marked.first, 1);
  EXPECT_EQ(marked.last, 4);
  EXPECT_EQ(model.m_bookmarkRows, (std::vector<size_t>{1, 4}));
}

TEST_F(LogListCommandsTest, EditorRecordAndTarget) {
  Add(2, "no file");
  Add(2, "with file", "C:\\work\\src\\bus.c", 0);
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[1].m_line = 0xFFFF;
  }
  model.FullRefresh(-1);
  std::string path;
  WORD line = 0;
  EXPECT_FALSE(commands.EditorTarget(0, path, line));
  ASSERT_TRUE(commands.EditorTarget(1, path, line));
  EXPECT_EQ(path, "C:\\work\\src\\bus.c");
  EXPECT_EQ(line, 0xFFFF);
  std::vector<BYTE> record = CLogListCommands::EditorSyncRecord("a.c", 0x1234);
  EXPECT_EQ(record, (std::vector<BYTE>{0, 0x34, 0x12, 0, 0, 'a', '.', 'c', 0}));
}

TEST_F(LogListCommandsTest, AttachToPortDerivesTextsAgain) {
  CPortRef port = CPortRef::Adopt(new CAddInPortBase);
  port->m_displayName = "Bus";
  Add(2, "literal");
  Add(2, "traced");
  {
    std::lock_guard<std::recursive_mutex> guard(store.EventLock());
    store.Events()[0].m_flags |= LEF_TEXT;
    store.Events()[0].m_traceId = 5;
    store.Events()[1].m_traceId = 5;  // its text came through the old port's formats
  }
  model.FullRefresh(-1);
  RowRange changed = commands.AttachToPort({0, 1}, port.get());
  EXPECT_EQ(changed.first, 0);
  EXPECT_EQ(changed.last, 1);
  std::lock_guard<std::recursive_mutex> guard(store.EventLock());
  EXPECT_EQ(store.Events()[0].GetPortName(), "Bus 1");
  EXPECT_EQ(store.Events()[0].m_text.GetText(), "literal");
  EXPECT_TRUE(store.Events()[1].m_text.IsEmpty());
}

TEST_F(LogListCommandsTest, ClearScreenThenShowAllItems) {
  AddEvents(3);
  commands.ClearScreen();
  model.FullRefresh(-1);
  EXPECT_TRUE(Rows().empty());
  Add(2, "new");
  model.FullRefresh(-1);
  EXPECT_EQ(Rows(), std::vector<std::string>{"new"});
  commands.ShowAllItems();
  model.FullRefresh(-1);
  EXPECT_EQ(Rows().size(), 4u);
  EXPECT_EQ(store.GetEventCount(), 4u);
}

}  // namespace
