// Panes dragged by their captions in the outline mode over other panes, on
// the headless display with the manual clock: over a plain pane's caption a
// tab-shaped outline, over a tabbed bar a placeholder tab in its strip; the
// drop makes the tab; bars that may not be tabs never show one.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kittabbedcontrolbar.h"

namespace {

using Pane = CKitDockingControlBar;

class TabDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    nv::test::MouseUp(0, 0);
    nv::test::RunUntilIdle();
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  template <class T = Pane>
  std::unique_ptr<T> Docked(UINT id, const char* caption, DWORD side, CSize size) {
    auto pane = std::make_unique<T>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  static void MoveTo(CPoint pt) {
    nv::test::MouseMove(pt.x, pt.y);
    nv::test::RunUntilIdle();
  }
  static CRect WindowOf(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    return r;
  }
  static CPoint Caption(Pane& pane) {
    const CRect w = WindowOf(pane);
    return CPoint(w.left + 20, w.top + pane.GetCaptionHeight() / 2);
  }
  // Presses on the pane's caption and pulls it into the middle of the frame.
  CPoint PullOut(Pane& pane) {
    const CPoint at = Caption(pane);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    const CPoint middle = Middle();
    for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint((middle.x - at.x) * i / 4, (middle.y - at.y) * i / 4));
    return middle;
  }
  CPoint Middle() const {
    CRect client;
    host_->GetClientRect(client);
    host_->ClientToScreen(client);
    return CPoint(client.CenterPoint().x, client.top + 60);
  }
  static CKitBaseTabbedBar* TabbedBarOf(Pane* pane) {
    CWnd* tabs = pane->GetParent();
    return tabs != nullptr ? DYNAMIC_DOWNCAST(CKitBaseTabbedBar, tabs->GetParent()) : nullptr;
  }
  // The screen's pixels in a rectangle, row by row.
  static std::vector<COLORREF> Screen(const CRect& r) {
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(nv::test::ScreenPixel(x, y));
    return pixels;
  }

  kit::DockSiteHost host_{CSize(800, 600)};
};

// Where the tab-shaped outline goes over a target: the tab strip's height
// comes off the body on the tabs' side, the tab starts 10 pixels in and is
// 40 wide unless that reaches the body's right edge, and the joint opens
// the line between tab and body inside the tab's ends.
TEST(TabOutlineGeometry, TheTabHangsOffTheBodyWithAnOpenJoint) {
  const int h = globalData.GetTextHeight(TRUE);
  struct Case {
    const char* what;
    CRect target;
    BOOL tabsOnTop;
    CRect body, tab;
  } cases[] = {
      {"wide, tabs below", CRect(100, 100, 400, 300), FALSE, CRect(100, 100, 400, 300 - h),
       CRect(110, 300 - h, 150, 300)},
      {"wide, tabs above", CRect(100, 100, 400, 300), TRUE, CRect(100, 100 + h, 400, 300),
       CRect(110, 100, 150, 100 + h)},
      {"51 wide: the tab still fits", CRect(100, 100, 151, 300), FALSE, CRect(100, 100, 151, 300 - h),
       CRect(110, 300 - h, 150, 300)},
      {"50 wide: the tab ends 7 short", CRect(100, 100, 150, 300), FALSE, CRect(100, 100, 150, 300 - h),
       CRect(110, 300 - h, 143, 300)},
      {"30 wide", CRect(0, 0, 30, 80), TRUE, CRect(0, h, 30, 80), CRect(10, 0, 23, h)},
  };
  const BOOL saved = CKitTabbedControlBar::m_bTabsAlwaysTop;
  for (const Case& c : cases) {
    CKitTabbedControlBar::m_bTabsAlwaysTop = c.tabsOnTop;
    CRect body, tab, joint;
    CKitDragFrameImpl::CalcTabOutline(c.target, body, tab, joint);
    EXPECT_EQ(body, c.body) << c.what;
    EXPECT_EQ(tab, c.tab) << c.what;
    const int edge = c.tabsOnTop ? tab.bottom : tab.top;
    EXPECT_EQ(joint, CRect(tab.left + 3, edge - 3, tab.right - 3, edge + 3)) << c.what;
  }
  CKitTabbedControlBar::m_bTabsAlwaysTop = saved;
}

// Over a plain pane's caption the outline takes the pane's shape with a tab
// below: the XOR frames of tab and body with the line between them open.
// Away from it the screen is as it was; dropped there, the dragged pane is
// the pane's tab.
TEST_F(TabDragTest, OverAPlainPanesCaptionTheOutlineIsTabShaped) {
  auto target = Docked(2101, "Target", CBRS_ALIGN_LEFT, CSize(300, 400));
  auto pane = Docked(2102, "Dragged", CBRS_ALIGN_RIGHT, CSize(200, 300));
  const CRect t = WindowOf(*target);
  const std::vector<COLORREF> before = Screen(t);
  auto changed = [&](const CRect& band) {
    int n = 0;
    for (int y = band.top; y < band.bottom; ++y)
      for (int x = band.left; x < band.right; ++x)
        n += nv::test::ScreenPixel(x, y) != before[(y - t.top) * t.Width() + (x - t.left)];
    return n;
  };
  CRect body, tab, joint;
  CKitDragFrameImpl::CalcTabOutline(t, body, tab, joint);
  CKitDragFrameImpl& drag = pane->m_dragFrame;

  PullOut(*pane);
  ASSERT_TRUE(drag.IsDrawing());
  EXPECT_FALSE(drag.IsTabShown());
  MoveTo(Caption(*target) + CPoint(60, 0));
  EXPECT_TRUE(drag.IsTabShown());
  EXPECT_TRUE(drag.m_bTabOutline);
  EXPECT_EQ(drag.m_pTabbedBar, target.get());
  // The tab's sides and bottom, and the body's sides, are drawn 3 wide.
  EXPECT_GT(changed(CRect(tab.left, tab.top + 4, tab.left + 3, tab.bottom - 4)), 0) << "the tab's left side";
  EXPECT_GT(changed(CRect(tab.left + 4, tab.bottom - 3, tab.right - 4, tab.bottom)), 0) << "the tab's bottom";
  EXPECT_GT(changed(CRect(body.left, body.top + 40, body.left + 3, body.top + 80)), 0) << "the body's left side";
  EXPECT_GT(changed(CRect(tab.right + 4, body.bottom - 3, body.right - 4, body.bottom)), 0) << "the body's bottom";
  // The line between tab and body is open, and inside nothing is drawn.
  EXPECT_EQ(changed(joint), 0) << "the joint";
  EXPECT_EQ(changed(CRect(body.left + 3, body.top + 30, body.right - 3, body.bottom - 3)), 0) << "inside the body";
  // The pane itself has not moved.
  EXPECT_EQ(pane->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));

  // Away from the caption the tab shape is gone without a trace.
  MoveTo(Middle());
  EXPECT_FALSE(drag.IsTabShown());
  EXPECT_EQ(drag.m_pTabbedBar, nullptr);
  EXPECT_EQ(changed(CRect(t.left, body.bottom - 3, t.right, t.bottom)), 0) << "no tab left on the screen";

  // Back on it and dropped: a tab.
  const CPoint drop = Caption(*target) + CPoint(60, 0);
  MoveTo(drop);
  ASSERT_TRUE(drag.IsTabShown());
  nv::test::MouseUp(drop.x, drop.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(drag.m_bDockToTab);
  EXPECT_FALSE(drag.IsTabShown());
  ASSERT_NE(TabbedBarOf(pane.get()), nullptr);
  EXPECT_EQ(TabbedBarOf(pane.get()), TabbedBarOf(target.get()));
}

// Over a tabbed bar that shows its strip a real tab, labelled with the
// dragged pane's caption, stands for the pane; it holds the hidden
// placeholder bar and goes when the cursor leaves; dropped there, the pane
// takes its place and the placeholder is out of the strip.
TEST_F(TabDragTest, OverATabbedBarAPlaceholderTabStandsForThePane) {
  ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
  auto a = Docked(2111, "A", CBRS_ALIGN_LEFT, CSize(300, 400));
  auto b = std::make_unique<Pane>();
  ASSERT_TRUE(b->CreateEx(0, "B", host_.get(), CRect(0, 0, 200, 150), TRUE, 2112,
                          WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE), b.get());
  CKitBaseTabbedBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitBaseTabWnd* tabs = group->GetUnderlyingTabWnd();
  ASSERT_EQ(tabs->GetVisibleTabsNum(), 2);
  // The new group's caption has the pin of a pane that may be pinned away.
  ASSERT_TRUE(group->CanAutoHide());
  ASSERT_NE(group->FindButtonByHit(Pane::HIT_PIN), nullptr);
  EXPECT_FALSE(group->FindButtonByHit(Pane::HIT_PIN)->m_bHidden);
  auto pane = Docked(2113, "Dragged", CBRS_ALIGN_RIGHT, CSize(200, 300));
  const CRect paneBefore = WindowOf(*pane);
  CKitDragFrameImpl& drag = pane->m_dragFrame;
  const CRect g = WindowOf(*group);
  const CPoint onCaption(g.left + 80, g.top + group->GetCaptionHeight() / 2);

  PullOut(*pane);
  MoveTo(onCaption);
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  CWnd* holder = tabs->GetTabWnd(2);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->IsKindOf(RUNTIME_CLASS(CKitDummyDockingControlBar)));
  EXPECT_EQ(holder->GetDlgCtrlID(), -2);
  EXPECT_FALSE(holder->IsWindowVisible()) << "the placeholder shows nothing of its own";
  CString label;
  tabs->GetTabLabel(2, label);
  EXPECT_EQ(label, "Dragged");
  EXPECT_EQ(tabs->GetActiveTab(), 1) << "the placeholder does not take the strip over";
  EXPECT_TRUE(drag.IsTabShown());
  EXPECT_FALSE(drag.m_bTabOutline);
  EXPECT_EQ(drag.m_nInsertedTabID, 2);
  EXPECT_EQ(WindowOf(*pane), paneBefore) << "the pane stays until the drop";

  MoveTo(Middle());
  EXPECT_EQ(tabs->GetTabsNum(), 2);
  EXPECT_FALSE(drag.IsTabShown());
  // The placeholder bar is kept for the next time, out of every strip.
  ASSERT_NE(drag.m_pWndDummy, nullptr);
  EXPECT_TRUE(::IsWindow(drag.m_pWndDummy->GetSafeHwnd()));
  EXPECT_EQ(tabs->GetTabFromHwnd(drag.m_pWndDummy->GetSafeHwnd()), -1);

  MoveTo(onCaption);
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  nv::test::MouseUp(onCaption.x, onCaption.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(drag.m_bDockToTab);
  ASSERT_EQ(TabbedBarOf(pane.get()), group);
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  EXPECT_EQ(tabs->GetTabWnd(2), pane.get());
  EXPECT_EQ(tabs->GetTabFromHwnd(drag.m_pWndDummy->GetSafeHwnd()), -1);
}

// A pane floating alone shows its frame's caption: the outline over it is
// tab-shaped too, and the drop makes the two one floating group there.
TEST_F(TabDragTest, OnAFloatingPanesCaptionTheDropMakesAFloatingGroup) {
  auto floating = Docked(2131, "Floating", CBRS_ALIGN_LEFT, CSize(300, 400));
  ASSERT_TRUE(floating->FloatControlBar(CRect(450, 350, 650, 500), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto* mini = static_cast<CKitMiniFrameWnd*>(floating->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  CRect frame, caption;
  mini->GetWindowRect(frame);
  mini->GetCaptionRect(caption);
  const CPoint onCaption(frame.left + caption.left + 30, frame.top + caption.CenterPoint().y);
  auto pane = Docked(2132, "Dragged", CBRS_ALIGN_RIGHT, CSize(200, 300));
  CKitDragFrameImpl& drag = pane->m_dragFrame;
  PullOut(*pane);
  MoveTo(onCaption);
  EXPECT_TRUE(drag.IsTabShown());
  EXPECT_TRUE(drag.m_bTabOutline);
  EXPECT_EQ(drag.m_pTabbedBar, floating.get());
  nv::test::MouseUp(onCaption.x, onCaption.y);
  nv::test::RunUntilIdle();
  CKitBaseTabbedBar* group = TabbedBarOf(pane.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(TabbedBarOf(floating.get()), group);
  EXPECT_EQ(group->GetParentMiniFrame(TRUE), mini) << "the group floats in the frame";
}

// A pane that may not be tabbed.
class UntabbablePane : public Pane {
 public:
  BOOL CanBeTabbed() const override { return FALSE; }
};

// Bars that may not be tabs never show a tab over a pane's caption: a plain
// bar (the way toolbars are), and a pane that says so.
TEST_F(TabDragTest, BarsThatMayNotBeTabsShowNoTab) {
  auto target = Docked(2121, "Target", CBRS_ALIGN_LEFT, CSize(300, 400));
  const CPoint onCaption = Caption(*target) + CPoint(60, 0);
  {
    auto pane = Docked<UntabbablePane>(2122, "Untabbable", CBRS_ALIGN_RIGHT, CSize(200, 300));
    PullOut(*pane);
    MoveTo(onCaption);
    EXPECT_TRUE(pane->m_dragFrame.IsDrawing());
    EXPECT_FALSE(pane->m_dragFrame.IsTabShown()) << "a pane that may not be tabbed";
    pane->SendMessage(WM_CANCELMODE);
    nv::test::MouseUp(onCaption.x, onCaption.y);
    nv::test::RunUntilIdle();
  }
  {
    kit::SizedBar bar(CSize(120, 24));
    bar.recordFloats = false;
    ASSERT_TRUE(bar.Create(host_.get(), 2123));
    host_->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    nv::test::RunUntilIdle();
    CPoint grab(30, 10);
    bar.ClientToScreen(&grab);
    nv::test::MouseDown(grab.x, grab.y);
    nv::test::RunUntilIdle();
    MoveTo(Middle());
    MoveTo(onCaption);
    EXPECT_TRUE(bar.m_dragFrame.IsDrawing());
    EXPECT_FALSE(bar.m_dragFrame.IsTabShown()) << "a plain bar";
    bar.SendMessage(WM_CANCELMODE);
    nv::test::MouseUp(onCaption.x, onCaption.y);
    nv::test::RunUntilIdle();
  }
}

}  // namespace
