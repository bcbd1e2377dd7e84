// Tab colours (automatic at both colour depths, own, the active tab's),
// tooltips asked of the owner, and the tab state record: its bytes both
// ways, truncated records, and applying it to the live tabs.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kitglobals.h"
#include "kittabwnd.h"
#include "kittesting.h"
#include "tabtestkit.h"

namespace {

using tabkit::TabFixture;

class TabStateTest : public TabFixture {};

// Tabs take their colours by place and start the table again when it runs out: with the 8 grey
// entries tab 9 takes entry 1, and with the 5 eight-bit entries it takes entry 4. Ten tabs are
// enough to wrap both tables.
TEST_F(TabStateTest, AutomaticColoursByDisplayDepth) {
  const struct {
    kit::Scheme scheme;
    std::vector<COLORREF> table;
  } depths[] = {
      {kit::Scheme::ClassicGrey,
       {RGB(148, 175, 230), RGB(255, 219, 117), RGB(189, 205, 159), RGB(240, 158, 159), RGB(186, 166, 225),
        RGB(154, 191, 180), RGB(247, 182, 131), RGB(213, 164, 187)}},
      {kit::Scheme::EightBit,
       {RGB(0, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255), RGB(192, 192, 192), RGB(255, 255, 0)}},
  };
  for (const auto& d : depths) {
    SCOPED_TRACE(kit::SchemeName(d.scheme));
    // The scheme has to be in force before automatic colour is turned on, because a tab keeps the
    // colour it took until the table is handed out again.
    kit::SchemeScope scheme(d.scheme);
    CKitTabWnd& tabs = MakeTabs(10, {}, 0);
    EXPECT_FALSE(tabs.IsColored());
    tabs.EnableAutoColor(TRUE);
    EXPECT_TRUE(tabs.IsColored());
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(tabs.GetTabBkColor(i), d.table[i % d.table.size()]) << "tab " << i << " takes its place's colour";
  }
}

TEST_F(TabStateTest, ATabKeepsItsAutomaticColourUntilTheTableChanges) {
  kit::SchemeScope scheme(kit::Scheme::ClassicGrey);
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  tabs.EnableAutoColor(TRUE);
  const COLORREF first = tabs.GetTabBkColor(0);
  tabs.MoveTab(0, 2);
  EXPECT_EQ(tabs.GetTabBkColor(2), first) << "the colour went with the tab";

  // A custom table: no longer refilled by a system colour change.
  CArray<COLORREF, COLORREF> own;
  // With a single entry every place wraps to entry 0, so even the moved tab at place 2 must show
  // it. Setting a table therefore recolours tabs that already had a colour.
  own.Add(RGB(1, 2, 3));
  tabs.SetAutoColors(own);
  EXPECT_EQ(tabs.GetTabBkColor(2), RGB(1, 2, 3));
  // A refill would bring the count back to the 8 entries of the grey scheme, so a count of 1
  // proves the custom table survived.
  tabs.SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_EQ(tabs.GetAutoColors().GetSize(), 1);

  // An empty table brings the built-in one back, which a colour change refills.
  tabs.SetAutoColors(CArray<COLORREF, COLORREF>());
  EXPECT_EQ(tabs.GetAutoColors().GetSize(), 8);
  EXPECT_EQ(tabs.GetTabBkColor(0), RGB(148, 175, 230));
  {
    kit::SchemeScope low(kit::Scheme::EightBit);
    // The table shrinks from 8 entries to 5 and its first entry becomes RGB(0, 255, 0), yet tab 0
    // still shows the grey scheme's first colour: refilling the table does not recolour the tabs.
    tabs.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(tabs.GetAutoColors().GetSize(), 5);
    EXPECT_EQ(tabs.GetTabBkColor(0), RGB(148, 175, 230)) << "a tab keeps the colour it took";
  }
  tabs.EnableAutoColor(FALSE);
  // (COLORREF)-1 is the value for a tab with no colour of its own. Turning automatic colour off
  // takes the colours back from the tabs as well as stopping new ones.
  EXPECT_EQ(tabs.GetTabBkColor(0), (COLORREF)-1);
  EXPECT_FALSE(tabs.IsColored());
}

TEST_F(TabStateTest, TheActiveTabsColours) {
  CKitTabWnd& tabs = MakeTabs(1, {}, 0);
  // Until a colour is set, both getters fall back to the global window colours.
  EXPECT_EQ(tabs.GetActiveTabColor(), globalData.clrWindow);
  EXPECT_EQ(tabs.GetActiveTabTextColor(), globalData.clrWindowText);
  tabs.SetActiveTabColor(RGB(10, 20, 30));
  tabs.SetActiveTabTextColor(RGB(40, 50, 60));
  EXPECT_EQ(tabs.GetActiveTabColor(), RGB(10, 20, 30));
  EXPECT_EQ(tabs.GetActiveTabTextColor(), RGB(40, 50, 60));
  LOGBRUSH lb{};
  ASSERT_NE(tabs.m_brActiveTab.GetSafeHandle(), nullptr);
  // Reading the brush back shows that setting the colour also rebuilt the brush, not just the
  // stored value.
  tabs.m_brActiveTab.GetLogBrush(&lb);
  EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
}

// A tooltip with custom tips asks the parent and the frame; their text is
// shown, an empty one leaves the tip alone.
TEST_F(TabStateTest, CustomTooltipsAskTheOwner) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  ASSERT_NE(tabs.m_ToolTip.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(tabs.EnableCustomToolTips(TRUE));
  CRect rect;
  ASSERT_TRUE(tabs.GetTabRect(1, rect));
  CPoint at = rect.CenterPoint();
  // MouseMove takes screen coordinates, while the tab rectangle is in client ones. The pointer
  // rests on tab 1, the number expected in what the owners hear.
  tabs.ClientToScreen(&at);
  nv::test::MouseMove(at.x, at.y);

  // Sends the text request a tooltip control would send and returns the text left in the
  // structure, with null turned into an empty string. Both logs are cleared first, so each call
  // sees only its own requests.
  const auto ask = [&](const char* answer) {
    parent().tooltip = answer;
    parent().heard.clear();
    frame().heard.clear();
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = tabs.m_ToolTip.GetSafeHwnd();
    info.hdr.idFrom = static_cast<UINT_PTR>(tabs.GetTabID(1));
    info.hdr.code = TTN_NEEDTEXT;
    // A known text already in place tells an untouched tip from one the handler has overwritten.
    static char kept[] = "kept";
    info.lpszText = kept;
    tabs.SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    return std::string(info.lpszText ? info.lpszText : "");
  };
  EXPECT_EQ(ask("Second tab"), "Second tab");
  EXPECT_EQ(parent().heard, std::vector<std::string>{"tooltip 1"});
  EXPECT_EQ(frame().heard, std::vector<std::string>{"tooltip 1"});
  EXPECT_EQ(ask(""), "kept");
}

// The state record built byte by byte: counts and colours as 32-bit little
// endian numbers, labels with a one-byte length before them.
class Record {
 public:
  Record& Int(int v) {
    // Low byte first: 100 gives 64 00 00 00 and -1 gives FF FF FF FF. The shift is done on an
    // unsigned value so that negative numbers split cleanly.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  // "Tab 0" gives the byte 05 and then its five characters, with no terminator. Labels must stay
  // under 255 characters, as a longer one does not fit the one-byte length form.
  Record& Str(const char* s) {
    bytes.push_back(static_cast<BYTE>(std::strlen(s)));
    bytes.insert(bytes.end(), s, s + std::strlen(s));
    return *this;
  }
  // The order of the fields is the record's layout. A tab takes 1 + label length + 20 bytes, so
  // "Tab 0" takes 26.
  Record& Tab(const char* label, int visible, int id, int detachable, COLORREF text, COLORREF back) {
    return Str(label).Int(visible).Int(id).Int(detachable).Int(static_cast<int>(text)).Int(static_cast<int>(back));
  }
  std::vector<BYTE> bytes;
};

std::vector<BYTE> Store(CKitBaseTabWnd& tabs) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    tabs.Serialize(ar);
    // Closing flushes the archive's buffer into the file; before that the file's length would be
    // too short.
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Writing left the position at the end, so a read without this would get nothing.
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// FALSE when the archive threw.
BOOL Load(CKitBaseTabWnd& tabs, std::vector<BYTE> bytes) {
  // The file works directly on the vector's memory and does not own it. The vector is a by-value
  // parameter, so it outlives both the file and the archive.
  CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  try {
    tabs.Serialize(ar);
  } catch (CArchiveException* e) {
    // MFC throws a pointer, which the catcher has to release. Exceptions of other types are not
    // caught here and would fail the calling test.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// A record is the tab count, the tabs, the active index and the location, where 0 is bottom and 1
// is top. Without tabs it is 12 bytes, with -1 as the active index.
TEST_F(TabStateTest, StateRecordBothWays) {
  const COLORREF none = (COLORREF)-1;
  const struct {
    const char* name;
    int tabs;
    std::vector<int> hidden;
    int active;
    CKitBaseTabWnd::Location location;
    Record expected;
  } cases[] = {
      {"no tabs", 0, {}, -1, CKitBaseTabWnd::LOCATION_BOTTOM, Record().Int(0).Int(-1).Int(0)},
      {"one", 1, {}, 0, CKitBaseTabWnd::LOCATION_TOP, Record().Int(1).Tab("Tab 0", 1, 100, 0, none, none).Int(0).Int(1)},
      {"several, hidden and coloured", 3, {1}, 2, CKitBaseTabWnd::LOCATION_BOTTOM,
       Record()
           .Int(3)
           .Tab("Tab 0", 1, 100, 0, none, RGB(1, 2, 3))
           .Tab("Tab 1", 0, 101, 0, RGB(4, 5, 6), none)
           .Tab("Tab 2", 1, 102, 0, none, none)
           .Int(2)
           .Int(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitTabWnd& tabs = MakeTabs(c.tabs, c.hidden, c.active, CKitBaseTabWnd::STYLE_RAISED, c.location);
    if (c.tabs == 3) {
      tabs.SetTabBkColor(0, RGB(1, 2, 3));
      tabs.SetTabTextColor(1, RGB(4, 5, 6));
    }
    EXPECT_EQ(Store(tabs), c.expected.bytes);

    // Loading fills the restored list only.
    CKitTabWnd& other = MakeTabs(1, {}, 0);
    ASSERT_TRUE(Load(other, c.expected.bytes));
    EXPECT_EQ(other.GetTabsNum(), 1);
    EXPECT_EQ(other.m_lstRestoredTabInfo.GetCount(), c.tabs);
    EXPECT_EQ(other.m_iRestoredActiveTab, c.active);
    EXPECT_EQ(other.GetLocation(), CKitBaseTabWnd::LOCATION_TOP) << "the location read is not applied";
    int i = 0;
    // GetNext moves the position on, and the index follows it to give the expected label and id.
    // An empty list starts at null and skips the body.
    for (POSITION pos = other.m_lstRestoredTabInfo.GetHeadPosition(); pos != nullptr; ++i) {
      const CKitRestoredTabInfo& info = other.m_lstRestoredTabInfo.GetNext(pos);
      CString label;
      label.Format("Tab %d", i);
      EXPECT_EQ(info.m_strText, label);
      EXPECT_EQ(info.m_nControlBarID, 100u + i);
      EXPECT_EQ(info.m_bVisible, c.tabs != 3 || i != 1);
    }
  }
}

// Every cut of a record fails as an archive error and keeps the list read
// before; the live tabs stay as they are.
TEST_F(TabStateTest, TruncatedRecordsFailCleanly) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 1);
  // Two tabs make 4 + 2 * 26 + 8 = 64 bytes, so the cuts below run from 0, an empty record, to 63.
  const std::vector<BYTE> whole = Store(tabs);
  CKitTabWnd& other = MakeTabs(3, {}, 0);
  ASSERT_TRUE(Load(other, whole));
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(Load(other, std::vector<BYTE>(whole.begin(), whole.begin() + cut)));
    // At cut 60 both tabs are complete and only the location is missing. The count must still be
    // 2, so a failed load may neither append to the old list nor leave a partial one.
    EXPECT_EQ(other.m_lstRestoredTabInfo.GetCount(), 2);
    EXPECT_EQ(other.GetTabsNum(), 3);
  }
  // A negative count is no count.
  EXPECT_FALSE(Load(other, Record().Int(-5).Int(0).Int(0).bytes));
  // A count far beyond the bytes ends at the end of the data.
  EXPECT_FALSE(Load(other, Record().Int(0x7FFFFFFF).Tab("x", 1, 1, 1, 0, 0).bytes));
  EXPECT_EQ(other.m_lstRestoredTabInfo.GetCount(), 2);
}

// Applying the saved state: labels, colours and visibility by control id,
// the saved order, the saved active tab; unknown ids are skipped.
TEST_F(TabStateTest, ApplyingTheRestoredState) {
  const COLORREF none = (COLORREF)-1;
  // The saved order is 102, 999, 100, 101, while the live tabs stand as 100, 101, 102 with tab 1
  // active. The saved active index 0 counts places in the record, so it means "Third".
  const std::vector<BYTE> saved = Record()
                                      .Int(4)
                                      .Tab("Third", 1, 102, 0, none, RGB(9, 9, 9))
                                      .Tab("Gone", 1, 999, 0, none, none)
                                      .Tab("First", 0, 100, 0, RGB(7, 7, 7), none)
                                      .Tab("Second", 1, 101, 0, none, none)
                                      .Int(0)
                                      .Int(0)
                                      .bytes;
  for (BOOL useOrder : {FALSE, TRUE}) {
    SCOPED_TRACE(useOrder ? "saved order" : "own order");
    CKitTabWnd& tabs = MakeTabs(3, {}, 1);
    ASSERT_TRUE(Load(tabs, saved));
    tabs.ApplyRestoredTabInfo(useOrder);
    CString label;
    // Applying the state may move tabs, so each one is found again through its window's control id
    // instead of a fixed index.
    const int third = tabs.GetTabFromHwnd(tabs.GetDlgItem(102)->GetSafeHwnd());
    const int first = tabs.GetTabFromHwnd(tabs.GetDlgItem(100)->GetSafeHwnd());
    ASSERT_GE(third, 0);
    ASSERT_GE(first, 0);
    tabs.GetTabLabel(third, label);
    EXPECT_EQ(label, CString("Third"));
    EXPECT_EQ(tabs.GetTabBkColor(third), RGB(9, 9, 9));
    EXPECT_FALSE(tabs.IsTabVisible(first));
    EXPECT_EQ(tabs.GetTabTextColor(first), RGB(7, 7, 7));
    EXPECT_EQ(tabs.GetTabsNum(), 3) << "an id no bar has is skipped";
    if (useOrder) {
      EXPECT_EQ(third, 0);
      EXPECT_EQ(tabs.GetActiveTab(), 0);
    }
    // "First" comes back hidden, so in either order the active tab has to be one of the others.
    EXPECT_TRUE(tabs.IsTabVisible(tabs.GetActiveTab()));
  }
}

}  // namespace
