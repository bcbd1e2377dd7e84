// Tabbed docking bars in a frame: panes docked onto panes, tabbed bars
// merged, the close button, the caption, the last tab leaving, detaching,
// tabs sent home by a double click into their docked or floating group, the
// position and bars menus of a group, auto-colours shared by all bars, and
// the docking wrapper's caption and classes.
#include <gtest/gtest.h>
#include <win/archivetest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitregistry.h"
#include "kitslider.h"
#include "kittabs.h"
#include "kittoolbar.h"
#include "kittoolbarbutton.h"

namespace {

using Pane = CKitDockingControlBar;

// A tabbed bar and a wrapper of a program's own classes.
class OwnTabbedBar : public CKitTabbedControlBar {
  DECLARE_DYNCREATE(OwnTabbedBar)
};
IMPLEMENT_DYNCREATE(OwnTabbedBar, CKitTabbedControlBar)

class OwnWrapper : public CKitDockingCBWrapper {
  DECLARE_DYNCREATE(OwnWrapper)
 public:
  OwnWrapper() { SetTabbedBarRTC(RUNTIME_CLASS(OwnTabbedBar)); }
};
IMPLEMENT_DYNCREATE(OwnWrapper, CKitDockingCBWrapper)

class TabbedBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  // The docking mode for one test.
  struct DockModeScope {
    int saved = CKitDockManager::m_nDockMode;
    explicit DockModeScope(int mode) { CKitDockManager::m_nDockMode = mode; }
    ~DockModeScope() { CKitDockManager::m_nDockMode = saved; }
  };
  static CPoint TabCentre(CKitTabWnd* tabs, int iTab) {
    CRect rect;
    EXPECT_TRUE(tabs->GetTabRect(iTab, rect));
    CPoint p = rect.CenterPoint();
    tabs->ClientToScreen(&p);
    return p;
  }
  // Press, four moves on the way, release.
  static void DragMouse(CPoint from, CPoint to) {
    nv::test::MouseMove(from.x, from.y);
    nv::test::RunUntilIdle();
    nv::test::MouseDown(from.x, from.y);
    nv::test::RunUntilIdle();
    for (int i = 1; i <= 4; ++i) {
      nv::test::MouseMove(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
      nv::test::RunUntilIdle();
    }
    nv::test::MouseUp(to.x, to.y);
    nv::test::RunUntilIdle();
  }
  std::unique_ptr<Pane> Make(UINT id, const char* caption, DWORD barStyle = BAR_STYLE_ALL) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(0, 0, 200, 150), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, barStyle));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    return pane;
  }
  std::unique_ptr<Pane> Docked(UINT id, const char* caption, DWORD barStyle = BAR_STYLE_ALL) {
    auto pane = Make(id, caption, barStyle);
    EXPECT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_LEFT));
    nv::test::RunUntilIdle();
    return pane;
  }
  static CKitTabbedControlBar* TabbedBarOf(Pane* pane) {
    CWnd* tabs = pane->GetParent();
    return tabs != nullptr ? DYNAMIC_DOWNCAST(CKitTabbedControlBar, tabs->GetParent()) : nullptr;
  }
  // A double click on a docked bar's caption: true once it floats.
  static bool FloatByDoubleClick(CKitDockingControlBar* bar) {
    CRect w;
    bar->GetWindowRect(w);
    nv::test::DoubleClick(w.left + 20, w.top + bar->GetCaptionHeight() / 2);
    nv::test::RunUntilIdle();
    return bar->GetParentMiniFrame(TRUE) != nullptr;
  }
  // A double click on a floating frame's caption, clear of its buttons.
  static void DoubleClickCaption(CKitMiniFrameWnd* mini) {
    CRect frame, caption;
    mini->GetWindowRect(frame);
    mini->GetCaptionRect(caption);
    nv::test::DoubleClick(frame.left + caption.left + 10, frame.top + caption.CenterPoint().y);
    nv::test::RunUntilIdle();
  }
  static std::string Caption(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return static_cast<LPCTSTR>(text);
  }

  kit::DockSiteHost host_{CSize(800, 600)};
};

// A pane docked onto a docked pane: a tabbed control bar takes the target's
// place in the layout with both as tabs, the new one active; the caption
// follows the active tab.
TEST_F(TabbedBarTest, DockingAPaneOntoAPaneMakesATabbedBar) {
  auto stats = Docked(2001, "Statistics");
  const CRect place = host_.Placed(stats.get());
  CKitSlider* slider = stats->GetDefaultSlider();
  auto info = Make(2002, "Transfer Information");
  CKitDockingControlBar* tabbed = nullptr;
  ASSERT_EQ(info->AttachToTabWnd(stats.get(), DOCK_ON_LOAD, TRUE, &tabbed), info.get());
  nv::test::RunUntilIdle();
  auto* bar = DYNAMIC_DOWNCAST(CKitTabbedControlBar, tabbed);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(TabbedBarOf(stats.get()), bar);
  EXPECT_EQ(TabbedBarOf(info.get()), bar);
  EXPECT_TRUE(stats->IsTabbed());
  EXPECT_EQ(bar->GetDefaultSlider(), slider);
  EXPECT_EQ(stats->GetDefaultSlider(), nullptr);
  EXPECT_EQ(host_.Placed(bar), place);
  CObList listed;
  host_.manager().GetControlBarList(listed, FALSE);
  EXPECT_EQ(listed.Find(stats.get()), nullptr) << "the tab left the frame's list";
  EXPECT_NE(listed.Find(bar), nullptr);
  EXPECT_EQ(host_.manager().FindControlBarById(2001, FALSE), stats.get()) << "a tab is found by its id";
  CKitTabWnd* tabs = bar->GetTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 2);
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  EXPECT_EQ(Caption(bar), "Transfer Information");
  EXPECT_GT(tabs->GetTabsHeight(), 0) << "two tabs show the strip";
  EXPECT_TRUE(info->IsWindowVisible());
  EXPECT_FALSE(stats->IsWindowVisible());

  ASSERT_TRUE(tabs->SetActiveTab(0));
  EXPECT_EQ(Caption(bar), "Statistics");
  bar->SetCaptionFollowsTab(FALSE);
  tabs->SetActiveTab(1);
  EXPECT_EQ(Caption(bar), "Statistics");

  // A third pane dropped onto a tab goes into the same bar.
  auto phy = Make(2003, "PHY PIB");
  ASSERT_EQ(phy->AttachToTabWnd(stats.get(), DOCK_ON_LOAD, FALSE), phy.get());
  EXPECT_EQ(tabs->GetTabsNum(), 3);
  EXPECT_EQ(tabs->GetActiveTab(), 1);
}

// A floating toolbar taken into a tabbed bar floats no more: it is laid out
// and answers as a bar in its tab, not as one in a floating frame.
TEST_F(TabbedBarTest, AFloatingToolbarTakenIntoATabbedBarFloatsNoMore) {
  auto stats = Docked(2261, "Statistics");
  auto info = Make(2262, "Information");
  CKitDockingControlBar* tabbed = nullptr;
  ASSERT_EQ(info->AttachToTabWnd(stats.get(), DOCK_ON_LOAD, TRUE, &tabbed), info.get());
  auto* bar = DYNAMIC_DOWNCAST(CKitTabbedControlBar, tabbed);
  ASSERT_NE(bar, nullptr);
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, 2263));
  toolbar.SetEnabledAlignment(CBRS_ALIGN_ANY);
  toolbar.InsertButton(new CKitToolbarButton(2264, 0, "Go"));
  host_->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  ASSERT_FALSE(toolbar.IsFloating());
  ASSERT_TRUE(toolbar.FloatControlBar(CRect(300, 300, 400, 340), DOCK_BY_DOUBLE_CLICK, TRUE));
  nv::test::RunUntilIdle();
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, toolbar.GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  ASSERT_TRUE(toolbar.IsFloating());

  ASSERT_TRUE(bar->AddTab(&toolbar, TRUE, TRUE, TRUE));
  mini->RemoveControlBar(&toolbar);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(toolbar.IsFloating());
  EXPECT_TRUE(bar->RemoveControlBar(&toolbar));
  toolbar.DestroyWindow();
}

// Showing a tab with activation makes it the group's active tab (the View
// menu's toggle does so); hiding it takes it off the strip and the group
// shows another. A tab counts as visible while its tab shows on the strip,
// also behind the active one, so that the View menu's toggle hides a back
// tab instead of bringing it forward.
TEST_F(TabbedBarTest, ShowingATabActivatesItAndHidingItTakesItOffTheStrip) {
  auto stats = Docked(2021, "Statistics");
  auto info = Make(2022, "Transfer Information");
  auto system = Make(2023, "System Information");
  CKitDockingControlBar* tabbed = nullptr;
  ASSERT_NE(info->AttachToTabWnd(stats.get(), DOCK_ON_LOAD, FALSE, &tabbed), nullptr);
  ASSERT_NE(system->AttachToTabWnd(tabbed, DOCK_ON_LOAD, FALSE, &tabbed), nullptr);
  nv::test::RunUntilIdle();
  CKitTabWnd* tabs = TabbedBarOf(stats.get())->GetTabWnd();
  ASSERT_EQ(tabs->GetActiveTab(), 0);
  EXPECT_FALSE(system->IsWindowVisible()) << "behind the active tab";
  EXPECT_TRUE(system->IsVisible()) << "its tab shows";
  EXPECT_TRUE(stats->IsVisible());

  // The View menu's toggle on a back tab: it goes, the active tab stays.
  info->ShowControlBar(!info->IsVisible(), FALSE, TRUE);
  EXPECT_FALSE(tabs->IsTabVisible(1));
  EXPECT_FALSE(info->IsVisible());
  EXPECT_EQ(tabs->GetActiveTab(), 0);
  info->ShowControlBar(!info->IsVisible(), FALSE, TRUE);
  EXPECT_TRUE(info->IsVisible());
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  ASSERT_TRUE(tabs->SetActiveTab(0));

  // While the whole group is out of sight no tab is visible.
  CKitTabbedControlBar* group = TabbedBarOf(system.get());
  group->ShowWindow(SW_HIDE);
  EXPECT_FALSE(system->IsVisible());
  EXPECT_FALSE(stats->IsVisible());
  group->ShowWindow(SW_SHOW);

  system->ShowControlBar(TRUE, FALSE, TRUE);
  EXPECT_EQ(tabs->GetActiveTab(), 2);
  EXPECT_TRUE(system->IsVisible());
  EXPECT_EQ(Caption(TabbedBarOf(system.get())), "System Information");

  system->ShowControlBar(FALSE, FALSE, FALSE);
  EXPECT_FALSE(tabs->IsTabVisible(2));
  EXPECT_NE(tabs->GetActiveTab(), 2);
  EXPECT_FALSE(system->IsVisible());
  system->ShowControlBar(TRUE, FALSE, TRUE);
  EXPECT_TRUE(tabs->IsTabVisible(2));
  EXPECT_EQ(tabs->GetActiveTab(), 2);
}

// A floating pane dropped on a docked pane's caption joins it as a tab and
// its empty frame goes out of sight (kept while the pane may return to it).
TEST_F(TabbedBarTest, AFloatingPaneDroppedOnACaptionBecomesATab) {
  auto stats = Docked(2011, "Statistics");
  auto mac = Make(2012, "MAC PIB");
  ASSERT_TRUE(mac->FloatControlBar(CRect(400, 300, 600, 450), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, mac->GetParentMiniFrame(TRUE));
  ASSERT_NE(multi, nullptr);
  const HWND frame = multi->GetSafeHwnd();
  CRect caption;
  stats->GetWindowRect(caption);
  nv::test::MouseMove(caption.CenterPoint().x, caption.top + 5);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(multi->DockFrameToTarget(2, stats.get(), DOCK_BY_MOUSE));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(frame) && ::IsWindowVisible(frame));
  ASSERT_NE(TabbedBarOf(mac.get()), nullptr);
  EXPECT_EQ(TabbedBarOf(mac.get()), TabbedBarOf(stats.get()));
}

// A tabbed bar dropped onto another hands over its tabs in order, keeping
// their visibility and detachability, and goes.
TEST_F(TabbedBarTest, MergingTabbedBars) {
  auto a = Docked(2021, "A");
  auto b = Make(2022, "B");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  auto c = Make(2023, "C");
  auto d = Make(2024, "D");
  ASSERT_TRUE(c->FloatControlBar(CRect(400, 300, 600, 450), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  CKitDockingControlBar* second = nullptr;
  d->AttachToTabWnd(c.get(), DOCK_ON_LOAD, TRUE, &second);
  ASSERT_NE(second, nullptr);
  auto* secondBar = DYNAMIC_DOWNCAST(CKitTabbedControlBar, second);
  secondBar->GetTabWnd()->EnableTabDetach(1, FALSE);
  const HWND gone = second->GetSafeHwnd();
  CKitTabbedControlBar* first = TabbedBarOf(a.get());
  EXPECT_FALSE(first->AddTab(second));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(gone));
  CKitTabWnd* tabs = first->GetTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 4);
  EXPECT_EQ(tabs->GetTabWnd(2), c.get());
  EXPECT_EQ(tabs->GetTabWnd(3), d.get());
  EXPECT_FALSE(tabs->IsTabDetachable(3));
  EXPECT_TRUE(tabs->IsTabDetachable(2));
}

// The close button hides the active pane only, after asking the frame; the
// frame may keep it; the last visible pane closes the whole bar.
TEST_F(TabbedBarTest, CloseButtonHidesTheActivePane) {
  auto a = Docked(2031, "A");
  auto b = Make(2032, "B");
  auto c = Make(2033, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, FALSE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  CKitTabWnd* tabs = bar->GetTabWnd();
  ASSERT_EQ(tabs->GetActiveTab(), 2);

  host_->closeMessageAnswer = 1;
  bar->OnPressCloseButton();
  EXPECT_EQ(host_->closeMessages, 1);
  EXPECT_EQ(tabs->GetVisibleTabsNum(), 3) << "the frame handled it";

  host_->closeMessageAnswer = 0;
  bar->OnPressCloseButton();
  EXPECT_FALSE(tabs->IsTabVisible(2));
  EXPECT_EQ(tabs->GetVisibleTabsNum(), 2);
  EXPECT_TRUE(bar->IsWindowVisible());
  bar->OnPressCloseButton();
  EXPECT_EQ(tabs->GetVisibleTabsNum(), 1);
  bar->OnPressCloseButton();
  nv::test::RunUntilIdle();
  EXPECT_FALSE(bar->IsVisible()) << "the last pane closes the bar";
}

// Removing every pane of a floating tabbed bar destroys it; its frame is
// gone from sight.
TEST_F(TabbedBarTest, TheLastTabLeavingDestroysAFloatingBar) {
  auto a = Make(2041, "A");
  ASSERT_TRUE(a->FloatControlBar(CRect(300, 200, 500, 350), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto b = Make(2042, "B");
  CKitDockingControlBar* tabbed = nullptr;
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE, &tabbed);
  ASSERT_NE(tabbed, nullptr);
  CWnd* mini = tabbed->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  const HWND frame = mini->GetSafeHwnd(), bar = tabbed->GetSafeHwnd();
  auto* tabbedBar = static_cast<CKitBaseTabbedBar*>(tabbed);
  for (Pane* pane : {a.get(), b.get()}) {
    pane->SetParent(host_.get());
    tabbedBar->RemoveControlBar(pane);
    if (!::IsWindow(bar)) break;
  }
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(bar));
  EXPECT_FALSE(::IsWindow(frame) && ::IsWindowVisible(frame));
}

// Detaching by program floats the pane; the last two-of-a-kind leaves the
// remaining pane in the tabbed bar's place; the only tab may not go.
TEST_F(TabbedBarTest, DetachingTabs) {
  auto a = Docked(2051, "A");
  auto b = Make(2052, "B");
  auto c = Make(2053, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  CKitSlider* slider = bar->GetDefaultSlider();
  const CRect place = host_.Placed(bar);
  EXPECT_TRUE(bar->DetachControlBar(c.get()));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(c->IsTabbed());
  EXPECT_NE(c->GetParentMiniFrame(TRUE), nullptr) << "it floats";
  EXPECT_EQ(bar->GetTabsNum(), 2);

  EXPECT_TRUE(bar->DetachControlBar(b.get()));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(a->IsTabbed()) << "the remaining pane took the bar's place";
  EXPECT_EQ(a->GetDefaultSlider(), slider);
  EXPECT_EQ(host_.Placed(a.get()), place);
  EXPECT_TRUE(a->IsWindowVisible());
}

// A tab dragged out of a tabbed bar's strip, far into the frame, floats
// under the cursor in sight, in every drag mode; the bar keeps the others
// and nothing holds the mouse after.
TEST_F(TabbedBarTest, ATabDraggedOffTheStripFloatsInSightInEveryMode) {
  const struct {
    const char* name;
    int mode;
    UINT firstId;
  } modes[] = {{"outline", DOCK_MODE_OUTLINE, 2061}, {"immediate", DOCK_MODE_IMMEDIATE, 2064},
               {"smart", DOCK_MODE_SMART | DOCK_MODE_IMMEDIATE, 2067}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    DockModeScope mode(m.mode);
    auto a = Docked(m.firstId, "A");
    auto b = Make(m.firstId + 1, "B");
    auto c = Make(m.firstId + 2, "C");
    b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
    c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
    nv::test::RunUntilIdle();
    CKitTabbedControlBar* bar = TabbedBarOf(a.get());
    ASSERT_NE(bar, nullptr);
    CKitTabWnd* tabs = bar->GetTabWnd();
    ASSERT_EQ(tabs->GetTabsNum(), 3);
    const CPoint onC = TabCentre(tabs, 2);
    const CPoint letGo(onC.x + 300, onC.y - 150);
    DragMouse(onC, letGo);
    EXPECT_FALSE(c->IsTabbed());
    CWnd* mini = c->GetParentMiniFrame(TRUE);
    ASSERT_NE(mini, nullptr) << "it floats";
    EXPECT_TRUE(mini->IsWindowVisible());
    // The frame followed the mouse to where it was let go.
    CRect floating;
    mini->GetWindowRect(floating);
    EXPECT_TRUE(floating.PtInRect(letGo)) << floating.left << "," << floating.top << " " << floating.right << ","
                                          << floating.bottom;
    EXPECT_TRUE(c->IsWindowVisible());
    EXPECT_EQ(tabs->GetTabsNum(), 2);
    EXPECT_EQ(TabbedBarOf(a.get()), bar);
    EXPECT_EQ(::GetCapture(), nullptr);
    c.reset();
    b.reset();
    a.reset();
    nv::test::RunUntilIdle();
  }
}

// In the outline mode a tab pulled off the strip floats hidden and its new
// frame carries the drag on: the outline follows the mouse until the button
// comes up, and only then the frame shows, at the outline.
TEST_F(TabbedBarTest, ATabPulledOffInTheOutlineModeIsDraggedByItsNewFrame) {
  DockModeScope mode(DOCK_MODE_OUTLINE);
  auto a = Docked(2071, "A");
  auto b = Make(2072, "B");
  auto c = Make(2073, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  nv::test::RunUntilIdle();
  CKitTabWnd* tabs = TabbedBarOf(a.get())->GetTabWnd();
  const CPoint onB = TabCentre(tabs, 1);
  nv::test::MouseMove(onB.x, onB.y);
  nv::test::RunUntilIdle();
  nv::test::MouseDown(onB.x, onB.y);
  nv::test::RunUntilIdle();
  nv::test::MouseMove(onB.x + 10, onB.y - 40);
  nv::test::RunUntilIdle();
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, b->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr) << "the tab came off";
  EXPECT_FALSE(mini->IsWindowVisible()) << "only the outline moves";
  EXPECT_EQ(::GetCapture(), mini->GetSafeHwnd()) << "the frame took the drag over";
  CRect start;
  mini->GetWindowRect(start);
  for (int i = 1; i <= 4; ++i) {
    nv::test::MouseMove(onB.x + 10 + 60 * i, onB.y - 40 - 20 * i);
    nv::test::RunUntilIdle();
  }
  nv::test::MouseUp(onB.x + 250, onB.y - 120);
  nv::test::RunUntilIdle();
  ASSERT_EQ(b->GetParentMiniFrame(TRUE), mini);
  EXPECT_TRUE(mini->IsWindowVisible());
  CRect end;
  mini->GetWindowRect(end);
  EXPECT_EQ(end.TopLeft(), start.TopLeft() + CPoint(240, -80));
  EXPECT_EQ(end.Size(), start.Size());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(tabs->GetTabsNum(), 2);
}

// Held over a pane's caption or a group's tab strip in the immediate mode,
// a floating pane becomes a tab there once the hover delay has passed,
// whichever kind of frame it floats in.
TEST_F(TabbedBarTest, HeldOverACaptionOrATabStripAFloatingPaneBecomesATabInTheImmediateMode) {
  DockModeScope mode(DOCK_MODE_IMMEDIATE);
  const struct {
    const char* name;
    bool multi;
    bool strip;
    UINT firstId;
  } cases[] = {{"single frame over a caption", false, false, 2081},
               {"multi frame over a caption", true, false, 2084},
               {"single frame over a tab strip", false, true, 2087},
               {"multi frame over a tab strip", true, true, 2090}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto target = Docked(k.firstId, "Target");
    std::unique_ptr<Pane> other;
    if (k.strip) {
      other = Make(k.firstId + 1, "Other");
      other->AttachToTabWnd(target.get(), DOCK_ON_LOAD, TRUE);
      nv::test::RunUntilIdle();
    }
    auto pane = std::make_unique<Pane>();
    ASSERT_TRUE(pane->CreateEx(0, "Moving", host_.get(), CRect(0, 0, 200, 150), TRUE, k.firstId + 2,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | (k.multi ? CBRS_FLOAT_MULTI : 0), 0x20,
                               BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    ASSERT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_RIGHT));
    ASSERT_TRUE(pane->FloatControlBar(CRect(400, 300, 600, 450), DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pane->GetParentMiniFrame(TRUE));
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->IsKindOf(RUNTIME_CLASS(CKitMultiMiniFrameWnd)), k.multi ? TRUE : FALSE);

    // Where to hold it: the target's caption, or the group's tab strip.
    CPoint over;
    if (k.strip) {
      CKitTabbedControlBar* group = TabbedBarOf(target.get());
      ASSERT_NE(group, nullptr);
      CRect top, bottom;
      group->GetTabArea(top, bottom);
      over = (top.IsRectEmpty() ? bottom : top).CenterPoint();
    } else {
      CRect w;
      target->GetWindowRect(w);
      over = CPoint(w.left + 30, w.top + target->GetCaptionHeight() / 2);
    }
    CRect frame, caption;
    mini->GetWindowRect(frame);
    mini->GetCaptionRect(caption);
    const CPoint grip(frame.left + caption.left + 20, frame.top + caption.CenterPoint().y);
    nv::test::MouseMove(grip.x, grip.y);
    nv::test::RunUntilIdle();
    nv::test::MouseDown(grip.x, grip.y);
    nv::test::RunUntilIdle();
    for (int i = 1; i <= 4; ++i) {
      nv::test::MouseMove(grip.x + (over.x - grip.x) * i / 4, grip.y + (over.y - grip.y) * i / 4);
      nv::test::RunUntilIdle();
    }
    nv::test::RunFor(400, 10);
    nv::test::MouseUp(over.x, over.y);
    nv::test::RunUntilIdle();
    EXPECT_TRUE(pane->IsTabbed());
    EXPECT_NE(TabbedBarOf(pane.get()), nullptr);
    EXPECT_EQ(TabbedBarOf(pane.get()), TabbedBarOf(target.get()));
    EXPECT_EQ(::GetCapture(), nullptr);
    pane.reset();
    other.reset();
    target.reset();
    nv::test::RunUntilIdle();
  }
}

// The frame's look-up by id finds panes that are tabs, docked or floating.
TEST_F(TabbedBarTest, TabsAreFoundByTheirIds) {
  auto a = Docked(2095, "A");
  auto b = Make(2096, "B");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  auto c = Make(2097, "C");
  auto d = Make(2098, "D");
  ASSERT_TRUE(c->FloatControlBar(CRect(400, 300, 600, 450), DOCK_BY_NONE, TRUE));
  d->AttachToTabWnd(c.get(), DOCK_ON_LOAD, TRUE);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(b->IsTabbed());
  ASSERT_TRUE(d->IsTabbed());
  CKitDockManager& manager = host_.manager();
  EXPECT_EQ(manager.FindControlBarById(2095, FALSE), a.get());
  EXPECT_EQ(manager.FindControlBarById(2096, FALSE), b.get());
  EXPECT_EQ(manager.FindControlBarById(2097, TRUE), c.get());
  EXPECT_EQ(manager.FindControlBarById(2098, TRUE), d.get());
  EXPECT_EQ(manager.FindControlBarById(2098, FALSE), nullptr);
}

// The mouse on a tabbed bar's strip: a press that stays inside the drag
// rectangle detaches nothing; a double click floats the active tab and the
// last pane takes the bar's place. (Panes move themselves, as in the
// immediate docking mode.)
TEST_F(TabbedBarTest, TabsPressedStayAndDoubleClickedOutFloat) {
  DockModeScope immediate(DOCK_MODE_IMMEDIATE);
  auto a = Docked(2056, "A");
  auto b = Make(2057, "B");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  ASSERT_NE(bar, nullptr);
  CKitTabWnd* tabs = bar->GetTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 2);
  ASSERT_TRUE(tabs->SetActiveTab(0));
  // B's tab pressed and let go a pixel away: it is only activated.
  const CPoint onB = TabCentre(tabs, 1);
  DragMouse(onB, CPoint(onB.x + 1, onB.y));
  EXPECT_EQ(tabs->GetTabsNum(), 2);
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  EXPECT_TRUE(b->IsTabbed());
  EXPECT_EQ(::GetCapture(), nullptr);

  // A double click on the active tab floats it; A is left and takes the
  // bar's place.
  const CPoint again = TabCentre(tabs, 1);
  nv::test::DoubleClick(again.x, again.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(b->IsTabbed());
  EXPECT_NE(b->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_FALSE(a->IsTabbed());
  EXPECT_TRUE(a->IsWindowVisible());
}

// A double click on the caption of a floating group whose panes each know a
// docked place, while the group knows none, sends every pane home and the
// emptied group goes.
TEST_F(TabbedBarTest, ADoubleClickSendsEachPaneOfAFloatingGroupHome) {
  auto a = Docked(2201, "A");
  auto b = Make(2202, "B");
  ASSERT_TRUE(b->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  nv::test::RunUntilIdle();
  CKitSlider* left = a->GetDefaultSlider();
  CKitSlider* right = b->GetDefaultSlider();
  const CRect aDocked = host_.Placed(a.get()), bDocked = host_.Placed(b.get());
  // Each floats by a double click on its caption, as a user floats it.
  for (Pane* pane : {a.get(), b.get()}) ASSERT_TRUE(FloatByDoubleClick(pane)) << Caption(pane);
  // B dropped onto A: one floating group.
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, TRUE), b.get());
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  auto* mini = static_cast<CKitMiniFrameWnd*>(group->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  const HWND groupWnd = group->GetSafeHwnd(), frameWnd = mini->GetSafeHwnd();
  // Away from the frame's docking edges, where a click on the caption would
  // drop it.
  mini->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  DoubleClickCaption(mini);
  EXPECT_FALSE(a->IsTabbed());
  EXPECT_FALSE(b->IsTabbed());
  EXPECT_EQ(a->GetDefaultSlider(), left);
  EXPECT_EQ(b->GetDefaultSlider(), right);
  EXPECT_EQ(a->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_EQ(b->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(host_.Placed(a.get()), aDocked);
  EXPECT_EQ(host_.Placed(b.get()), bDocked);
  EXPECT_TRUE(a->IsWindowVisible());
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_FALSE(::IsWindow(groupWnd)) << "the emptied group went";
  EXPECT_FALSE(::IsWindow(frameWnd) && ::IsWindowVisible(frameWnd));
}

// A double click on one tab of a floating group sends that pane alone
// home; the others stay in the group.
TEST_F(TabbedBarTest, ADoubleClickedTabOfAFloatingGroupGoesHome) {
  auto a = Docked(2241, "A");
  auto b = Make(2242, "B");
  ASSERT_TRUE(b->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  auto c = Make(2243, "C");
  ASSERT_TRUE(c->DockToWindow(b.get(), CBRS_ALIGN_BOTTOM));
  nv::test::RunUntilIdle();
  CKitSlider* right = b->GetDefaultSlider();
  for (Pane* pane : {a.get(), b.get()}) ASSERT_TRUE(FloatByDoubleClick(pane)) << Caption(pane);
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, TRUE), b.get());
  auto c2 = Make(2244, "D");
  ASSERT_EQ(c2->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, FALSE), c2.get());
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CWnd* mini = group->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitTabWnd* tabs = group->GetTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  ASSERT_EQ(tabs->GetActiveTab(), 1);
  const CPoint onB = TabCentre(tabs, 1);
  nv::test::DoubleClick(onB.x, onB.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(b->IsTabbed());
  EXPECT_EQ(b->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(b->GetDefaultSlider(), right) << "back beside C on the right";
  EXPECT_EQ(TabbedBarOf(a.get()), group) << "A stays in the group";
  EXPECT_EQ(tabs->GetTabsNum(), 2);
  EXPECT_EQ(group->GetParentMiniFrame(TRUE), mini);
}

// A tab pulled off its docked group floats; a double click on its floating
// caption sends it home: into its group again, at the place it had among
// the tabs and in front, the group where it was, no pane left outside the
// layout. The layout saved then reads back the same.
TEST_F(TabbedBarTest, ATornOffTabDoubleClickedGoesBackIntoItsGroupWhereItWas) {
  auto a = Docked(2251, "A");
  auto b = Make(2252, "B");
  auto c = Make(2253, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitTabWnd* tabs = group->GetTabWnd();
  const CRect place = host_.Placed(group);
  ASSERT_TRUE(tabs->DetachTab(DOCK_BY_NONE, 1, FALSE));
  nv::test::RunUntilIdle();
  auto* mini = static_cast<CKitMiniFrameWnd*>(b->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr) << "B floats";
  mini->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  DoubleClickCaption(mini);
  EXPECT_EQ(TabbedBarOf(b.get()), group);
  EXPECT_EQ(tabs->GetTabFromHwnd(b->GetSafeHwnd()), 1) << "back at its place among the tabs";
  EXPECT_EQ(tabs->GetActiveTab(), 1) << "and in front";
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_EQ(b->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(host_.Placed(group), place);
  CObList listed;
  host_.manager().GetControlBarList(listed, FALSE);
  EXPECT_EQ(listed.Find(b.get()), nullptr) << "a tab is no bar of the frame's own";

  CByteArray saved;
  ASSERT_TRUE(host_.manager().SaveState("Home", 0));
  ASSERT_TRUE(host_.manager().SaveLayoutToBytes(saved));
  ASSERT_TRUE(host_.manager().LoadState("Home", 0)) << "the layout saved reads back";
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* again = TabbedBarOf(b.get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetTabWnd()->GetTabFromHwnd(b->GetSafeHwnd()), 1);
  EXPECT_EQ(host_.Placed(again), place);
}

// A pane that comes home to a place another pane has taken meanwhile joins
// that pane as a tab: the tabbed bar stands in the place, in the side's
// layout and the frame's list, and the layout saved reads back.
TEST_F(TabbedBarTest, APaneComingHomeToATakenPlaceJoinsItsPaneAsATab) {
  auto a = Docked(2261, "A");
  auto b = Make(2262, "B");
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_BOTTOM));
  nv::test::RunUntilIdle();
  CKitSlider* side = a->GetDefaultSlider();
  ASSERT_NE(side, nullptr);
  BOOL left = TRUE;
  CKitBarContainer* place = side->FindContainer(b.get(), left);
  ASSERT_NE(place, nullptr);
  ASSERT_FALSE(left);
  ASSERT_TRUE(FloatByDoubleClick(b.get()));
  auto* mini = static_cast<CKitMiniFrameWnd*>(b->GetParentMiniFrame(TRUE));
  mini->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // C goes where B was docked.
  auto c = Make(2263, "C");
  c->CopyDockingBarState(b.get());
  ASSERT_TRUE(c->Dock(c.get(), nullptr, DOCK_BY_DOUBLE_CLICK));
  nv::test::RunUntilIdle();
  ASSERT_EQ(side->FindContainer(c.get(), left), place);

  DoubleClickCaption(mini);
  CKitTabbedControlBar* group = TabbedBarOf(b.get());
  ASSERT_NE(group, nullptr) << "B is a tab";
  EXPECT_EQ(TabbedBarOf(c.get()), group) << "of C's group";
  EXPECT_EQ(place->GetRightBar(), group) << "the group stands in the place";
  EXPECT_EQ(group->GetDefaultSlider(), side);
  EXPECT_NE(side->GetContainerManager()->GetControlBars().Find(group), nullptr);
  CObList listed;
  host_.manager().GetControlBarList(listed, FALSE);
  EXPECT_NE(listed.Find(group), nullptr);
  EXPECT_TRUE(b->IsWindowVisible());
  ASSERT_TRUE(host_.manager().SaveState("Taken", 0));
  EXPECT_TRUE(host_.manager().LoadState("Taken", 0)) << "the layout saved reads back";
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();
  EXPECT_NE(TabbedBarOf(b.get()), nullptr);
  EXPECT_EQ(TabbedBarOf(b.get()), TabbedBarOf(c.get()));
}

// A pane of a floating group double-clicked on its tab docks at its own
// place; a double click on its docked caption brings it back into the
// floating group as a tab, where it stood among the tabs, not to a frame
// edge.
TEST_F(TabbedBarTest, APaneDockedOutOfAFloatingGroupGoesBackIntoIt) {
  auto a = Docked(2271, "A");
  auto b = Make(2272, "B");
  ASSERT_TRUE(b->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  auto c = Make(2273, "C");
  ASSERT_TRUE(c->DockToWindow(b.get(), CBRS_ALIGN_BOTTOM));
  nv::test::RunUntilIdle();
  CKitSlider* right = b->GetDefaultSlider();
  for (Pane* pane : {a.get(), b.get()}) ASSERT_TRUE(FloatByDoubleClick(pane)) << Caption(pane);
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, TRUE), b.get());
  auto d = Make(2274, "D");
  ASSERT_EQ(d->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, FALSE), d.get());
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CWnd* mini = group->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  mini->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  CKitTabWnd* tabs = group->GetTabWnd();
  const CPoint onB = TabCentre(tabs, 1);
  nv::test::DoubleClick(onB.x, onB.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(b->GetDefaultSlider(), right) << "B docked beside C";
  ASSERT_FALSE(b->IsTabbed());

  CRect caption;
  b->GetWindowRect(caption);
  nv::test::DoubleClick(caption.left + 20, caption.top + b->GetCaptionHeight() / 2);
  nv::test::RunUntilIdle();
  EXPECT_EQ(TabbedBarOf(b.get()), group) << "back in the floating group";
  EXPECT_EQ(tabs->GetTabFromHwnd(b->GetSafeHwnd()), 1);
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  EXPECT_EQ(b->GetParentMiniFrame(TRUE), mini);
  EXPECT_EQ(b->GetDefaultSlider(), nullptr);
  EXPECT_TRUE(c->IsWindowVisible()) << "C keeps the right side";
}

// "Floating" on a group's position menu floats the group's active tab; the
// group stays docked with the others.
TEST_F(TabbedBarTest, ThePositionMenusFloatingFloatsTheGroupsActiveTab) {
  kit::ScriptedMenus menus;
  auto a = Docked(2281, "A");
  auto b = Make(2282, "B");
  auto c = Make(2283, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, FALSE);
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetTabWnd()->GetActiveTab(), 1);
  menus.answer = static_cast<UINT>(-102);
  ASSERT_TRUE(group->OnShowPositionMenu(CPoint(50, 50)));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(b->IsTabbed());
  EXPECT_NE(b->GetParentMiniFrame(TRUE), nullptr) << "the active tab floats";
  EXPECT_EQ(group->GetParentMiniFrame(TRUE), nullptr) << "the group stays docked";
  EXPECT_EQ(TabbedBarOf(a.get()), group);
  EXPECT_EQ(TabbedBarOf(c.get()), group);
}

// The frame's menu of bars lists a tabbed bar by its tabs, one item each;
// a tab a pane is replaced in by another keeps its place among the tabs.
TEST_F(TabbedBarTest, TheBarsMenuListsATabbedBarByItsTabsAndReplacingATabKeepsItsPlace) {
  kit::ScriptedMenus menus;
  auto a = Docked(2291, "A");
  auto b = Make(2292, "B");
  auto c = Make(2293, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, FALSE);
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  host_.manager().EnableControlBarContextMenu(TRUE, 0, nullptr, FALSE);
  auto ids = [&] {
    CMenu menu;
    menu.CreatePopupMenu();
    host_.manager().BuildControlBarsMenu(menu, FALSE);
    menus.TrackPopupMenu(menu.GetSafeHmenu(), 0, 0, host_.get());
    std::vector<UINT> out;
    for (const auto& item : menus.menus.back()) out.push_back(item.id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<UINT>{2291, 2292, 2293}));

  auto d = Make(2294, "D");
  d->ShowWindow(SW_HIDE);
  ASSERT_TRUE(host_.manager().ReplaceControlBar(b.get(), d.get()));
  nv::test::RunUntilIdle();
  CKitTabWnd* tabs = group->GetTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  EXPECT_EQ(tabs->GetTabWnd(1), d.get()) << "D stands in B's tab";
  CString label;
  tabs->GetTabLabel(1, label);
  EXPECT_EQ(label, CString("B")) << "with B's label";
  EXPECT_EQ(TabbedBarOf(d.get()), group);
  EXPECT_EQ(tabs->GetTabFromHwnd(b->GetSafeHwnd()), -1) << "B has no tab any more";
  EXPECT_EQ(ids(), (std::vector<UINT>{2291, 2294, 2293}));
}

// A group floated from a docked place knows that place: a double click
// docks it back whole. Floating it, each tab remembered where the group
// stood.
TEST_F(TabbedBarTest, AGroupThatKnowsItsPlaceGoesBackWhole) {
  auto a = Docked(2211, "A");
  auto b = Make(2212, "B");
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE), b.get());
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitSlider* side = group->GetDefaultSlider();
  ASSERT_NE(side, nullptr);
  BOOL leftBar = FALSE;
  CKitBarContainer* place = side->FindContainer(group, leftBar);
  ASSERT_NE(place, nullptr);
  const CRect docked = host_.Placed(group);

  ASSERT_TRUE(FloatByDoubleClick(group)) << "the group floats";
  auto* mini = static_cast<CKitMiniFrameWnd*>(group->GetParentMiniFrame(TRUE));
  mini->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (Pane* pane : {a.get(), b.get()}) {
    const CKitRecentDockInfo& info = pane->GetRecentDockInfo();
    EXPECT_EQ(info.GetRecentTabContainer(TRUE), place) << Caption(pane) << " remembers the group's place";
    EXPECT_EQ(info.GetRecentDefaultSlider(), side) << Caption(pane);
  }

  DoubleClickCaption(mini);
  EXPECT_EQ(TabbedBarOf(a.get()), group) << "still one group";
  EXPECT_EQ(TabbedBarOf(b.get()), group);
  EXPECT_EQ(group->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(group->GetDefaultSlider(), side);
  EXPECT_EQ(host_.Placed(group), docked);
}

// The group saves each tab's own values with its own and loads them back;
// the tabs' order before the load becomes the default order.
TEST_F(TabbedBarTest, EachTabKeepsItsOwnValuesWithTheGroup) {
  auto a = Docked(2221, "A");
  auto b = Make(2222, "B");
  auto c = Make(2223, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitBaseTabWnd* tabs = group->GetUnderlyingTabWnd();
  b->GetRecentDockInfo().m_rectRecentFloatingRect = CRect(120, 130, 320, 280);
  c->GetRecentDockInfo().m_dwRecentAlignmentToFrame = CBRS_ALIGN_BOTTOM;
  ASSERT_TRUE(group->SaveState("TabValues"));
  b->GetRecentDockInfo().m_rectRecentFloatingRect = CRect(0, 0, 10, 10);
  c->GetRecentDockInfo().m_dwRecentAlignmentToFrame = CBRS_ALIGN_TOP;

  // C, B, A is the order before the load.
  CArray<int, int> order;
  order.Add(2);
  order.Add(1);
  order.Add(0);
  const int ids[] = {tabs->GetTabID(2), tabs->GetTabID(1), tabs->GetTabID(0)};
  ASSERT_TRUE(tabs->SetTabsOrder(order));
  EXPECT_TRUE(group->LoadState("TabValues"));
  EXPECT_EQ(b->GetRecentDockInfo().m_rectRecentFloatingRect, CRect(120, 130, 320, 280));
  EXPECT_EQ(c->GetRecentDockInfo().m_dwRecentAlignmentToFrame, static_cast<DWORD>(CBRS_ALIGN_BOTTOM));
  const CArray<int, int>& defaults = group->GetDefaultTabsOrder();
  ASSERT_EQ(defaults.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(defaults[i], ids[i]) << i;
}

// A tab floats when its tab may be detached, whatever its own style says;
// a group floated shows its active tab's icon, and answers it as its own.
TEST_F(TabbedBarTest, TabsFloatByTheirTabAndAFloatedGroupShowsTheActiveIcon) {
  auto a = Docked(2231, "A");
  auto b = Make(2232, "B", BAR_STYLE_ALL & ~BAR_STYLE_FLOAT);
  EXPECT_FALSE(b->CanFloat()) << "not a tab: its style";
  HICON icon = ::LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  b->SetIcon(icon, FALSE);
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE), b.get());
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitTabWnd* tabs = group->GetTabWnd();
  EXPECT_TRUE(b->CanFloat()) << "a detachable tab";
  tabs->EnableTabDetach(1, FALSE);
  EXPECT_FALSE(b->CanFloat());
  tabs->EnableTabDetach(1, TRUE);
  EXPECT_TRUE(group->CanFloat()) << "the group by its style";

  ASSERT_EQ(tabs->GetActiveTab(), 1);
  EXPECT_EQ(group->GetBarIcon(FALSE), icon) << "the active tab's icon";
  ASSERT_TRUE(group->FloatControlBar(CRect(300, 200, 500, 350), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  CWnd* mini = group->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  const HICON shown = reinterpret_cast<HICON>(mini->SendMessage(WM_GETICON, ICON_SMALL, 0));
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(shown, tabs->GetTabHicon(tabs->GetActiveTab())) << "the tab's own copy of B's icon";
  // The floating group has no id of its own: its tabs are found by theirs.
  EXPECT_EQ(CKitMiniFrameWnd::FindFloatingBarByID(2231), a.get());
  EXPECT_EQ(CKitMiniFrameWnd::FindFloatingBarByID(2232), b.get());
  ASSERT_TRUE(group->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  nv::test::RunUntilIdle();
  EXPECT_EQ(CKitMiniFrameWnd::FindFloatingBarByID(2231), nullptr);
  EXPECT_EQ(CKitMiniFrameWnd::FindFloatingBarByID(2232), nullptr);
}

// Escape pressed on a tab ends the drag its tabbed bar is about to start.
TEST_F(TabbedBarTest, EscapeOnATabEndsItsGroupsDrag) {
  auto a = Docked(2251, "A");
  auto b = Make(2252, "B");
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE), b.get());
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  MSG escape{b->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  group->m_bPrepareToFloat = true;
  EXPECT_TRUE(b->PreTranslateMessage(&escape));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(group->m_bPrepareToFloat);
}

// A tab follows its bar: a new title becomes the tab's label, a new small
// icon the tab's icon; the group's own caption stays the active tab's.
TEST_F(TabbedBarTest, ATabTakesItsBarsNewTitleAndIcon) {
  auto a = Docked(2241, "A");
  auto b = Make(2242, "B");
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, FALSE), b.get());
  CKitTabWnd* tabs = TabbedBarOf(a.get())->GetTabWnd();
  b->SetWindowText("Bravo");
  CString label;
  ASSERT_TRUE(tabs->GetTabLabel(1, label));
  EXPECT_EQ(label, "Bravo");
  EXPECT_EQ(Caption(TabbedBarOf(a.get())), "A");
  HICON icon = ::LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  b->SetIcon(icon, FALSE);
  EXPECT_NE(tabs->GetTabHicon(1), nullptr);
  EXPECT_EQ(tabs->GetTabHicon(0), nullptr);
}

// A tab window no tabbed bar holds: a docking pane in it is a tab all the
// same and floats by its tab; a bar that is no docking bar stands in its tab
// through a wrapper, and floats by the wrapper's tab.
TEST_F(TabbedBarTest, BarsInATabWindowOfTheirOwnFloatByTheirTabs) {
  CKitTabWnd tabs;
  ASSERT_TRUE(tabs.Create(CKitBaseTabWnd::STYLE_RAISED, CRect(0, 0, 300, 200), host_.get(), 78));
  tabs.m_bEnableWrapper = TRUE;
  auto pane = Make(2241, "Pane", BAR_STYLE_ALL & ~BAR_STYLE_FLOAT);
  kit::SizedBar plain(CSize(100, 24));
  ASSERT_TRUE(plain.Create(host_.get(), 2242));
  plain.SetControlBarStyle(0);
  ASSERT_FALSE(pane->CanFloat());
  ASSERT_FALSE(plain.CanFloat());
  // A tab window takes a window made (or put) in it; a bar that is no
  // docking bar goes into the wrapper it makes.
  pane->SetParent(&tabs);
  ASSERT_TRUE(tabs.AddTab(pane.get(), "Pane"));
  ASSERT_TRUE(tabs.AddTab(&plain, "Plain"));
  ASSERT_EQ(tabs.GetTabsNum(), 2);

  HWND inTab = nullptr;
  EXPECT_TRUE(pane->IsTabbed());
  EXPECT_EQ(pane->GetParentTabWnd(inTab), static_cast<CKitTabStrip*>(&tabs));
  EXPECT_EQ(inTab, pane->GetSafeHwnd());
  EXPECT_EQ(pane->GetParentTabbedBar(), nullptr) << "no tabbed bar holds the tab window";

  CWnd* wrapper = tabs.GetTabWnd(1);
  ASSERT_NE(wrapper, nullptr);
  ASSERT_NE(wrapper, &plain);
  EXPECT_EQ(plain.GetParent(), wrapper);
  EXPECT_EQ(plain.GetParentTabWnd(inTab), static_cast<CKitTabStrip*>(&tabs));
  EXPECT_EQ(inTab, wrapper->GetSafeHwnd()) << "the wrapper stands in the tab";

  EXPECT_TRUE(pane->CanFloat());
  EXPECT_TRUE(plain.CanFloat());
  tabs.EnableTabDetach(0, FALSE);
  EXPECT_FALSE(pane->CanFloat());
  EXPECT_TRUE(plain.CanFloat());
  tabs.EnableTabDetach(1, FALSE);
  EXPECT_FALSE(plain.CanFloat());
  tabs.DestroyWindow();
}

TEST_F(TabbedBarTest, AutoColoursReachEveryTabbedBar) {
  auto a = Docked(2061, "A");
  auto b = Make(2062, "B");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  CKitTabbedControlBar::EnableTabAutoColor(TRUE);
  EXPECT_EQ(bar->GetTabWnd()->GetTabBkColor(0), RGB(148, 175, 230));
  CArray<COLORREF, COLORREF> own;
  own.Add(RGB(1, 2, 3));
  CKitTabbedControlBar::SetTabColors(own);
  EXPECT_EQ(bar->GetTabWnd()->GetTabBkColor(1), RGB(1, 2, 3));
  CKitTabbedControlBar::EnableTabAutoColor(FALSE);
  CKitTabbedControlBar::SetTabColors(CArray<COLORREF, COLORREF>());
  EXPECT_EQ(bar->GetTabWnd()->GetTabBkColor(1), (COLORREF)-1);
}

// A tab that holds a pane with no icon keeps the strip high enough for a
// small icon, as a tab with one does.
TEST_F(TabbedBarTest, TheTabsOfIconlessPanesLeaveRoomForASmallIcon) {
  auto a = Docked(2301, "A");
  auto b = Make(2302, "B");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  nv::test::RunUntilIdle();
  CKitTabbedControlBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitTabWnd* tabs = group->GetTabWnd();
  EXPECT_EQ(tabs->GetTabHicon(0), nullptr);
  EXPECT_GE(tabs->GetTabsHeight(), globalData.sizeSmallIcon.cy + 7);
}

// A tab of a group that floats with others may be dropped as a tab even
// when its own style keeps it out of shared floating frames; a docked pane
// of that style may not.
TEST_F(TabbedBarTest, ATabOfAFloatingGroupMayDockAsATab) {
  auto a = Docked(2311, "A");
  auto b = Make(2312, "B");
  ASSERT_TRUE(FloatByDoubleClick(a.get()));
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, TRUE), b.get());
  nv::test::RunUntilIdle();
  ASSERT_NE(DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, b->GetParentMiniFrame(TRUE)), nullptr);
  b->SetBarStyle(b->GetBarStyle() & ~CBRS_FLOAT_MULTI);
  auto c = Docked(2313, "C");
  c->SetBarStyle(c->GetBarStyle() & ~CBRS_FLOAT_MULTI);
  EXPECT_TRUE(globalUtils.CanDockAsTab(b.get()));
  EXPECT_FALSE(globalUtils.CanDockAsTab(c.get()));
}

// A wrapper of the program's own class keeps the tabbed bar class it names
// for bars docked onto it; a wrapped bar hands it its recent docked place.
TEST_F(TabbedBarTest, AWrapperKeepsItsOwnTabbedBarClassAndTheWrappedBarsDockedPlace) {
  CKitTabWnd tabs;
  ASSERT_TRUE(tabs.Create(CKitBaseTabWnd::STYLE_RAISED, CRect(0, 0, 300, 200), host_.get(), 78));
  tabs.m_bEnableWrapper = TRUE;
  tabs.m_pWrapperRTC = RUNTIME_CLASS(OwnWrapper);
  auto* bar = new CKitControlBar;
  ASSERT_TRUE(bar->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 40), &tabs, 3011));
  bar->GetRecentDockInfo().GetRecentDockedRect(TRUE) = CRect(10, 20, 110, 220);
  bar->GetRecentDockInfo().m_rectRecentFloatingRect = CRect(400, 300, 500, 380);
  ASSERT_TRUE(tabs.AddTab(bar, "Bar"));
  auto* wrapper = DYNAMIC_DOWNCAST(OwnWrapper, tabs.GetTabWnd(0));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetWrappedWnd(), bar);
  EXPECT_EQ(wrapper->GetTabbedBarRTC(), RUNTIME_CLASS(OwnTabbedBar));
  EXPECT_EQ(wrapper->GetRecentDockInfo().GetRecentDockedRect(TRUE), CRect(10, 20, 110, 220));
  tabs.DestroyWindow();
  delete bar;
}

// The wrapper keeps its caption as "BarName" under its own key; an empty
// name keeps the caption it has; a wrapped window fills the wrapper.
TEST_F(TabbedBarTest, WrapperCaptionInTheRegistry) {
  CKitTabWnd tabs;
  ASSERT_TRUE(tabs.Create(CKitBaseTabWnd::STYLE_RAISED, CRect(0, 0, 300, 200), host_.get(), 77));
  tabs.m_bEnableWrapper = TRUE;
  CWnd* list = new CWnd;
  ASSERT_TRUE(list->CreateEx(0, AfxRegisterWndClass(0), "list", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &tabs, 3001));
  ASSERT_TRUE(tabs.AddTab(list, "Plain"));
  auto* wrapper = DYNAMIC_DOWNCAST(CKitDockingCBWrapper, tabs.GetTabWnd(0));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetWrappedWnd(), list);
  EXPECT_EQ(tabs.GetTabWndNoWrapper(0), list);
  EXPECT_EQ(tabs.GetTabFromHwnd(list->GetSafeHwnd()), 0);
  EXPECT_TRUE(tabs.IsTabDetachable(0));
  EXPECT_EQ(wrapper->GetEnabledAlignment(), CBRS_ALIGN_ANY);
  wrapper->SetWindowPos(nullptr, 0, 0, 150, 90, SWP_NOZORDER | SWP_NOMOVE);
  CRect client, inner;
  wrapper->GetClientRect(client);
  list->GetWindowRect(inner);
  EXPECT_EQ(inner.Size(), client.Size());

  wrapper->SetWindowText("Saved name");
  ASSERT_TRUE(wrapper->SaveState("Tabs", -1, 0x2A));
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, TRUE);
  CString key;
  key.Format("%sKitDockingCBWrapper-%d%x", static_cast<LPCTSTR>(MakeRegistryPath("ZIDControlBars", "Tabs")), 3001,
             0x2A);
  ASSERT_TRUE(reg.Open(key));
  CString stored;
  ASSERT_TRUE(reg.Read("BarName", stored));
  EXPECT_EQ(stored, CString("Saved name"));
  reg.Close();

  wrapper->SetWindowText("Other");
  EXPECT_TRUE(wrapper->LoadState("Tabs", -1, 0x2A));
  EXPECT_EQ(Caption(wrapper), "Saved name");
  EXPECT_FALSE(wrapper->LoadState("Tabs", -1, 0x2B)) << "no key: nothing loaded";
  EXPECT_EQ(Caption(wrapper), "Saved name");
  tabs.DestroyWindow();
  delete list;
}

}  // namespace

namespace {

// A layout with a tabbed place saved, loaded and saved again gives the same
// bytes; the tabs come back with their order, labels and hidden tabs.
TEST_F(TabbedBarTest, ALayoutWithTabbedPlacesRoundTrips) {
  auto a = Docked(2071, "Statistics");
  auto b = Make(2072, "Transfer Information");
  auto c = Make(2073, "PHY PIB");
  auto right = Make(2074, "Output");
  ASSERT_TRUE(right->DockToFrameWindow(CBRS_ALIGN_RIGHT));
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, FALSE);
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  bar->GetTabWnd()->SetTabLabel(2, "PHY");
  bar->GetTabWnd()->ShowTab(0, FALSE);
  nv::test::RunUntilIdle();
  const CRect place = host_.Placed(bar);

  CByteArray first;
  ASSERT_TRUE(host_.manager().SaveState("Tabs", 0));
  ASSERT_TRUE(host_.manager().SaveLayoutToBytes(first));
  ASSERT_TRUE(host_.manager().LoadState("Tabs", 0));
  host_.manager().ApplyLoadedState();
  nv::test::RunUntilIdle();

  CKitTabbedControlBar* again = TabbedBarOf(a.get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TabbedBarOf(b.get()), again);
  EXPECT_EQ(TabbedBarOf(c.get()), again);
  CKitTabWnd* tabs = again->GetTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  EXPECT_EQ(tabs->GetTabWnd(0), a.get());
  EXPECT_EQ(tabs->GetTabWnd(2), c.get());
  CString label;
  tabs->GetTabLabel(2, label);
  EXPECT_EQ(label, CString("PHY"));
  EXPECT_FALSE(tabs->IsTabVisible(0));
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  EXPECT_EQ(host_.Placed(again), place);
  EXPECT_NE(right->GetDefaultSlider(), nullptr);

  CByteArray second;
  ASSERT_TRUE(host_.manager().SaveLayoutToBytes(second));
  EXPECT_EQ(CKitTabbedControlBar::m_lstTabbedControlBars.GetCount(), 1) << "the old tabbed bar went";
  ASSERT_EQ(second.GetSize(), first.GetSize());
  EXPECT_EQ(0, memcmp(second.GetData(), first.GetData(), static_cast<size_t>(first.GetSize())));
}

// A layout cut anywhere in a tabbed place fails to load and changes nothing.
TEST_F(TabbedBarTest, ACutLayoutWithTabbedPlacesChangesNothing) {
  auto a = Docked(2081, "A");
  auto b = Make(2082, "B");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  CByteArray whole;
  ASSERT_TRUE(host_.manager().SaveLayoutToBytes(whole));
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  for (INT_PTR n = 1; n < whole.GetSize(); ++n) {
    EXPECT_FALSE(host_.manager().LoadLayoutFromBytes(whole.GetData(), static_cast<UINT>(n))) << n;
    host_.manager().ApplyLoadedState();
  }
  nv::test::RunUntilIdle();
  EXPECT_EQ(TabbedBarOf(a.get()), bar);
  EXPECT_EQ(bar->GetTabsNum(), 2);
}

}  // namespace

namespace {

// The tabbed toolbar takes the size of its largest toolbar, a hidden one
// included; it docks only at the top or the bottom.
TEST_F(TabbedBarTest, TabbedToolbarTakesItsLargestToolbarsSize) {
  for (DWORD float_ : {DWORD{0}, BAR_STYLE_FLOAT}) {
    CKitTabbedToolbar bar;
    ASSERT_TRUE(bar.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_ALIGN_ANY, 3100, float_));
    EXPECT_EQ(bar.GetEnabledAlignment() & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT), 0u);
    EXPECT_EQ((bar.GetBarStyle() & CBRS_GRIPPER) != 0, float_ != 0);
    CKitTabWnd* tabs = bar.GetTabWnd();
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->IsTabSwapEnabled());

    kit::SizedBar small(CSize(120, 24)), large(CSize(300, 30)), hidden(CSize(200, 60));
    ASSERT_TRUE(small.Create(host_.get(), 3101));
    ASSERT_TRUE(large.Create(host_.get(), 3102));
    ASSERT_TRUE(hidden.Create(host_.get(), 3103));
    small.SetWindowText("Small");
    large.SetWindowText("Large");
    hidden.SetWindowText("Hidden");
    ASSERT_TRUE(bar.AddTab(&small));
    ASSERT_TRUE(bar.AddTab(&large, TRUE, FALSE));
    ASSERT_TRUE(bar.AddTab(&hidden, FALSE, FALSE));
    EXPECT_FALSE(tabs->IsTabVisible(2));
    EXPECT_EQ(tabs->GetActiveTab(), 0);
    const int B = tabs->GetTabBorderSize(), H = tabs->GetTabsHeight();
    CRect rect;
    tabs->GetWindowRect(rect);
    EXPECT_EQ(rect.Size(), CSize(300 + 2 * B, H + 60 + 2 * B + 2)) << "the widest and the tallest";
    CRect inside(0, 0, 0, 0);
    bar.CalcInsideRect(inside, TRUE);
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), CSize(rect.Width() - inside.Width(), rect.Height() - inside.Height()));
    tabs->RemoveAllTabs();
    for (kit::SizedBar* b : {&small, &large, &hidden}) b->SetParent(host_.get());
    bar.DestroyWindow();
  }
}

}  // namespace

namespace {

// A toolbar shown as a tab of a tabbed toolbar fills the tab window's page
// when it lays itself out; a button dropped on it in customize mode makes
// the tabbed toolbar take its new size; the keyboard it is given is the tab
// window's to give back, not the toolbar's.
TEST_F(TabbedBarTest, AToolbarInATabbedToolbarFollowsItsTabWindow) {
  CKitTabbedToolbar bar;
  ASSERT_TRUE(bar.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 3300, BAR_STYLE_FLOAT));
  CKitToolBar inner;
  ASSERT_TRUE(inner.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 3301));
  inner.SetWindowText("Inner");
  for (UINT id : {400u, 401u}) inner.InsertButton(new CKitToolbarButton(id, 0, "Button"));
  ASSERT_TRUE(bar.AddTab(&inner));
  CKitTabWnd* tabs = bar.GetTabWnd();
  ASSERT_EQ(inner.GetParent(), tabs);
  inner.AdjustLayout();
  CRect window;
  inner.GetWindowRect(window);
  EXPECT_EQ(window.Size(), tabs->GetWindowArea().Size()) << "the toolbar does not fill the page";

  // A third button dropped on it: the tabbed toolbar grows with it.
  CRect before;
  tabs->GetWindowRect(before);
  CKitToolbarButton button(402, 0, "Dropped");
  COleDataSource source;
  ASSERT_TRUE(button.PrepareDrag(source));
  COleDataObject data;
  data.Attach(source.GetDataObject(), FALSE);
  CKitToolBar::SetCustomizeMode(TRUE);
  CRect last = inner.GetButton(1)->Rect();
  const CPoint end(last.right - 2, last.CenterPoint().y);
  inner.OnDragEnter(&data, 0, end);
  ASSERT_TRUE(inner.OnDrop(&data, DROPEFFECT_COPY, end));
  ASSERT_EQ(inner.GetCount(), 3);
  CRect after;
  tabs->GetWindowRect(after);
  EXPECT_GT(after.Width(), before.Width()) << "the tabbed toolbar kept its size";
  CKitToolBar::SetCustomizeMode(FALSE);

  // The keyboard comes from another window: the toolbar keeps no window to
  // give it back to.
  host_->SetFocus();
  inner.SetFocus();
  EXPECT_EQ(inner.m_hwndSavedFocus, nullptr);

  tabs->RemoveAllTabs();
  inner.SetParent(host_.get());
  inner.DestroyWindow();
  bar.DestroyWindow();
}

// While toolbars are customized, a button dragged over an inactive tab of a
// tabbed toolbar brings that toolbar to the front (copy with Ctrl, else
// move); any other data dragged over a tab brings the tab to the front and
// may not be dropped.
TEST_F(TabbedBarTest, DraggingOverTabs) {
  CKitTabbedToolbar bar;
  ASSERT_TRUE(bar.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 3200, BAR_STYLE_FLOAT));
  kit::SizedBar first(CSize(120, 24)), second(CSize(160, 24));
  ASSERT_TRUE(first.Create(host_.get(), 3201));
  ASSERT_TRUE(second.Create(host_.get(), 3202));
  first.SetWindowText("First");
  second.SetWindowText("Second");
  bar.AddTab(&first);
  bar.AddTab(&second, TRUE, FALSE);
  CKitTabWnd* tabs = bar.GetTabWnd();
  ASSERT_EQ(tabs->GetActiveTab(), 0);
  CRect second_;
  ASSERT_TRUE(tabs->GetTabRect(1, second_));

  CKitToolbarButton button(400, 1, "Paste");
  COleDataSource source;
  ASSERT_TRUE(button.PrepareDrag(source));
  COleDataObject data;
  data.Attach(source.GetDataObject(), FALSE);
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_EQ(tabs->m_DropTarget.OnDragOver(tabs, &data, 0, second_.CenterPoint()), DROPEFFECT_MOVE);
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  tabs->SetActiveTab(0);
  EXPECT_EQ(tabs->m_DropTarget.OnDragEnter(tabs, &data, MK_CONTROL, second_.CenterPoint()), DROPEFFECT_COPY);
  EXPECT_EQ(tabs->GetActiveTab(), 1);
  CKitToolBar::SetCustomizeMode(FALSE);

  // Not customizing: the button is just data, like a file.
  tabs->SetActiveTab(0);
  EXPECT_EQ(tabs->m_DropTarget.OnDragOver(tabs, &data, 0, second_.CenterPoint()), DROPEFFECT_NONE);
  EXPECT_EQ(tabs->GetActiveTab(), 1) << "the tab under the data came to the front";

  tabs->RemoveAllTabs();
  first.SetParent(host_.get());
  second.SetParent(host_.get());
  bar.DestroyWindow();
}

}  // namespace

namespace {

// Auto-hiding a tabbed bar: the tabs that may leave become auto-hidden panes
// of one group (first, last, and the active one marked); a tab that may not
// leave stays in the bar.
TEST_F(TabbedBarTest, AutoHidingATabbedBar) {
  auto a = Docked(2091, "A");
  auto b = Make(2092, "B");
  auto c = Make(2093, "C");
  b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE);
  c->AttachToTabWnd(a.get(), DOCK_ON_LOAD, FALSE);
  CKitTabbedControlBar* bar = TabbedBarOf(a.get());
  CKitTabWnd* tabs = bar->GetTabWnd();
  tabs->EnableTabDetach(0, FALSE);  // A stays
  ASSERT_EQ(tabs->GetActiveTab(), 1);
  bar->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT, nullptr, FALSE);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(b->IsAutoHideMode());
  EXPECT_TRUE(c->IsAutoHideMode());
  ASSERT_NE(b->GetAutoHideToolBar(), nullptr);
  ASSERT_NE(c->GetAutoHideToolBar(), nullptr);
  EXPECT_TRUE(b->GetAutoHideToolBar()->m_bGroupStart);
  EXPECT_FALSE(b->GetAutoHideToolBar()->m_bGroupEnd);
  EXPECT_TRUE(b->GetAutoHideToolBar()->m_bGroupActive) << "B was the active tab";
  EXPECT_TRUE(c->GetAutoHideToolBar()->m_bGroupEnd);
  EXPECT_FALSE(c->GetAutoHideToolBar()->m_bGroupActive);
  EXPECT_EQ(TabbedBarOf(a.get()), bar);
  EXPECT_EQ(bar->GetTabsNum(), 1);

  // Unpinning the group: its first pane goes back to a docked place, and
  // the next becomes its tab again.
  ASSERT_TRUE(b->RestoreFromAutoHide(nullptr));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(b->IsAutoHideMode());
  ASSERT_TRUE(c->RestoreFromAutoHide(b.get()));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(c->IsAutoHideMode());
  ASSERT_NE(TabbedBarOf(c.get()), nullptr);
  EXPECT_EQ(TabbedBarOf(c.get()), TabbedBarOf(b.get()));
}

}  // namespace

namespace {

// A frame laid out as an application starts it, away from the screen's
// corner: perhaps a caption bar on top and an outlook bar that cannot float
// on the left, then two panes split on the left, two along the bottom and two
// on the right. Every window is new, as after a restart.
struct StartedFrame {
  static constexpr UINT kFirstPane = 2101;
  struct Spec {
    DWORD side;
    CSize size;
  };
  kit::DockSiteHost host{CSize(1180, 700)};
  CKitCaptionBar caption;
  CKitOutlookBar outlook;
  std::vector<std::unique_ptr<Pane>> panes;

  explicit StartedFrame(bool withNavigation) {
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    EXPECT_TRUE(host.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
    host->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (withNavigation) {
      EXPECT_TRUE(caption.Create(WS_CHILD | WS_VISIBLE | CBRS_TOP, host.get(), 2099, -1));
      caption.SetText("A message", CKitCaptionBar::AlignLeft);
      outlook.SetNavigationPaneStyle(TRUE);
      EXPECT_TRUE(outlook.Create("Shortcuts", host.get(), CRect(0, 0, 180, 400), 2100,
                                 WS_CHILD | WS_VISIBLE | CBRS_LEFT, BAR_STYLE_RESIZE));
    }
    const Spec specs[] = {{CBRS_ALIGN_LEFT, CSize(220, 300)},  {CBRS_ALIGN_LEFT, CSize(220, 200)},
                          {CBRS_ALIGN_BOTTOM, CSize(400, 150)}, {CBRS_ALIGN_BOTTOM, CSize(300, 150)},
                          {CBRS_ALIGN_RIGHT, CSize(200, 300)},  {CBRS_ALIGN_RIGHT, CSize(200, 200)}};
    Pane* first[3] = {};
    for (const Spec& spec : specs) {
      auto pane = std::make_unique<Pane>();
      const UINT id = kFirstPane + static_cast<UINT>(panes.size());
      EXPECT_TRUE(pane->CreateEx(0, "Pane", host.get(), CRect(CPoint(0, 0), spec.size), TRUE, id,
                                 WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
      pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
      const int side = spec.side == CBRS_ALIGN_LEFT ? 0 : spec.side == CBRS_ALIGN_BOTTOM ? 1 : 2;
      if (first[side] == nullptr) {
        EXPECT_TRUE(pane->DockToFrameWindow(spec.side));
        first[side] = pane.get();
      } else {
        EXPECT_TRUE(pane->DockToWindow(first[side], side == 1 ? CBRS_ALIGN_RIGHT : CBRS_ALIGN_BOTTOM));
      }
      panes.push_back(std::move(pane));
    }
    nv::test::RunUntilIdle();
  }
  Pane* pane(int i) { return panes[static_cast<size_t>(i)].get(); }
  // The layout an earlier frame saved, taken and laid out.
  bool LoadSaved() {
    if (!host.manager().LoadState("Restart", 0)) return false;
    host.manager().ApplyLoadedState();
    host.manager().RecalcLayout();
    nv::test::RunUntilIdle();
    return true;
  }
  // Where each pane is shown: its own place, or its tabbed bar's.
  std::vector<CRect> Places() {
    std::vector<CRect> places;
    for (auto& p : panes) {
      CWnd* shown = p.get();
      if (p->IsTabbed()) shown = p->GetParent()->GetParent();
      places.push_back(host.Placed(shown));
    }
    if (outlook.GetSafeHwnd()) places.push_back(host.Placed(&outlook));
    return places;
  }
};

std::string Describe(const std::vector<CRect>& places) {
  std::string s;
  for (const CRect& r : places)
    s += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + " ";
  return s;
}

// A pane dropped on another's caption makes a tabbed bar in its place; the
// next start, with every window new, puts each pane and the tabbed bar where
// they were, beside a bar that cannot float as well as without one.
TEST(TabbedLayoutRestart, ATabbedPlaceComesBackInANewFrame) {
  for (bool withNavigation : {false, true}) {
    SCOPED_TRACE(withNavigation ? "with a caption bar and an outlook bar" : "panes only");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
    std::vector<CRect> before;
    {
      StartedFrame started(withNavigation);
      // The bottom's second pane floats, then is dropped on the left's
      // first pane's caption: a tab; floated again and dropped back.
      Pane* find = started.pane(3);
      Pane* project = started.pane(0);
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(find->FloatControlBar(CRect(500, 300, 700, 450), DOCK_BY_NONE, TRUE));
        nv::test::RunUntilIdle();
        auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, find->GetParentMiniFrame(TRUE));
        ASSERT_NE(multi, nullptr);
        CWnd* target = project->IsTabbed() ? project->GetParent()->GetParent() : project;
        CRect caption;
        target->GetWindowRect(caption);
        nv::test::MouseMove(caption.left + 40, caption.top + 5);
        nv::test::RunUntilIdle();
        multi->DockFrameToTarget(2, static_cast<CKitBaseControlBar*>(target), DOCK_BY_MOUSE);
        nv::test::RunUntilIdle();
        ASSERT_TRUE(find->IsTabbed()) << round;
      }
      started.host.manager().RecalcLayout();
      nv::test::RunUntilIdle();
      ASSERT_TRUE(started.pane(0)->IsTabbed());
      before = started.Places();
      ASSERT_TRUE(started.host.manager().SaveState("Restart", 0));
    }
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
    StartedFrame again(withNavigation);
    ASSERT_TRUE(again.LoadSaved());
    ASSERT_TRUE(again.pane(0)->IsTabbed());
    ASSERT_TRUE(again.pane(3)->IsTabbed());
    EXPECT_EQ(Describe(again.Places()), Describe(before));
  }
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
}

// A floating group comes back floating, with its tabs, where it was; the
// docked layout around it is as it was too.
TEST(TabbedLayoutRestart, AFloatingGroupComesBackFloating) {
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  std::vector<CRect> before;
  CRect groupFrame;
  {
    StartedFrame started(false);
    Pane* find = started.pane(3);
    Pane* watch = started.pane(5);
    ASSERT_TRUE(find->FloatControlBar(CRect(500, 300, 700, 450), DOCK_BY_NONE, TRUE));
    ASSERT_TRUE(watch->FloatControlBar(CRect(300, 200, 500, 350), DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    ASSERT_EQ(watch->AttachToTabWnd(find, DOCK_BY_MOUSE, TRUE), watch);
    nv::test::RunUntilIdle();
    ASSERT_TRUE(find->IsTabbed());
    CWnd* mini = find->GetParentMiniFrame(TRUE);
    ASSERT_NE(mini, nullptr);
    mini->GetWindowRect(groupFrame);
    started.host.manager().RecalcLayout();
    nv::test::RunUntilIdle();
    before = started.Places();
    ASSERT_TRUE(started.host.manager().SaveState("Restart", 0));
  }
  nv::test::RunUntilIdle();
  CKitReleasedContainerList::RemoveAll();
  StartedFrame again(false);
  ASSERT_TRUE(again.LoadSaved());
  Pane* find = again.pane(3);
  Pane* watch = again.pane(5);
  ASSERT_TRUE(find->IsTabbed());
  ASSERT_TRUE(watch->IsTabbed());
  EXPECT_EQ(find->GetParent(), watch->GetParent()) << "one group";
  CWnd* mini = find->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr) << "floating";
  EXPECT_TRUE(mini->IsWindowVisible());
  CRect frame;
  mini->GetWindowRect(frame);
  EXPECT_EQ(frame, groupFrame);
  std::vector<CRect> places = again.Places();
  // The floating group's panes are placed in its frame, not in the frame's
  // client area: only the docked ones are compared.
  for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(Describe({places[i]}), Describe({before[i]})) << i;
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
}

// A program that groups its panes as tabs in code each time it starts: the
// first pane docked right, the next three its tabs, the last at the bottom.
struct Program {
  kit::DockSiteHost host{CSize(1000, 700)};
  std::vector<std::unique_ptr<Pane>> panes;
  CKitTabbedControlBar* group = nullptr;
  Program() {
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    host->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (UINT id = 2201; id <= 2205; ++id) {
      auto pane = std::make_unique<Pane>();
      EXPECT_TRUE(pane->CreateEx(0, "Pane", host.get(), CRect(0, 0, 300, 200), TRUE, id,
                                 WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
      pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
      panes.push_back(std::move(pane));
    }
    EXPECT_TRUE(panes[0]->DockToFrameWindow(CBRS_ALIGN_RIGHT));
    EXPECT_TRUE(panes[4]->DockToFrameWindow(CBRS_ALIGN_BOTTOM));
    CKitDockingControlBar* tabbed = nullptr;
    for (int i = 1; i <= 3; ++i) panes[static_cast<size_t>(i)]->AttachToTabWnd(panes[0].get(), 3, FALSE, &tabbed);
    group = DYNAMIC_DOWNCAST(CKitTabbedControlBar, tabbed);
    nv::test::RunUntilIdle();
  }
  // The ids of the tabs of the first pane's group in their order (the
  // layout may have made the group anew).
  std::vector<int> Tabs() const {
    std::vector<int> ids;
    CWnd* strip = panes[0]->IsTabbed() ? panes[0]->GetParent() : nullptr;
    auto* bar = strip != nullptr ? DYNAMIC_DOWNCAST(CKitTabbedControlBar, strip->GetParent()) : nullptr;
    CKitTabWnd* tabs = bar != nullptr ? bar->GetTabWnd() : nullptr;
    for (int i = 0; tabs != nullptr && i < tabs->GetTabsNum(); ++i) ids.push_back(tabs->GetTabWnd(i)->GetDlgCtrlID());
    return ids;
  }
  CRect Floating(int i) {
    CRect r(0, 0, 0, 0);
    if (CWnd* mini = panes[static_cast<size_t>(i)]->GetParentMiniFrame(TRUE)) mini->GetWindowRect(r);
    return r;
  }
};

// A tab torn off the group and sent home by a double click on its floating
// caption stands where it stood among the tabs, in front; the layout saved
// then loads at the next start as it was, with nothing floating.
TEST(TabbedLayoutRestart, ATabSentHomeComesBackThereAfterARestart) {
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  CRect groupPlace, bottom;
  {
    Program first;
    ASSERT_NE(first.group, nullptr);
    CKitTabWnd* tabs = first.group->GetTabWnd();
    ASSERT_TRUE(tabs->DetachTab(DOCK_BY_NONE, 2, FALSE));
    nv::test::RunUntilIdle();
    auto* mini = static_cast<CKitMiniFrameWnd*>(first.panes[2]->GetParentMiniFrame(TRUE));
    ASSERT_NE(mini, nullptr);
    mini->SetWindowPos(nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect frame, caption;
    mini->GetWindowRect(frame);
    mini->GetCaptionRect(caption);
    nv::test::DoubleClick(frame.left + caption.left + 10, frame.top + caption.CenterPoint().y);
    nv::test::RunUntilIdle();
    ASSERT_EQ(first.Tabs(), (std::vector<int>{2201, 2202, 2203, 2204}));
    ASSERT_EQ(tabs->GetActiveTab(), 2);
    groupPlace = first.host.Placed(first.group);
    bottom = first.host.Placed(first.panes[4].get());
    ASSERT_TRUE(first.host.manager().SaveState("Restart", 0));
  }
  nv::test::RunUntilIdle();
  CKitReleasedContainerList::RemoveAll();
  Program again;
  ASSERT_TRUE(again.host.manager().LoadState("Restart", 0)) << "the layout saved loads";
  again.host.manager().ApplyLoadedState();
  again.host.manager().RecalcLayout();
  nv::test::RunUntilIdle();
  EXPECT_EQ(again.Tabs(), (std::vector<int>{2201, 2202, 2203, 2204}));
  CWnd* strip = again.panes[0]->IsTabbed() ? again.panes[0]->GetParent() : nullptr;
  auto* group = strip != nullptr ? DYNAMIC_DOWNCAST(CKitTabbedControlBar, strip->GetParent()) : nullptr;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetTabWnd()->GetActiveTab(), 2);
  EXPECT_EQ(again.host.Placed(group), groupPlace);
  EXPECT_EQ(again.host.Placed(again.panes[4].get()), bottom);
  for (const auto& pane : again.panes) EXPECT_EQ(pane->GetParentMiniFrame(TRUE), nullptr) << pane->GetDlgCtrlID();
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
}

// The group floated whole by a double click on its caption floats again at
// the next start; a double click on its floating caption then docks it on
// the side it had, as wide as it was there. The group the layout made is a
// new one with no id: its side and size come from the layout itself.
TEST(TabbedLayoutRestart, AGroupFloatedWholeDocksBackOnItsSideAfterARestart) {
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  CRect groupPlace;
  {
    Program first;
    ASSERT_NE(first.group, nullptr);
    groupPlace = first.host.Placed(first.group);
    CRect w;
    first.group->GetWindowRect(w);
    nv::test::DoubleClick(w.left + 20, w.top + first.group->GetCaptionHeight() / 2);
    nv::test::RunUntilIdle();
    ASSERT_NE(first.group->GetParentMiniFrame(TRUE), nullptr) << "the group floats";
    ASSERT_TRUE(first.host.manager().SaveState("Restart", 0));
  }
  nv::test::RunUntilIdle();
  CKitReleasedContainerList::RemoveAll();
  Program again;
  ASSERT_TRUE(again.host.manager().LoadState("Restart", 0));
  again.host.manager().ApplyLoadedState();
  again.host.manager().RecalcLayout();
  nv::test::RunUntilIdle();
  ASSERT_EQ(again.Tabs(), (std::vector<int>{2201, 2202, 2203, 2204}));
  auto* mini = static_cast<CKitMiniFrameWnd*>(again.panes[0]->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr) << "the group floats again";
  // Clear of the frame's edges, where a press on the caption could dock it.
  mini->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  nv::test::RunUntilIdle();
  CRect frame, caption;
  mini->GetWindowRect(frame);
  mini->GetCaptionRect(caption);
  nv::test::DoubleClick(frame.left + caption.left + 10, frame.top + caption.CenterPoint().y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(again.Tabs(), (std::vector<int>{2201, 2202, 2203, 2204})) << "still one group";
  CWnd* strip = again.panes[0]->IsTabbed() ? again.panes[0]->GetParent() : nullptr;
  auto* group = strip != nullptr ? DYNAMIC_DOWNCAST(CKitTabbedControlBar, strip->GetParent()) : nullptr;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetParentMiniFrame(TRUE), nullptr) << "docked";
  ASSERT_NE(group->GetDefaultSlider(), nullptr);
  EXPECT_EQ(group->GetDefaultSlider()->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  const CRect place = again.host.Placed(group);
  EXPECT_EQ(place.right, groupPlace.right);
  EXPECT_EQ(place.Width(), groupPlace.Width());
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
}

using nv::test::LoadRecord;
using nv::test::StoredRecord;

// A docking pane's record in a saved layout, after the bar record: where
// it floats, where it was docked, whether it floated and the side it goes
// back to: the side it is docked to now, else the one it was docked to
// last, else the left; a new pane takes them all back.
TEST(DockingBarRecord, APaneWritesItsPlacesAndItsSideAndANewPaneTakesThem) {
  struct Case {
    const char* name;
    DWORD dockedTo;  // 0: never docked
    bool floated;
    DWORD recentSide;  // set before writing, when not 0
    DWORD written;
  };
  const Case cases[] = {
      {"docked at the right, never floated", CBRS_ALIGN_RIGHT, false, 0, CBRS_ALIGN_RIGHT},
      {"floated from the bottom", CBRS_ALIGN_BOTTOM, true, 0, CBRS_ALIGN_BOTTOM},
      {"never docked, its recent side on record", 0, false, CBRS_ALIGN_TOP, CBRS_ALIGN_TOP},
      {"never docked, no one side on record", 0, false, CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::DockSiteHost host(CSize(800, 600));
    ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    Pane pane;
    ASSERT_TRUE(pane.CreateEx(0, "Pane", host.get(), CRect(0, 0, 200, 300), TRUE, 2301,
                              WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
    pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
    if (c.dockedTo != 0) {
      ASSERT_TRUE(pane.DockToFrameWindow(c.dockedTo));
    }
    nv::test::RunUntilIdle();
    if (c.floated) {
      ASSERT_TRUE(pane.FloatControlBar(CRect(300, 200, 500, 450), DOCK_BY_NONE, TRUE));
    }
    nv::test::RunUntilIdle();
    CKitRecentDockInfo& info = pane.GetRecentDockInfo();
    if (c.recentSide != 0) info.m_dwRecentAlignmentToFrame = c.recentSide;
    if (!c.floated) info.m_rectRecentFloatingRect = CRect(10, 20, 110, 220);
    pane.m_bRecentFloatingState = c.floated;
    CRect floating = info.m_rectRecentFloatingRect;
    if (c.floated) pane.GetParentMiniFrame(TRUE)->GetWindowRect(floating);
    // A docked or undocked pane's docked place is its window in the frame.
    const CRect docked = c.floated ? info.m_recentSliderInfo.m_rectDockedRect : host.Placed(&pane);

    const std::vector<BYTE> bytes = StoredRecord(pane);
    std::vector<BYTE> expected;
    for (int v : {static_cast<int>(pane.m_dwBarStyle & CBRS_ALIGN_ANY), static_cast<int>(pane.IsVisible()),
                  static_cast<int>(floating.left), static_cast<int>(floating.top), static_cast<int>(floating.right),
                  static_cast<int>(floating.bottom), static_cast<int>(docked.left), static_cast<int>(docked.top),
                  static_cast<int>(docked.right), static_cast<int>(docked.bottom), c.floated ? 1 : 0,
                  static_cast<int>(c.written)})
      for (int k = 0; k < 4; ++k) expected.push_back(static_cast<BYTE>(static_cast<unsigned>(v) >> (8 * k)));
    EXPECT_EQ(bytes, expected);

    Pane fresh;
    LoadRecord(fresh, bytes);
    const CKitRecentDockInfo& back = fresh.GetRecentDockInfo();
    EXPECT_EQ(back.m_rectRecentFloatingRect, floating);
    EXPECT_EQ(back.m_recentSliderInfo.m_rectDockedRect, docked);
    EXPECT_EQ(fresh.m_rectSavedDocked, docked);
    EXPECT_EQ(fresh.m_bRecentFloatingState, c.floated ? TRUE : FALSE);
    EXPECT_EQ(back.m_dwRecentAlignmentToFrame, c.written);
    pane.DestroyWindow();
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
  }
  // A group the framework made in a pane's place on the right, never
  // floated, writes the side of the layout it is in.
  kit::DockSiteHost host(CSize(800, 600));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  Pane a, b;
  for (Pane* p : {&a, &b}) {
    ASSERT_TRUE(p->CreateEx(0, "Pane", host.get(), CRect(0, 0, 200, 300), TRUE, p == &a ? 2311 : 2312,
                            WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
    p->SetEnabledAlignment(CBRS_ALIGN_ANY);
  }
  ASSERT_TRUE(a.DockToFrameWindow(CBRS_ALIGN_RIGHT));
  CKitDockingControlBar* group = nullptr;
  ASSERT_EQ(b.AttachToTabWnd(&a, DOCK_ON_LOAD, TRUE, &group), &b);
  ASSERT_NE(group, nullptr);
  nv::test::RunUntilIdle();
  const std::vector<BYTE> record = StoredRecord(*group);
  ASSERT_GE(record.size(), 48u);
  DWORD side = 0;
  std::memcpy(&side, record.data() + 44, 4);
  EXPECT_EQ(side, static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  // Places out of every screen's range are written as a new pane's: the
  // record stays one a reader takes.
  a.GetRecentDockInfo().m_rectRecentFloatingRect = CRect(0x10000000, 10, 0x10000100, 200);
  Pane back;
  LoadRecord(back, StoredRecord(a));
  EXPECT_EQ(back.GetRecentDockInfo().m_rectRecentFloatingRect, CRect(10, 10, 110, 110));
  a.DestroyWindow();
  b.DestroyWindow();
  nv::test::RunUntilIdle();
  CKitReleasedContainerList::RemoveAll();
}

// A damaged pane record is refused and changes nothing in the pane that
// read it, the bar record's side and visibility read first included.
TEST(DockingBarRecord, ADamagedRecordIsRefusedAndChangesNothing) {
  std::vector<BYTE> good;
  auto put = [&good](std::initializer_list<int> values) {
    for (int v : values)
      for (int k = 0; k < 4; ++k) good.push_back(static_cast<BYTE>(static_cast<unsigned>(v) >> (8 * k)));
  };
  put({CBRS_ALIGN_BOTTOM, 1, 10, 20, 110, 220, 0, 0, 200, 300, 1, CBRS_ALIGN_RIGHT});
  auto with = [&good](size_t field, int value) {
    std::vector<BYTE> bad = good;
    for (int k = 0; k < 4; ++k) bad[4 * field + static_cast<size_t>(k)] = static_cast<BYTE>(static_cast<unsigned>(value) >> (8 * k));
    return bad;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"no side", with(11, 0)},
      {"two sides", with(11, CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP)},
      {"no side bit", with(11, 1)},
      {"a floating place out of range", with(4, 0x7FFFFFFF)},
      {"a docked place out of range", with(7, -0x7FFFFFFF)},
      {"cut in the places", std::vector<BYTE>(good.begin(), good.begin() + 30)},
      {"cut in the side", std::vector<BYTE>(good.begin(), good.end() - 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pane pane;
    const DWORD style = pane.m_dwBarStyle;
    bool threw = false;
    try {
      LoadRecord(pane, c.bytes);
    } catch (CException* e) {
      threw = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
      e->Delete();
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(pane.m_dwBarStyle, style);
    EXPECT_FALSE(pane.GetRecentVisibleState());
    const CKitRecentDockInfo& info = pane.GetRecentDockInfo();
    EXPECT_EQ(info.m_dwRecentAlignmentToFrame, static_cast<DWORD>(CBRS_ALIGN_LEFT));
    EXPECT_EQ(info.m_rectRecentFloatingRect, CRect(10, 10, 110, 110));
    EXPECT_EQ(info.m_recentSliderInfo.m_rectDockedRect, CRect(0, 0, 30, 30));
    EXPECT_FALSE(pane.m_bRecentFloatingState);
  }
  // The record whole is taken.
  Pane pane;
  LoadRecord(pane, good);
  EXPECT_EQ(pane.GetRecentDockInfo().m_dwRecentAlignmentToFrame, static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_TRUE(pane.GetRecentVisibleState());
}

// A program that groups its panes as tabs in code before the saved layout
// is read, as it starts every time: a tab the user had floated floats again
// at its place, and the tabs left in the group come back in the order they
// were left in.
TEST(TabbedLayoutRestart, ATabThatLeftAGroupMadeInCodeStaysOut) {
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  CRect floated, bottom;
  {
    Program first;
    ASSERT_NE(first.group, nullptr);
    ASSERT_EQ(first.Tabs(), (std::vector<int>{2201, 2202, 2203, 2204}));
    CKitTabWnd* tabs = first.group->GetTabWnd();
    // The second tab floated and put back: it is the last tab now. The
    // third floated and left floating.
    ASSERT_TRUE(tabs->DetachTab(DOCK_BY_NONE, 1, FALSE));
    nv::test::RunUntilIdle();
    ASSERT_FALSE(first.panes[1]->IsTabbed());
    first.panes[1]->AttachToTabWnd(first.group, DOCK_BY_MOUSE, FALSE);
    ASSERT_TRUE(tabs->DetachTab(DOCK_BY_NONE, 1, FALSE));
    nv::test::RunUntilIdle();
    ASSERT_EQ(first.Tabs(), (std::vector<int>{2201, 2204, 2202}));
    floated = first.Floating(2);
    ASSERT_FALSE(floated.IsRectEmpty());
    bottom = first.host.Placed(first.panes[4].get());
    ASSERT_TRUE(first.host.manager().SaveState("Restart", 0));
  }
  nv::test::RunUntilIdle();
  CKitReleasedContainerList::RemoveAll();
  Program again;
  const HWND madeInCode = again.group != nullptr ? again.group->GetSafeHwnd() : nullptr;
  ASSERT_TRUE(again.host.manager().LoadState("Restart", 0));
  again.host.manager().ApplyLoadedState();
  again.host.manager().RecalcLayout();
  nv::test::RunUntilIdle();
  // The group the program made is left without tabs: it gives its place up.
  EXPECT_FALSE(::IsWindow(madeInCode) && ::IsWindowVisible(madeInCode));
  EXPECT_FALSE(again.panes[2]->IsTabbed());
  EXPECT_EQ(again.Floating(2), floated);
  EXPECT_EQ(again.Tabs(), (std::vector<int>{2201, 2204, 2202}));
  const CRect placed = again.host.Placed(again.panes[4].get());
  EXPECT_EQ(placed, bottom) << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom << " was "
                            << bottom.left << "," << bottom.top << "," << bottom.right << "," << bottom.bottom;
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
}

}  // namespace
