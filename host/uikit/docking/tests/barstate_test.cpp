// Bars' own state: what a new bar answers, its registry state under the keys
// the bars use, and the sizes a row may stretch a bar by.
#include <gtest/gtest.h>

#include <climits>

#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitregistry.h"
#include "kitregistrykit.h"

namespace {

// Sets fields on small bars, sends them through saving, loading, layout and creation, and compares
// what comes back. The registry tests write with one bar and mostly read with a fresh one, so a
// value can only have travelled through the registry. SetUp and TearDown delete the whole tree, so
// each test starts with no saved state. The geometry tests need no saved state and work from
// rectangles alone.
class BarStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetRegistryKey("Norvale");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }
  void TearDown() override { SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale"); }

  // Opens the key and never creates it, so asking cannot make the answer true. Any failure to open
  // counts as a missing key.
  static bool KeyExists(const char* path) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
  }

  // This name and the key set in SetUp form the start of the registry paths that the tests below
  // spell out.
  CWinApp app_{"Zerovid"};
};

TEST_F(BarStateTest, NewBarAnswersItsDefaults) {
  CKitControlBar bar;
  CSize minimum;
  bar.GetMinSize(minimum);
  EXPECT_EQ(minimum, CSize(1, 1));
  EXPECT_EQ(bar.m_nMRUWidth, 32767);
  EXPECT_EQ(bar.GetBorders(), CRect(6, 2, 6, 2));
  const CKitRecentDockInfo& recent = bar.GetRecentDockInfo();
  EXPECT_EQ(recent.m_rectRecentFloatingRect, CRect(10, 10, 110, 110));
  EXPECT_EQ(recent.m_dwRecentAlignmentToFrame, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_EQ(recent.m_nRecentRowIndex, 0);
  EXPECT_EQ(recent.m_recentSliderInfo.m_rectDockedRect, CRect(0, 0, 30, 30));
  EXPECT_EQ(recent.m_recentSliderInfo.m_nRecentPercent, 50);
  EXPECT_TRUE(recent.m_recentSliderInfo.m_bIsRecentLeftBar);
  // A stretched bar answers 32767 along its length and 0 across it: the width when horizontal, the
  // height when vertical. Unstretched, this bare bar asks for no room at all.
  EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), CSize(32767, 0));
  EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE), CSize(0, 32767));
  EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), CSize(0, 0));
  EXPECT_TRUE(bar.AllowsSiblingBars());
  bar.SetExclusiveRow();
  EXPECT_FALSE(bar.AllowsSiblingBars());
}

TEST_F(BarStateTest, StateKeysKeepIndexAndIdApart) {
  // The index is written in decimal and the id in lower-case hex after a second dash, so 59393
  // with 0x1A ends in "59393-1a". An id of (UINT)-1 leaves the second part out.
  struct Case {
    int index;
    UINT id;
    const char* key;
  } cases[] = {
      {59393, (UINT)-1, "P\\KitBaseControlBar-59393"},
      {59393, 0x1A, "P\\KitBaseControlBar-59393-1a"},
      // Without the separator these two would share "KitBaseControlBar-123".
      {1, 0x23, "P\\KitBaseControlBar-1-23"},
      {12, 0x3, "P\\KitBaseControlBar-12-3"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(CKitBaseControlBar::FormatStateKey("P\\", "KitBaseControlBar", c.index, c.id), c.key);

  // Two bars whose keys once collided keep their own values.
  kit::DockFrame frame(CSize(300, 200));
  kit::SizedBar one(CSize(50, 20)), two(CSize(50, 20));
  ASSERT_TRUE(one.Create(&frame.wnd(), 101));
  ASSERT_TRUE(two.Create(&frame.wnd(), 102));
  one.m_nMRUWidth = 111;
  two.m_nMRUWidth = 222;
  // The index and id passed here choose the key, not the control ids 101 and 102 the bars were
  // created with.
  ASSERT_TRUE(one.SaveState(nullptr, 1, 0x23));
  ASSERT_TRUE(two.SaveState(nullptr, 12, 0x3));
  kit::SizedBar back(CSize(50, 20));
  // This bar has no window; with the index given, loading does not need one. The second load below
  // replaces what the first one brought.
  ASSERT_TRUE(back.LoadState(nullptr, 1, 0x23));
  EXPECT_EQ(back.m_nMRUWidth, 111);
  ASSERT_TRUE(back.LoadState(nullptr, 12, 0x3));
  EXPECT_EQ(back.m_nMRUWidth, 222);
}

TEST_F(BarStateTest, SavedStateComesBackInAFreshBar) {
  kit::DockFrame frame(CSize(400, 300));
  CKitDockBar* top = frame.AddDockBar(CBRS_ALIGN_TOP);
  ASSERT_NE(top, nullptr);
  kit::SizedBar first(CSize(100, 24)), second(CSize(80, 20));
  ASSERT_TRUE(first.Create(&frame.wnd(), 201));
  ASSERT_TRUE(second.Create(&frame.wnd(), 202));
  ASSERT_TRUE(top->DockControlBar(&first, DOCK_BY_NONE));
  ASSERT_TRUE(top->DockControlBar(&second, DOCK_BY_NONE));
  // Each bar docked by DOCK_BY_NONE got a row of its own. The second therefore has row index 1 and
  // starts below the 24 pixels of the first, at (0, 24, 80, 44), which the loaded state must
  // repeat.
  ASSERT_EQ(top->GetRows().GetCount(), 2);

  second.m_nMRUWidth = 77;
  second.m_bPinState = 1;
  second.GetRecentDockInfo().m_rectRecentFloatingRect = CRect(5, 6, 205, 106);
  ASSERT_TRUE(second.SaveState(nullptr));

  // The values sit under the keys the bars format, "IsVisible" under the base key.
  EXPECT_TRUE(KeyExists("SOFTWARE\\Norvale\\Zerovid\\ZIDControlBars\\KitControlBar-202"));
  EXPECT_TRUE(KeyExists("SOFTWARE\\Norvale\\Zerovid\\KitBaseControlBars\\KitBaseControlBar-202"));

  kit::SizedBar fresh(CSize(80, 20));
  // The same control id leads LoadState to the same keys. WS_VISIBLE is left out so that the
  // window's own visibility, FALSE, differs from the remembered one, TRUE, and the checks at the
  // end can tell them apart.
  ASSERT_TRUE(fresh.Create(&frame.wnd(), 202, WS_CHILD));
  ASSERT_TRUE(fresh.LoadState(nullptr));
  EXPECT_EQ(fresh.m_nID, 202u);
  EXPECT_EQ(fresh.m_nMRUWidth, 77);
  EXPECT_EQ(fresh.m_bPinState, 1);
  EXPECT_FALSE(fresh.m_bRecentFloatingState);
  const CKitRecentDockInfo& recent = fresh.GetRecentDockInfo();
  EXPECT_EQ(recent.m_rectRecentFloatingRect, CRect(5, 6, 205, 106));
  EXPECT_EQ(recent.m_dwRecentAlignmentToFrame, static_cast<DWORD>(CBRS_ALIGN_TOP));
  EXPECT_EQ(recent.m_nRecentRowIndex, 1);
  // The docked rectangle is kept in the dock bar's client coordinates.
  EXPECT_EQ(fresh.m_rectSavedDocked, CRect(0, 24, 80, 44));
  EXPECT_EQ(recent.m_recentSliderInfo.m_rectDockedRect, CRect(0, 24, 80, 44));
  EXPECT_TRUE(fresh.GetRecentVisibleState());
  EXPECT_TRUE(fresh.IsRestoredFromRegistry());

  // While a loaded layout is applied, a bar answers its remembered visibility.
  EXPECT_FALSE(fresh.IsVisible());
  CKitDockManager::m_bRestoringLayout = TRUE;
  EXPECT_TRUE(fresh.IsVisible());
  // The flag is static, so left on it would change what bars answer in later tests.
  CKitDockManager::m_bRestoringLayout = FALSE;
}

// A value that does not reach the registry fails the save, whichever of the
// bar's values it is; the others are still written.
TEST_F(BarStateTest, RefusedValueFailsTheSave) {
  kit::DockFrame frame(CSize(300, 200));
  kit::SizedBar bar(CSize(50, 20));
  ASSERT_TRUE(bar.Create(&frame.wnd(), 203));
  for (const char* name : {"IsVisible", "MRUWidth", "RectRecentFloat", "ID"}) {
    SCOPED_TRACE(name);
    // Refuses one value per pass and ends with the pass, which is why the plain save after the
    // loop succeeds.
    kit::RefusedValues refused({name});
    EXPECT_FALSE(bar.SaveState(nullptr));
    // One refusal shows that the save did try to write this value, so its failure comes from here.
    EXPECT_EQ(kit::RefusedValues::Refusals(), 1);
  }
  EXPECT_TRUE(bar.SaveState(nullptr));
}

// A damaged row index would have the restored layout add rows until it
// existed, or look for a row before the first: the bar keeps its row.
TEST_F(BarStateTest, ARowIndexNoLayoutHasIsNotTaken) {
  kit::DockFrame frame(CSize(300, 200));
  kit::SizedBar bar(CSize(50, 20));
  ASSERT_TRUE(bar.Create(&frame.wnd(), 204));
  bar.GetRecentDockInfo().m_nRecentRowIndex = 2;
  ASSERT_TRUE(bar.SaveState(nullptr));
  const char* key = "SOFTWARE\\Norvale\\Zerovid\\ZIDControlBars\\KitControlBar-204";
  // The first three are refused and 7 is the control that must be taken. The saved index was 2, so
  // a 0 below is the fresh bar's default and not the old value.
  for (const int damaged : {-1, 256, INT_MAX, 7}) {
    SCOPED_TRACE(damaged);
    HKEY h = nullptr;
    // Opens without creating, so the key must already be there from SaveState.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_WRITE, &h), ERROR_SUCCESS);
    const DWORD value = static_cast<DWORD>(damaged);
    RegSetValueEx(h, "RecentRowIndex", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
    kit::SizedBar fresh(CSize(50, 20));
    ASSERT_TRUE(fresh.Create(&frame.wnd(), 204, WS_CHILD));
    // The load still succeeds: a bad row index is dropped by itself and does not reject the rest
    // of the state.
    ASSERT_TRUE(fresh.LoadState(nullptr));
    EXPECT_EQ(fresh.GetRecentDockInfo().m_nRecentRowIndex, damaged == 7 ? 7 : 0);
  }
}

TEST_F(BarStateTest, MissingKeyLeavesEveryField) {
  kit::SizedBar bar(CSize(50, 20));
  // Differs from the default 32767, so a load that reset the field would show.
  bar.m_nMRUWidth = 5;
  bar.m_bRecentVisible = TRUE;
  EXPECT_FALSE(bar.LoadState(nullptr, 7));
  EXPECT_EQ(bar.m_nMRUWidth, 5);
  EXPECT_EQ(bar.GetRecentDockInfo().m_rectRecentFloatingRect, CRect(10, 10, 110, 110));
  EXPECT_TRUE(bar.m_bRecentVisible);
  EXPECT_FALSE(bar.IsRestoredFromRegistry());
}

TEST_F(BarStateTest, InsideRectLosesBordersAndGripperWhenDocked) {
  CKitControlBar bar;
  // All cases start from (0, 0, 100, 40). The default borders take 6 at the ends and 2 at the
  // sides, which gives (6, 2, 94, 38) horizontally and (2, 6, 98, 34) vertically. CBRS_BORDER_ANY
  // takes one more pixel on every edge. The gripper takes another 7 at the leading end: the left
  // goes from 7 to 14 when horizontal, the top from 7 to 14 when vertical.
  struct Case {
    DWORD style;
    BOOL horz;
    CRect expected;
  } cases[] = {
      {0, TRUE, CRect(6, 2, 94, 38)},
      {0, FALSE, CRect(2, 6, 98, 34)},
      {CBRS_BORDER_ANY, TRUE, CRect(7, 3, 93, 37)},
      {CBRS_BORDER_ANY | CBRS_GRIPPER, TRUE, CRect(14, 3, 93, 37)},
      {CBRS_BORDER_ANY | CBRS_GRIPPER, FALSE, CRect(3, 14, 97, 33)},
  };
  for (const Case& c : cases) {
    bar.SetBarStyle(c.style);
    CRect r(0, 0, 100, 40);
    bar.CalcInsideRect(r, c.horz);
    EXPECT_EQ(r, c.expected) << std::hex << c.style << " " << c.horz;
  }
}

TEST_F(BarStateTest, StretchStaysWithinMinimumAndLayout) {
  kit::DockFrame frame(CSize(400, 200));
  // A layout width of 100 and a minimum of 40 leave 60 pixels to give up or win back.
  kit::SizedBar bar(CSize(100, 20), CSize(20, 100), CSize(40, 20));
  ASSERT_TRUE(bar.Create(&frame.wnd(), 301));
  bar.SetBarAlignment(CBRS_ALIGN_TOP);
  bar.UpdateLayoutRect();
  // With no deferred batch to join, the bar moves at once, so its placement can be read right
  // after each call.
  HDWP none = nullptr;
  EXPECT_EQ(bar.StretchBar(0, none), 0);
  EXPECT_EQ(bar.StretchBar(5, none), 0);  // already at its full layout size
  // The answer is the change made, not the one asked for: from 100 the bar can lose only 60 before
  // it reaches 40.
  EXPECT_EQ(bar.StretchBar(-100, none), -60);
  EXPECT_EQ(bar.Placed().Width(), 40);
  EXPECT_EQ(bar.GetAvailableExpandSize(), 60);
  EXPECT_EQ(bar.StretchBar(500, none), 60);
  EXPECT_EQ(bar.Placed().Width(), 100);

  // ResizeToRect answers the real change and keeps the minimum.
  CRect want = bar.Placed();
  // ResizeToRect takes screen coordinates, while Placed answers in those of the parent.
  frame.wnd().ClientToScreen(want);
  CRect smaller(want.left, want.top, want.left + 10, want.bottom);
  EXPECT_EQ(bar.ResizeToRect(smaller, FALSE), CSize(-60, 0));
  EXPECT_EQ(bar.Placed().Width(), 40);
  CRect tiny(want.left, want.top, want.left + 10, want.bottom);
  // TRUE sets the minimum aside: the bar goes from 40 to 10 and answers -30.
  EXPECT_EQ(bar.ResizeToRect(tiny, TRUE), CSize(-30, 0));
  // The bar is now 10 wide. The 5 asked for is lifted to the minimum of 40, which is 30 more than
  // it has; the height is already at its minimum of 20.
  EXPECT_EQ(bar.CalcSizeDelta(CRect(0, 0, 5, 5)), CSize(30, 0));
}

TEST_F(BarStateTest, CreationSeedsTheRecentPlacesAndTheDockSite) {
  kit::DockSiteHost host(CSize(400, 300));
  CKitControlBar bar, twin;
  ASSERT_TRUE(bar.Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_GRIPPER, CRect(10, 20, 110, 44),
                         host.get(), 610));
  EXPECT_EQ(bar.GetDockSiteFrameWnd(), host.get());
  EXPECT_EQ(bar.m_nID, 610u);
  EXPECT_EQ(bar.GetBarStyle() & (CBRS_ALIGN_TOP | CBRS_GRIPPER), static_cast<DWORD>(CBRS_ALIGN_TOP | CBRS_GRIPPER));
  // The gripper bit belongs to the bar style only; in a window style the same bit means
  // WS_DLGFRAME. WS_CLIPSIBLINGS, checked next, was not passed in and is added by the creation.
  EXPECT_EQ(bar.GetStyle() & CBRS_GRIPPER, 0u);
  EXPECT_TRUE(bar.GetStyle() & WS_CLIPSIBLINGS);
  CRect screen(10, 20, 110, 44);
  host->ClientToScreen(screen);
  // The rectangle given at creation, turned into screen coordinates, becomes the first place to
  // float to.
  EXPECT_EQ(bar.GetRecentDockInfo().m_rectRecentFloatingRect, screen);
  // A second bar with the same id is made all the same.
  ASSERT_TRUE(host.manager().AddControlBar(&bar));
  // The first bar is already listed with the dock manager under 610, so this creation does meet a
  // duplicate.
  EXPECT_TRUE(twin.Create(nullptr, WS_CHILD, CRect(0, 0, 10, 10), host.get(), 610));
}

}  // namespace
