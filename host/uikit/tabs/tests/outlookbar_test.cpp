// The outlook bar: custom page ids shared by the process, the saved custom
// pages (bytes written here from the stored layout) under each data
// version, damaged and short values, and the docking rules of a bar that
// cannot float.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitoutlookbar.h"
#include "kitregistry.h"
#include "kitregistrykit.h"
#include "kittoolbarkit.h"
#include "tabtestkit.h"

namespace {

// Custom page ids below are written as distances from this one, so the tests do not depend on
// where the range starts.
constexpr UINT kFirst = CKitOutlookBar::kFirstCustomPageId;

// The stored form: a 32-bit count, per page its id and its name as an
// archived string (a length byte and the characters), then the number of
// page buttons shown.
std::vector<BYTE> Stored(const std::vector<std::pair<int, std::string>>& pages, int visibleButtons) {
  std::vector<BYTE> bytes;
  // Writes the low byte first: 3001, which is 0x0BB9, becomes B9 0B 00 00. The cast to unsigned
  // makes the shift of a negative value well defined.
  auto int32 = [&](int value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<unsigned>(value) >> (8 * i)));
  };
  int32(static_cast<int>(pages.size()));
  for (const auto& [id, name] : pages) {
    int32(id);
    // One length byte is the archive's short form and holds for names under 255 characters; a
    // longer name would need the escaped form, which is not written here. "Mail" takes five bytes,
    // 04 and its four letters.
    bytes.push_back(static_cast<BYTE>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
  }
  int32(visibleButtons);
  return bytes;
}

// Keeps the bars of a test as children of the fixture's parent window, on the manual clock. A test
// makes a bar, puts bytes under the bar's own registry key with Store or lets SaveState write
// them, loads them, and reads the result back from the tabs with Labels.
class OutlookBarTest : public tabkit::TabFixture {
 protected:
  void SetUp() override {
    // The clock turns manual before the base fixture sets up and goes back after the base has torn
    // down, so the fixture's windows live wholly on the manual clock.
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
  }
  void TearDown() override {
    // The bars are children of the fixture's parent window, so they go while it still stands.
    // Their going also frees their page ids, which the whole process shares, for the next test.
    bars_.clear();
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  // The returned reference stays good while further bars are made, since the vector moves the
  // pointers and not the bars; it ends with bars_.clear(). The look is set before Create, so the
  // window is made with it.
  CKitOutlookBar& Make(UINT id = 3001, bool navigation = false) {
    auto bar = std::make_unique<CKitOutlookBar>();
    bar->SetNavigationPaneStyle(navigation);
    EXPECT_TRUE(bar->Create("Shortcuts", &parent(), CRect(0, 0, 200, 600), id, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
                            BAR_STYLE_RESIZE));
    bars_.push_back(std::move(bar));
    return *bars_.back();
  }
  // Reads the names from the tab window and not from the bar's list of custom pages, so a page
  // counts here once it is really a tab, in tab order.
  static std::vector<std::string> Labels(CKitOutlookBar& bar) {
    std::vector<std::string> labels;
    CKitOutlookWnd* pane = bar.GetOutlookWnd();
    for (int i = 0; i < pane->GetTabsNum(); ++i) {
      CString label;
      pane->GetTabLabel(i, label);
      labels.emplace_back(static_cast<LPCTSTR>(label));
    }
    return labels;
  }
  // Writes under the key that LoadState("Test") opens for this bar, which holds the bar's control
  // id, so a bar made with another id does not find the value. A failed ASSERT ends this helper
  // and marks the test failed, but the calling test runs on.
  void Store(CKitOutlookBar& bar, const std::vector<BYTE>& bytes) {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.CreateKey(bar.StateKey("Test", bar.GetDlgCtrlID(), (UINT)-1)));
    ASSERT_TRUE(reg.Write("KitOutlookCustomPages", const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  }

  std::vector<std::unique_ptr<CKitOutlookBar>> bars_;
};

// Follows one pool of ids through two bars: A takes the first id, B in the other bar the second,
// and when A goes its id is handed to C although B still holds a higher one.
TEST_F(OutlookBarTest, CustomPageIdsAreSharedAndReused) {
  CKitOutlookBar& one = Make(3001);
  CKitOutlookBar& two = Make(3002);
  CKitOutlookBarPane* a = one.CreateCustomPage("A");
  CKitOutlookBarPane* b = two.CreateCustomPage("B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<UINT>(a->GetDlgCtrlID()), kFirst);
  EXPECT_EQ(static_cast<UINT>(b->GetDlgCtrlID()), kFirst + 1) << "the ids belong to the process, not the bar";
  EXPECT_EQ(one.GetOutlookWnd()->GetActiveTab(), 0);
  EXPECT_TRUE(a->m_bTextLabels);

  EXPECT_FALSE(one.RemoveCustomPage(5, one.GetOutlookWnd())) << "no such page";
  ASSERT_TRUE(one.RemoveCustomPage(0, one.GetOutlookWnd()));
  EXPECT_EQ(one.GetOutlookWnd()->GetTabsNum(), 0);
  EXPECT_FALSE(CKitOutlookBar::IsCustomPageIdUsed(kFirst));
  CKitOutlookBarPane* c = one.CreateCustomPage("C", FALSE);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(static_cast<UINT>(c->GetDlgCtrlID()), kFirst) << "the lowest free id again";

  // Starts at 2 because B and C hold two ids already. The loop brings the process to
  // kMaxCustomPages, so the next page is refused although this bar itself holds one page fewer
  // than that.
  for (int i = 2; i < CKitOutlookBar::kMaxCustomPages; ++i) ASSERT_NE(one.CreateCustomPage("More", FALSE), nullptr) << i;
  EXPECT_EQ(one.CreateCustomPage("One too many"), nullptr);

  bars_.clear();
  EXPECT_FALSE(CKitOutlookBar::IsCustomPageIdUsed(kFirst)) << "a bar going frees its pages' ids";
  EXPECT_FALSE(CKitOutlookBar::IsCustomPageIdUsed(kFirst + 99));

  // All ids are free again by now, so the refusal comes from the look and not from a lack of ids.
  CKitOutlookBar& navigation = Make(3003, true);
  EXPECT_EQ(navigation.CreateCustomPage("Refused"), nullptr) << "no custom pages in the navigation pane look";
}

TEST_F(OutlookBarTest, KeyNames) {
  CKitOutlookBar& bar = Make(3001);
  const CString section = MakeRegistryPath("KitOutlookBars", "Test");
  EXPECT_EQ(bar.StateKey("Test", 7, (UINT)-1), section + "KitOutlookBar-7");
  // The bar id 7 and the index 2a are joined without a separator, which gives 72a. An index of -1,
  // as above, adds neither the leading s nor a suffix.
  EXPECT_EQ(bar.StateKey("Test", 7, 0x2A), section + "sKitOutlookBar-72a") << "s after the section, the id in hex";
}

// The gate is not a plain minimum: 0x70000 is above 0x60710 and still leaves the count of buttons
// unread, while 0x80000 reads it. The stored bytes are the same in each round, so the version
// alone makes the difference, and the pages load under all five.
TEST_F(OutlookBarTest, StoredPagesLoadUnderEachVersionGate) {
  const struct {
    int version;
    bool buttonsRead;
  } cases[] = {{0x60710, true}, {0x80000, true}, {0x6070F, false}, {0x70000, false}, {0x60000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    kit::FakeWorkspace workspace(c.version);
    // The bar of the round before holds the ids kFirst + 5 and kFirst + 7; it must go first, or
    // they would still be in use when this round loads them.
    bars_.clear();
    CKitOutlookBar& bar = Make(3001);
    // The ids leave gaps on purpose: pages numbered by the lowest free id would come out as kFirst
    // and kFirst + 1, so the checks below show that the ids come from the value.
    Store(bar, Stored({{static_cast<int>(kFirst + 5), "Mail"}, {static_cast<int>(kFirst + 7), "Notes"}}, 1));
    ASSERT_TRUE(bar.LoadState("Test"));
    EXPECT_EQ(Labels(bar), (std::vector<std::string>{"Mail", "Notes"}));
    ASSERT_EQ(bar.GetCustomPages().GetCount(), 2);
    EXPECT_EQ(static_cast<UINT>(bar.GetCustomPages().GetHead()->GetDlgCtrlID()), kFirst + 5);
    EXPECT_TRUE(CKitOutlookBar::IsCustomPageIdUsed(kFirst + 7));
    EXPECT_EQ(bar.GetOutlookWnd()->GetVisiblePageButtons(), c.buttonsRead ? 1 : -1);
  }
}

TEST_F(OutlookBarTest, SavedPagesComeBack) {
  kit::FakeWorkspace workspace(0x60710);
  {
    CKitOutlookBar& bar = Make(3001);
    ASSERT_NE(bar.CreateCustomPage("Inbox"), nullptr);
    ASSERT_NE(bar.CreateCustomPage("Drafts"), nullptr);
    bar.GetOutlookWnd()->SetVisiblePageButtons(2);
    ASSERT_TRUE(bar.SaveState("Test"));

    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, TRUE);
    ASSERT_TRUE(reg.Open(bar.StateKey("Test", 3001, (UINT)-1)));
    BYTE* data = nullptr;
    UINT length = 0;
    ASSERT_TRUE(reg.Read("KitOutlookCustomPages", &data, &length));
    // Read hands over an array that the caller frees. It gets its owner before the checks that can
    // leave the test early.
    std::unique_ptr<BYTE[]> owned(data);
    // This comes to 29 bytes: 4 for the count, 4 + 1 + 5 for Inbox, 4 + 1 + 6 for Drafts and 4 for
    // the buttons.
    const std::vector<BYTE> expected =
        Stored({{static_cast<int>(kFirst), "Inbox"}, {static_cast<int>(kFirst + 1), "Drafts"}}, 2);
    // The lengths must agree before the bytes are compared, or memcmp could read past the shorter
    // of the two.
    ASSERT_EQ(length, expected.size());
    EXPECT_EQ(std::memcmp(data, expected.data(), length), 0) << "the stored layout, byte for byte";
  }
  // The first bar has to go before its pages can load again, as it still holds their ids. The new
  // bar takes the same control id, because the key is built from it.
  bars_.clear();
  CKitOutlookBar& again = Make(3001);
  ASSERT_TRUE(again.LoadState("Test"));
  EXPECT_EQ(Labels(again), (std::vector<std::string>{"Inbox", "Drafts"}));
  EXPECT_EQ(again.GetOutlookWnd()->GetVisiblePageButtons(), 2);
}

// Pages an earlier build saved come back, and saving them again writes the
// very bytes that build wrote, so it reads them as well.
TEST_F(OutlookBarTest, PagesSavedByAnEarlierBuildLoadAndSaveUnchanged) {
  kit::FakeWorkspace workspace(0x60710);
  const std::vector<BYTE> earlier = tabkit::SavedState("outlookbar-custompages.bin");
  ASSERT_FALSE(earlier.empty());
  CKitOutlookBar& bar = Make(3001);
  Store(bar, earlier);
  ASSERT_TRUE(bar.LoadState("Test"));
  EXPECT_EQ(Labels(bar), (std::vector<std::string>{"Inbox", "Drafts"}));
  EXPECT_EQ(bar.GetOutlookWnd()->GetVisiblePageButtons(), 2);

  const CString key = bar.StateKey("Test", 3001, (UINT)-1);
  // The value is emptied first, so that the comparison below sees what SaveState wrote and not the
  // bytes Store left there.
  ASSERT_TRUE(kit::WriteValue(key, "KitOutlookCustomPages", {}));
  ASSERT_TRUE(bar.SaveState("Test"));
  EXPECT_EQ(kit::ReadValue(key, "KitOutlookCustomPages"), earlier);
}

// A damaged value is a failed load; the pages read before the damage stay.
TEST_F(OutlookBarTest, DamagedValuesFailTheLoad) {
  kit::FakeWorkspace workspace(0x60710);
  // The whole value is 27 bytes. The cut below keeps 20 of them: the count (4), the first id (4),
  // Mail with its length (5), the second id (4), and then the length byte with just "No" of
  // "Notes". Dropping the last 4 bytes leaves both pages whole and takes away the count of
  // buttons.
  const std::vector<BYTE> whole = Stored({{static_cast<int>(kFirst + 1), "Mail"}, {static_cast<int>(kFirst + 2), "Notes"}}, 1);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    // The labels left after the failed load. With the count 0x7FFFFFFF not even the one page whose
    // bytes follow is taken, whereas a repeated id stops the load at the second page and keeps the
    // first.
    std::vector<std::string> pages;
  } cases[] = {
      {"two bytes", {0x02, 0x00}, {}},
      {"count beyond the bytes", {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0xF0, 0x00, 0x00, 1, 'X'}, {}},
      {"cut inside the second name", std::vector<BYTE>(whole.begin(), whole.begin() + 4 + 4 + 5 + 4 + 3), {"Mail"}},
      {"no count of buttons", std::vector<BYTE>(whole.begin(), whole.end() - 4), {"Mail", "Notes"}},
      {"an id no custom page has", Stored({{3001, "Mail"}}, 1), {}},
      {"one id twice", Stored({{static_cast<int>(kFirst + 1), "Mail"}, {static_cast<int>(kFirst + 1), "Notes"}}, 1),
       {"Mail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases use kFirst + 1, so the bar of the case before must free it first; otherwise a
    // refusal could come from the leftover page instead of the damage.
    bars_.clear();
    CKitOutlookBar& bar = Make(3001);
    Store(bar, c.bytes);
    EXPECT_FALSE(bar.LoadState("Test"));
    EXPECT_EQ(Labels(bar), c.pages);
    // Each case fails before a count of buttons is taken, so the value stays at -1, even where
    // both pages loaded.
    EXPECT_EQ(bar.GetOutlookWnd()->GetVisiblePageButtons(), -1);
  }
  bars_.clear();
  CKitOutlookBar& bar = Make(3001);
  EXPECT_FALSE(bar.LoadState("Nothing stored")) << "no key";
}

// The bars offered here have no windows: CanAcceptBar is asked about the bare objects, so what it
// accepts hangs on their kind and not on where they are.
TEST_F(OutlookBarTest, BarThatCannotFloatTakesOnlyOutlookPages) {
  CKitOutlookBar& bar = Make(3001);
  ASSERT_FALSE(bar.CanFloat());
  CKitOutlookBarPane pane;
  CKitOutlookBarDockingPane wrapper;
  CKitOutlookBar other;
  CKitDockingControlBar plain;
  EXPECT_TRUE(bar.CanAcceptBar(&pane));
  EXPECT_TRUE(bar.CanAcceptBar(&wrapper));
  EXPECT_TRUE(bar.CanAcceptBar(&other));
  EXPECT_FALSE(bar.CanAcceptBar(&plain));
  EXPECT_FALSE(bar.CanAcceptBar(nullptr));
  EXPECT_FALSE(bar.IsDestroyedWhenEmpty()) << "it stays when its last page leaves";
  EXPECT_FALSE(bar.AllowsInsertBefore()) << "it stays outermost";
  EXPECT_EQ(wrapper.GetTabbedBarRTC(), RUNTIME_CLASS(CKitOutlookBar));

  CKitOutlookBarPane* only = bar.CreateCustomPage("Only");
  ASSERT_NE(only, nullptr);
  // The refusal must also leave the page in place, which the count of tabs on the next line
  // checks.
  EXPECT_FALSE(bar.FloatTab(only, 0, DOCK_BY_MOUSE)) << "a single page does not float out";
  EXPECT_EQ(bar.GetOutlookWnd()->GetTabsNum(), 1);

  CKitOutlookBar& navigation = Make(3002, true);
  EXPECT_FALSE(navigation.CanAcceptBar(&pane)) << "nothing docks on the navigation pane look";
  EXPECT_TRUE(navigation.IsCaptionFollowsTab());
}

// In a frame, a resizable bar docks on the side its style names, with a
// slider to size it; any other only joins the frame's list of bars.
TEST_F(OutlookBarTest, AResizableBarDocksOnItsSide) {
  kit::DockSiteHost host(CSize(800, 600));
  // The frame's sides must accept docking before a bar is created, since Create itself does the
  // docking in the cases that expect it.
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  const struct {
    DWORD barStyle;
    bool docked;
  } cases[] = {{BAR_STYLE_RESIZE, true}, {BAR_STYLE_RESIZE | BAR_STYLE_CLOSE, true},
               {BAR_STYLE_FLOAT, false}, {0, false}};
  // Each case gets an id of its own, so the lookup by id can find no bar but the one just made.
  UINT id = 3101;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.barStyle);
    CKitOutlookBar bar;
    ASSERT_TRUE(bar.Create("Shortcuts", host.get(), CRect(0, 0, 180, 400), id, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
                           c.barStyle));
    EXPECT_EQ(host.manager().FindControlBarById(id, FALSE), &bar) << "the frame knows it either way";
    EXPECT_EQ(bar.GetDefaultSlider() != nullptr, c.docked);
    if (c.docked) {
      // The bar gets its place from the frame's layout, so that has to run before the position is
      // read.
      host->RecalcLayout();
      EXPECT_EQ(host.Placed(&bar).left, 0) << "on the left side";
    }
    // The window goes before the bar object leaves its scope and before the next case docks on the
    // same side.
    bar.DestroyWindow();
    ++id;
  }
}

// A page torn out of an outlook bar goes into one as a new tab, labelled
// with its window text.
TEST_F(OutlookBarTest, TornOffPageDocksIntoAnOutlookBar) {
  CKitOutlookBar& bar = Make(3001);
  ASSERT_NE(bar.CreateCustomPage("First"), nullptr);
  CKitOutlookBarPane pane;
  ASSERT_TRUE(pane.Create(&parent(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 1201, 0));
  // The text is set before docking because the new tab takes its label from it.
  pane.SetWindowText("Torn");
  EXPECT_FALSE(pane.DockControlBar(nullptr, nullptr, DOCK_BY_MOUSE)) << "no outlook bar there";
  // A double click sends a page back to the bar it came from. This page was made directly and
  // remembers none, so there is nowhere to go.
  EXPECT_FALSE(pane.DockControlBar(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK)) << "never torn out";
  ASSERT_TRUE(pane.DockControlBar(&bar, nullptr, DOCK_BY_MOUSE));
  EXPECT_EQ(Labels(bar), (std::vector<std::string>{"First", "Torn"}));
  EXPECT_EQ(bar.GetOutlookWnd()->GetActiveTab(), 1);

  CKitOutlookBar& other = Make(3002);
  CKitOutlookBarPane back;
  ASSERT_TRUE(back.Create(&parent(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 1202, 0));
  back.SetWindowText("Back");
  // Set by hand in place of a real tear-off: with no target given, the double click finds its bar
  // through this handle.
  back.m_hLastOutlookBar = other.GetSafeHwnd();
  ASSERT_TRUE(back.DockControlBar(nullptr, nullptr, DOCK_BY_DOUBLE_CLICK)) << "the bar it was torn out of";
  EXPECT_EQ(Labels(other), (std::vector<std::string>{"Back"}));
  // Both pages are locals that now sit as tabs in the bars. Left to TearDown, the bars would
  // outlive them and still hold tabs for destroyed objects.
  bars_.clear();
}

}  // namespace
