// The tab model: inserting, removing, showing, hiding and moving tabs, the
// active tab each leaves and the notifications the owner and the frame get;
// vetoes, refused ids, images and heights.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testsandbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitglobals.h"
#include "kitstartup.h"
#include "kittabwnd.h"
#include "tabtestkit.h"

// Runs a CKitTabWnd through its model calls and compares the active index, the visibility of the
// tab windows and the texts recorded by the parent and the frame. The operations that can move the
// active tab are rows of one table; each row builds its tabs, runs a single call and is torn down
// before the next. The other tests take one rule at a time: ids, vetoes, neutral answers for bad
// indexes, strip height, window sizes and destruction. Several expectations read the window's own
// members, so renaming or repurposing those breaks the tests.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

using tabkit::TabFixture;

// One row: the state to build, the call to make and what must hold afterwards.
struct ModelCase {
  const char* name;
  int tabs;
  // Indexes in the starting numbering, before op shifts anything.
  std::vector<int> hidden;
  // The index that must be active before op runs, or -1 when no tab is visible.
  int active;
  // Takes the fixture as well, because rows that insert need a new page from it.
  std::function<void(CKitTabWnd&, TabFixture&)> op;
  // Counted in the numbering after op: inserting at 0 while tab 2 is active gives 3, though the
  // same tab stays active.
  int activeAfter;
  std::vector<std::string> notes;  // what the parent heard, in order
};

class TabModelTest : public TabFixture {};

// One table for every operation that moves the active tab: what is active
// afterwards and what the owner was told.
TEST_F(TabModelTest, ActiveTabAndNotificationsPerOperation) {
  // Indexes shift before the follower is chosen. With four tabs and tab 2 active, removing tab 0
  // moves the active tab to place 1, yet place 0, the old tab 1, becomes active. With tab 3
  // hidden, removing active tab 2 leaves the hidden one at place 2, so the search wraps to 0. Rows
  // that pick a new active tab this way expect "change" twice after "changing"; the doubled entry
  // is part of the expected sequence.
  const ModelCase cases[] = {
      {"append after the active tab", 3, {}, 1, [](CKitTabWnd& t, TabFixture& f) { t.AddTab(f.Page(9), "new"); }, 1,
       {}},
      {"insert at the active place: the new tab is active, silently", 3, {}, 1,
       [](CKitTabWnd& t, TabFixture& f) { t.InsertTab(f.Page(9), "new", 1); }, 1, {}},
      {"insert before the active tab: the index follows it", 3, {}, 2,
       [](CKitTabWnd& t, TabFixture& f) { t.InsertTab(f.Page(9), "new", 0); }, 3, {}},
      {"remove the only tab", 1, {}, 0, [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(0, FALSE); }, -1,
       {"change -1"}},
      {"remove the active last of three", 3, {}, 2, [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(2); }, 1,
       {"changing 1", "change 1", "change 1"}},
      {"remove the active middle of three", 3, {}, 1, [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(1); }, 1,
       {"changing 1", "change 1", "change 1"}},
      {"remove a tab before the active one: its follower wins", 4, {}, 2,
       [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(0); }, 0, {"changing 0", "change 0", "change 0"}},
      {"remove the active tab, last visible activates", 4, {}, 1,
       [](CKitTabWnd& t, TabFixture&) {
         // Three tabs remain after the removal, so the last is at 2; without this flag the
         // follower at place 1 would be chosen, as in the rows above.
         t.m_bActivateLastVisibleTab = TRUE;
         t.RemoveTab(1);
       },
       2, {"changing 2", "change 2", "change 2"}},
      {"remove the active tab without layout: none active, nothing said", 3, {}, 1,
       [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(1, FALSE); }, -1, {}},
      {"remove a tab after the active one", 3, {}, 0, [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(2); }, 0, {}},
      {"remove the active tab skips hidden followers", 4, {2}, 1, [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(1); },
       2, {"changing 2", "change 2", "change 2"}},
      {"remove the active tab before a hidden last one: the search wraps to the first", 4, {3}, 2,
       [](CKitTabWnd& t, TabFixture&) { t.RemoveTab(2); }, 0, {"changing 0", "change 0", "change 0"}},
      {"hide the active tab: the next visible one", 4, {2}, 1, [](CKitTabWnd& t, TabFixture&) { t.ShowTab(1, FALSE); },
       3, {"changing 3", "change 3", "change 3"}},
      {"hide the active last tab: the one before it", 3, {}, 2, [](CKitTabWnd& t, TabFixture&) { t.ShowTab(2, FALSE); },
       1, {"changing 1", "change 1", "change 1"}},
      {"hide the last visible tab: none active, nothing said", 2, {1}, 0,
       [](CKitTabWnd& t, TabFixture&) { t.ShowTab(0, FALSE); }, -1, {}},
      {"hide an inactive tab", 3, {}, 0, [](CKitTabWnd& t, TabFixture&) { t.ShowTab(2, FALSE); }, 0, {}},
      {"show a tab while none is visible: it becomes active", 2, {0, 1}, -1,
       [](CKitTabWnd& t, TabFixture&) { t.ShowTab(1); }, 1, {"changing 1", "change 1", "change 1"}},
      {"show with activate re-activates the active tab", 3, {2}, 0,
       [](CKitTabWnd& t, TabFixture&) { t.ShowTab(2, TRUE, TRUE, TRUE); }, 0, {"change 0"}},
      {"move the active tab to the end", 3, {}, 0, [](CKitTabWnd& t, TabFixture&) { t.MoveTab(0, -1); }, 2,
       {"changing 2", "change 2", "change 2"}},
      {"move another tab across the active one", 3, {}, 1, [](CKitTabWnd& t, TabFixture&) { t.MoveTab(2, 0); }, 2,
       {"changing 2", "change 2", "change 2"}},
      {"tabs order: the active tab's new place, nothing said", 3, {}, 0,
       [](CKitTabWnd& t, TabFixture&) {
         CArray<int, int> order;
         // Each entry names the old index that goes to that place: 2, 0, 1 puts old tab 0 at place
         // 1, which is where the active index must follow it.
         for (int i : {2, 0, 1}) order.Add(i);
         EXPECT_TRUE(t.SetTabsOrder(order));
       },
       1, {}},
      {"a tabs order that names a tab twice is refused", 3, {}, 0,
       [](CKitTabWnd& t, TabFixture&) {
         CArray<int, int> order;
         // The length matches the three tabs, so the count alone cannot reveal that 0 is repeated
         // and 2 is left out.
         for (int i : {0, 0, 1}) order.Add(i);
         EXPECT_FALSE(t.SetTabsOrder(order));
       },
       0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitTabWnd& tabs = MakeTabs(c.tabs, c.hidden, c.active);
    // Guards the setup: a wrong starting tab would make the row's expectations meaningless, so the
    // whole test stops here.
    ASSERT_EQ(tabs.GetActiveTab(), c.active);
    // Leaves only what op itself causes to be compared with the notes.
    parent().heard.clear();
    c.op(tabs, *this);
    EXPECT_EQ(tabs.GetActiveTab(), c.activeAfter);
    EXPECT_EQ(parent().heard, c.notes);
    // The count is kept apart from the array, so each operation has to update both.
    EXPECT_EQ(tabs.m_iTabsNum, tabs.m_arTabs.GetSize());
    for (int i = 0; i < tabs.GetTabsNum(); ++i) {
      CWnd* wnd = tabs.GetTabWnd(i);
      if (wnd != nullptr && wnd->GetSafeHwnd() != nullptr) {
        // Only the active tab's window may show; when the active index is -1 no i matches, so
        // every window must be hidden.
        EXPECT_EQ(wnd->IsWindowVisible() != FALSE, i == tabs.GetActiveTab()) << "window of tab " << i;
      }
    }
    DropTabs();
  }
}

TEST_F(TabModelTest, InsertingAtTheActivePlaceRemembersTheOldActiveTab) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 1);
  CWnd* old = tabs.GetTabWnd(1);
  tabs.InsertTab(Page(9), "new", 1);
  // The old active tab was at 1 and the insertion pushed it to 2; the remembered index must be the
  // shifted one.
  EXPECT_EQ(tabs.m_iPrevActiveTab, 2);
  EXPECT_EQ(tabs.GetTabWnd(2), old);
  EXPECT_FALSE(old->IsWindowVisible());
  EXPECT_TRUE(tabs.GetTabWnd(1)->IsWindowVisible());
}

// Swapping leaves the active index where it was: the caller that swaps
// (a drag) activates the tab it wants.
TEST_F(TabModelTest, SwappingKeepsTheActiveIndex) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  CWnd* first = tabs.GetTabWnd(0);
  tabs.SwapTabs(0, 2);
  // The index stays 0 but now names a different window, since the first one went to place 2.
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_EQ(tabs.GetTabWnd(2), first);
  tabs.SwapTabs(0, 3);
  EXPECT_EQ(tabs.GetTabWnd(2), first) << "no swap with a tab past the end";
  EXPECT_TRUE(parent().heard.empty());
}

TEST_F(TabModelTest, RemovingTheLastTabRestartsTheIds) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 0);
  EXPECT_EQ(tabs.GetTabID(1), 2);
  tabs.RemoveTab(1);
  // The id counter restarts only once the strip is empty, so both tabs have to go before the next
  // one is added.
  tabs.RemoveTab(0, FALSE);
  EXPECT_EQ(tabs.GetTabsNum(), 0);
  tabs.AddTab(Page(7), "again");
  EXPECT_EQ(tabs.GetTabID(0), 1);
}

TEST_F(TabModelTest, TheFrameHearsWhatTheParentHears) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  // Only the frame's record is cleared; the parent's must already be empty after the setup for the
  // last check to hold.
  frame().heard.clear();
  tabs.SetActiveTab(2);
  EXPECT_EQ(frame().heard, (std::vector<std::string>{"changing 2", "change 2"}));
  EXPECT_EQ(parent().heard, (std::vector<std::string>{"changing 2", "change 2"}));
}

TEST_F(TabModelTest, AVetoKeepsTheActiveTab) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  // One veto is raised at a time, so either the parent or the frame alone must be enough to stop
  // the change.
  for (auto* who : {&parent().veto, &frame().veto}) {
    *who = true;
    EXPECT_FALSE(tabs.SetActiveTab(2));
    EXPECT_EQ(tabs.GetActiveTab(), 0);
    EXPECT_TRUE(tabs.GetTabWnd(0)->IsWindowVisible());
    EXPECT_FALSE(tabs.GetTabWnd(2)->IsWindowVisible());
    *who = false;
  }
  // With both vetoes lowered the same call succeeds, so the refusals above came from the vetoes.
  EXPECT_TRUE(tabs.SetActiveTab(2));
}

TEST_F(TabModelTest, AWindowWithoutAnIdIsRefused) {
  CKitTabWnd& tabs = MakeTabs(1, {}, 0);
  // The control id -1 counts as no id; appending by text, appending by number and inserting must
  // each leave the strip at one tab.
  CWnd* noId = Page((UINT)-1);
  EXPECT_FALSE(tabs.AddTab(noId, "no id"));
  EXPECT_FALSE(tabs.AddTab(noId, 16032u));
  tabs.InsertTab(noId, 16032u, 0);
  EXPECT_EQ(tabs.GetTabsNum(), 1);
}

TEST_F(TabModelTest, BadIndexesAnswerTheirNeutralValues) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 0);
  CString label;
  // Starts non-empty, so the check below proves that a failed GetTabRect clears the rectangle.
  CRect rect(1, 1, 2, 2);
  // The nearest indexes on either side of the valid range 0 to 1.
  for (int bad : {-1, 2}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabs.RemoveTab(bad));
    EXPECT_FALSE(tabs.ShowTab(bad));
    EXPECT_FALSE(tabs.SetActiveTab(bad));
    EXPECT_FALSE(tabs.GetTabRect(bad, rect));
    EXPECT_TRUE(rect.IsRectEmpty());
    EXPECT_EQ(tabs.GetTabWnd(bad), nullptr);
    EXPECT_EQ(tabs.GetTabID(bad), -1);
    EXPECT_FALSE(tabs.SetTabIcon(bad, 1));
    EXPECT_FALSE(tabs.EnsureVisible(bad));
  }
  EXPECT_FALSE(tabs.SetTabLabel(0, "")) << "a tab keeps a label";
  EXPECT_EQ(tabs.GetTabsNum(), 2);
}

TEST_F(TabModelTest, LabelsIconsAndWindowsFollowTheTab) {
  CKitTabWnd& tabs = MakeTabs(2, {}, 0);
  EXPECT_TRUE(tabs.SetTabLabel(1, "Renamed"));
  CString text;
  // Renaming the tab also sets the caption of its window.
  tabs.GetTabWnd(1)->GetWindowText(text);
  EXPECT_EQ(text, CString("Renamed"));
  EXPECT_TRUE(tabs.SetTabIconOnly(1, TRUE));
  EXPECT_TRUE(tabs.GetTabLabel(1, text));
  EXPECT_EQ(text, CString("")) << "an icon-only tab reads as unlabelled";
  EXPECT_EQ(tabs.GetTabFromHwnd(tabs.GetTabWnd(1)->GetSafeHwnd()), 1);
  EXPECT_EQ(tabs.GetTabByID(tabs.GetTabID(1)), 1);
  CKitTabInfo* info = nullptr;
  EXPECT_EQ(tabs.FindTabByBarID(tabs.GetTabWnd(1)->GetDlgCtrlID(), info), 1);
  EXPECT_EQ(info, tabs.m_arTabs[1]);
  // A miss answers 0, which is also a valid index; only the null info tells the two apart.
  EXPECT_EQ(tabs.FindTabByBarID(4242, info), 0);
  EXPECT_EQ(info, nullptr);
}

// Heights: text alone gives the text height + 5; images 7 more than their
// own height when that is larger.
TEST_F(TabModelTest, StripHeightFromTextAndImages) {
  CKitTabWnd& tabs = MakeTabs(1, {}, 0);
  const int text = globalData.GetTextHeight() + 5;
  EXPECT_EQ(tabs.GetTabsHeight(), text);
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 0, 1));
  CBitmap bitmap;
  CWindowDC screen(nullptr);
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 16, 16));
  images.Add(&bitmap, RGB(255, 0, 255));
  ASSERT_TRUE(tabs.AttachImageList(images.GetSafeHandle()));
  EXPECT_EQ(tabs.GetImageSize(), CSize(16, 16));
  // A 16 pixel image needs 16 + 7 = 23. A text height of 13 gives 18, so the image decides; one of
  // 20 gives 25, so the text does.
  EXPECT_EQ(tabs.GetTabsHeight(), std::max(23, text));
  EXPECT_TRUE(tabs.SetTabIcon(0, 0));
  EXPECT_TRUE(tabs.HasImage(0));

  // An own icon copies the icon and widens the image to a small icon.
  HICON icon = ::LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_TRUE(tabs.SetTabHicon(0, icon));
  EXPECT_NE(tabs.GetTabHicon(0), nullptr);
  EXPECT_NE(tabs.GetTabHicon(0), icon);
  // The tab's own icon replaces the image index 0 set above, which now reads as -1.
  EXPECT_EQ(tabs.GetTabIcon(0), (UINT)-1);
  EXPECT_GE(tabs.GetImageSize().cx, globalData.sizeSmallIcon.cx);
  tabs.ResetImageList();
  EXPECT_EQ(tabs.GetImageList(), nullptr);
  EXPECT_EQ(tabs.GetTabsHeight(), text);
}

TEST_F(TabModelTest, SizeOfTheLargestWindow) {
  CKitTabWnd& tabs = MakeTabs(0, {}, -1);
  EXPECT_EQ(tabs.GetMaxWindowSize(), CSize(0, 0));
  // Turned off before the pages are added, so that they keep the sizes given to them here.
  tabs.AutoSizeWindow(FALSE);
  CWnd* wide = Page(50);
  wide->MoveWindow(0, 0, 120, 30);
  CWnd* tall = Page(51);
  tall->MoveWindow(0, 0, 40, 90);
  tabs.AddTab(wide, "wide");
  tabs.AddTab(tall, "tall");
  // Width and height are maximised separately: 120 comes from the wide page and 90 from the tall
  // one, and neither page has both.
  EXPECT_EQ(tabs.GetMaxWindowSize(), CSize(120, 90));
}

// Closing a tab window that holds control bars frees every tab record once,
// the bars' too (AddressSanitizer reports a leak or a double delete).
TEST_F(TabModelTest, DestroyingTheWindowReleasesEveryRecord) {
  CKitTabWnd& tabs = MakeTabs(0, {}, -1);
  // The release of the windows checked below depends on this flag, which is on without being set
  // here.
  ASSERT_TRUE(tabs.m_bAutoDestroyWindow);
  for (UINT id : {301u, 302u}) {
    auto* bar = new kit::SizedBar(CSize(50, 20));
    ASSERT_TRUE(bar->Create(&tabs, id));
    bars_.push_back(bar);
    EXPECT_TRUE(tabs.AddTab(bar, "bar"));
  }
  tabs.AddTab(Page(303), "page");
  // The handle is taken while the bar still exists; after DropTabs only the handle value is used,
  // not the bar object.
  const HWND first = bars_[0]->GetSafeHwnd();
  DropTabs();
  EXPECT_FALSE(::IsWindow(first)) << "the windows go with their tabs";
}

}  // namespace
