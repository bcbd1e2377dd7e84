// Bars dragged with the mouse on the headless display, with the manual
// clock: out of a dock bar into a mini frame, back onto a dock bar after the
// hover delay, Escape and double clicks to the recent places, and a mini
// frame that cannot be made.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <vector>

#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"

namespace {

class DragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitDockManager::SetDockMode(DOCK_MODE_IMMEDIATE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    bar_.recordFloats = false;
    ASSERT_TRUE(bar_.Create(host_.get(), 120));
    bar_.SetWindowText("Tools");
    host_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_TOP);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::MouseUp(0, 0);
    nv::test::RunUntilIdle();
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
    NvClockSetManual(FALSE);
  }

  CKitDockBar* Top() { return host_.manager().FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE); }
  CKitMiniFrameWnd* Mini() { return static_cast<CKitMiniFrameWnd*>(bar_.GetParentMiniFrame(TRUE)); }
  static void MoveTo(CPoint pt) {
    nv::test::MouseMove(pt.x, pt.y);
    nv::test::RunUntilIdle();
  }
  // Presses on the bar at a point of its client area and pulls it well
  // below its dock bar: it floats and its frame follows.
  CPoint PullOut(CPoint grab) {
    CPoint at = grab;
    bar_.ClientToScreen(&at);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint(5 * i, 20 * i));
    return at + CPoint(20, 80);
  }

  kit::DockSiteHost host_{CSize(500, 400)};
  kit::SizedBar bar_{CSize(120, 24)};
};

TEST_F(DragTest, DockedBarDraggedOutFloatsWithTheGrabPointKept) {
  ASSERT_TRUE(bar_.IsDocked());
  const CPoint cursor = PullOut(CPoint(30, 10));
  CKitMiniFrameWnd* mini = Mini();
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(bar_.IsFloating());
  EXPECT_TRUE(mini->IsWindowVisible());
  EXPECT_EQ(bar_.GetParentDockBar(), nullptr);
  EXPECT_EQ(Top()->GetControlBarList().GetCount(), 0);
  EXPECT_EQ(host_.Placed(Top()).Height(), 0);  // its row went with it
  CPoint grab(30, 10);
  bar_.ClientToScreen(&grab);
  EXPECT_EQ(grab, cursor);

  // The frame carries on following the mouse until the button comes up.
  MoveTo(cursor + CPoint(40, 30));
  grab = CPoint(30, 10);
  bar_.ClientToScreen(&grab);
  EXPECT_EQ(grab, cursor + CPoint(40, 30));
  nv::test::MouseUp(cursor.x + 40, cursor.y + 30);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(mini->IsDragging());
  EXPECT_TRUE(bar_.IsFloating());
}

TEST_F(DragTest, FloatingBarDocksAfterTheHoverDelayNotBefore) {
  const CPoint cursor = PullOut(CPoint(30, 10));
  ASSERT_NE(Mini(), nullptr);
  HWND miniWnd = Mini()->GetSafeHwnd();
  CRect dock;
  Top()->GetWindowRect(dock);
  // Over the (empty) top dock bar's band, the frame still follows.
  const CPoint over(dock.left + 200, dock.top + 2);
  MoveTo(over + CPoint(0, 10));
  MoveTo(over);
  nv::test::RunFor(150);
  EXPECT_TRUE(bar_.IsFloating());
  nv::test::RunFor(60);
  EXPECT_TRUE(bar_.IsDocked());
  EXPECT_EQ(bar_.GetParentDockBar(), Top());
  // The docked bar keeps following the mouse until the button goes up; the
  // emptied frame stays, hidden, until then, and is gone after.
  EXPECT_TRUE(bar_.IsInDragMode());
  EXPECT_TRUE(::IsWindow(miniWnd)) << "the frame went while its drag went on";
  EXPECT_FALSE(::IsWindowVisible(miniWnd));
  MoveTo(over + CPoint(1, 0));
  EXPECT_TRUE(::IsWindow(miniWnd));
  nv::test::MouseUp(over.x, over.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(bar_.IsInDragMode());
  EXPECT_FALSE(::IsWindow(miniWnd));
  EXPECT_EQ(host_.Placed(Top()).Height(), 24);
  (void)cursor;
}

TEST_F(DragTest, CtrlKeepsAHoveringBarFloating) {
  PullOut(CPoint(30, 10));
  CRect dock;
  Top()->GetWindowRect(dock);
  nv::test::KeyDown(VK_CONTROL);
  MoveTo(CPoint(dock.left + 200, dock.top + 12));
  MoveTo(CPoint(dock.left + 200, dock.top + 2));
  nv::test::RunFor(500);
  EXPECT_TRUE(bar_.IsFloating());
  nv::test::KeyUp(VK_CONTROL);
}

TEST_F(DragTest, EscapeSendsTheBarBackToItsDockedPlace) {
  const CPoint cursor = PullOut(CPoint(30, 10));
  ASSERT_TRUE(bar_.IsFloating());
  MoveTo(cursor + CPoint(10, 10));
  nv::test::Key(VK_ESCAPE);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(bar_.IsDocked());
  EXPECT_EQ(bar_.GetParentDockBar(), Top());
  EXPECT_EQ(bar_.Placed().TopLeft(), CPoint(0, 0));
}

TEST_F(DragTest, DoubleClicksToggleBetweenTheRecentPlaces) {
  bar_.GetRecentDockInfo().m_rectRecentFloatingRect = CRect(300, 200, 440, 260);
  CPoint on(40, 10);
  bar_.ClientToScreen(&on);
  nv::test::DoubleClick(on.x, on.y);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(bar_.IsFloating());
  CRect frame;
  Mini()->GetWindowRect(frame);
  EXPECT_EQ(frame.TopLeft(), CPoint(300, 200));

  // Double click on the frame's caption: back to the docked place.
  CRect caption;
  Mini()->GetCaptionRect(caption);
  const CPoint onCaption(frame.left + caption.left + 10, frame.top + caption.CenterPoint().y);
  nv::test::DoubleClick(onCaption.x, onCaption.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(bar_.IsDocked());
  EXPECT_EQ(bar_.GetParentDockBar(), Top());
  // And out again to where it floated last.
  bar_.GetWindowRect(frame);
  nv::test::DoubleClick(frame.left + 5, frame.top + 5);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(bar_.IsFloating());
  Mini()->GetWindowRect(frame);
  EXPECT_EQ(frame.TopLeft(), CPoint(300, 200));
}

class OutlineTest : public DragTest {
 protected:
  void SetUp() override {
    DragTest::SetUp();
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
  }
  std::vector<COLORREF> Screen(const CRect& r) {
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(nv::test::ScreenPixel(x, y));
    return pixels;
  }
};

TEST_F(OutlineTest, OutlineFollowsTheCursorAndErasesCleanly) {
  bar_.SetSizes(CSize(120, 24), CSize(24, 120));
  CRect area;
  host_->GetWindowRect(area);
  nv::test::RunUntilIdle();
  const std::vector<COLORREF> before = Screen(area);
  // Pixels of a band that differ from the screen before the drag (the
  // halftone outline inverts every other pixel).
  auto changed = [&](const CRect& band) {
    int n = 0;
    for (int y = band.top; y < band.bottom; ++y)
      for (int x = band.left; x < band.right; ++x)
        n += nv::test::ScreenPixel(x, y) != before[(y - area.top) * area.Width() + (x - area.left)];
    return n;
  };
  CRect barBefore;
  bar_.GetWindowRect(barBefore);
  CRect client;
  host_.manager().GetClientAreaBounds(client);
  host_->ClientToScreen(client);

  CPoint press(30, 10);
  bar_.ClientToScreen(&press);
  nv::test::MouseDown(press.x, press.y);
  nv::test::RunUntilIdle();
  MoveTo(press + CPoint(1, 1));
  EXPECT_FALSE(bar_.m_dragFrame.IsDrawing());  // inside the drag rectangle
  EXPECT_EQ(Screen(area), before);

  // Out in the client area: the floating outline, 4 pixels, re-centred on
  // the cursor with the recent floating size.
  const CPoint middle(client.left + 250, client.top + 150);
  MoveTo(middle);
  ASSERT_TRUE(bar_.m_dragFrame.IsDrawing());
  const CRect floating = bar_.m_dragFrame.m_rectDrag;
  EXPECT_EQ(floating.Size(), bar_.GetRecentDockInfo().m_rectRecentFloatingRect.Size());
  EXPECT_TRUE(floating.PtInRect(middle));
  EXPECT_TRUE(bar_.m_dragFrame.m_rectExpectedDocked.IsRectEmpty());
  const CRect floatingEdge(floating.left, floating.top + 20, floating.left + 4, floating.top + 30);
  EXPECT_GT(changed(floatingEdge), 0);
  EXPECT_EQ(changed(CRect(floating.left + 4, floating.top + 20, floating.left + 10, floating.top + 30)), 0);

  // Over the left dock bar: the docked outline, the bar's upright shape
  // across the dock bar at the cursor, held at the point it was grabbed by.
  const CPoint onLeft(client.left + 5, client.top + 150);
  MoveTo(onLeft);
  const CRect docked = bar_.m_dragFrame.m_rectExpectedDocked;
  EXPECT_EQ(docked, CRect(CPoint(onLeft.x - 12, onLeft.y - 30), CSize(24, 120)));
  EXPECT_GT(changed(CRect(docked.right - 3, docked.top + 60, docked.right, docked.top + 70)), 0);
  EXPECT_EQ(changed(CRect(docked.right - 8, docked.top + 60, docked.right - 3, docked.top + 70)), 0);
  // The floating outline went with the step.
  EXPECT_EQ(changed(floatingEdge), 0);
  // The bar itself has not moved.
  CRect barNow;
  bar_.GetWindowRect(barNow);
  EXPECT_EQ(barNow, barBefore);

  // Cancelled: the screen is exactly as it was.
  bar_.SendMessage(WM_CANCELMODE);
  EXPECT_FALSE(bar_.m_dragFrame.IsDrawing());
  EXPECT_EQ(Screen(area), before);
  nv::test::MouseUp(client.left + 5, client.top + 150);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(bar_.IsDocked());
}

TEST_F(OutlineTest, TheBarMovesOnceAtTheDrop) {
  bar_.dropFloats = true;
  CPoint press(30, 10);
  bar_.ClientToScreen(&press);
  CRect barBefore;
  bar_.GetWindowRect(barBefore);
  nv::test::MouseDown(press.x, press.y);
  nv::test::RunUntilIdle();
  for (int i = 1; i <= 5; ++i) {
    MoveTo(press + CPoint(20 * i, 30 * i));
    CRect now;
    bar_.GetWindowRect(now);
    EXPECT_EQ(now, barBefore) << "step " << i;
  }
  const CRect outline = bar_.m_dragFrame.m_rectDrag;
  nv::test::MouseUp(press.x + 100, press.y + 150);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(bar_.IsFloating());
  CRect frame;
  Mini()->GetWindowRect(frame);
  EXPECT_EQ(frame.TopLeft(), outline.TopLeft());
}

// A bar that is no pane, dragged by outline: dropped on another dock bar it
// docks there in that dock bar's shape, dropped on its own dock bar it stays;
// floating, its frame dropped on a dock bar docks it too.
TEST_F(OutlineTest, AnOutlineDropOnADockBarDocksTheBarThere) {
  bar_.SetSizes(CSize(120, 24), CSize(24, 120));
  CKitDockBar* left = host_.manager().FindDockBarByAlignment(CBRS_ALIGN_LEFT, TRUE);
  CKitDockBar* bottom = host_.manager().FindDockBarByAlignment(CBRS_ALIGN_BOTTOM, TRUE);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(bottom, nullptr);
  CRect client;
  host_.manager().GetClientAreaBounds(client);
  host_->ClientToScreen(client);
  auto dragTo = [&](CPoint from, CPoint to) {
    // Past the double-click time of the last press.
    nv::test::RunFor(1000);
    nv::test::MouseDown(from.x, from.y);
    nv::test::RunUntilIdle();
    for (int i = 1; i <= 4; ++i) MoveTo(from + CPoint((to.x - from.x) * i / 4, (to.y - from.y) * i / 4));
    nv::test::MouseUp(to.x, to.y);
    nv::test::RunUntilIdle();
  };
  CPoint press(30, 10);
  bar_.ClientToScreen(&press);

  // Over its own dock bar: it stays.
  dragTo(press, press + CPoint(40, 2));
  EXPECT_EQ(bar_.GetParentDockBar(), Top());
  EXPECT_EQ(bar_.Placed().TopLeft(), CPoint(0, 0));

  // Onto the left dock bar: docked there, upright.
  dragTo(press, CPoint(client.left + 4, client.top + 150));
  ASSERT_EQ(bar_.GetParentDockBar(), left);
  EXPECT_EQ(bar_.GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_EQ(bar_.Placed().Size(), CSize(24, 120));
  EXPECT_EQ(Top()->GetControlBarList().GetCount(), 0);

  // Out into the middle it floats; its frame dropped on the bottom dock bar
  // docks it there.
  CPoint grab(10, 30);
  bar_.ClientToScreen(&grab);
  dragTo(grab, client.CenterPoint());
  ASSERT_TRUE(bar_.IsFloating());
  CKitMiniFrameWnd* mini = Mini();
  ASSERT_NE(mini, nullptr);
  CRect frame;
  mini->GetWindowRect(frame);
  const CPoint caption(frame.left + 10, frame.top + mini->GetCaptionHeight() / 2 + 3);
  CRect bottomRect;
  bottom->GetWindowRect(bottomRect);
  dragTo(caption, CPoint(client.CenterPoint().x, bottomRect.top - 3));
  EXPECT_EQ(bar_.GetParentDockBar(), bottom);
  EXPECT_FALSE(bar_.IsFloating());
  EXPECT_EQ(bar_.Placed().Size(), CSize(120, 24));
}

TEST(FloatTest, AMiniFrameThatCannotBeMadeLeavesTheBarWhereItWas) {
  // A plain frame has no dock manager: no mini frame can be made for it.
  kit::DockFrame frame(CSize(400, 300));
  CKitDockBar* top = frame.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar bar(CSize(100, 24));
  bar.recordFloats = false;
  ASSERT_TRUE(bar.Create(&frame.wnd(), 5));
  ASSERT_TRUE(top->DockControlBar(&bar, DOCK_BY_NONE));
  EXPECT_EQ(bar.CreateDefaultMiniframe(CRect(10, 10, 100, 100)), nullptr);
  EXPECT_FALSE(bar.FloatControlBar(CRect(10, 10, 110, 34), DOCK_BY_DOUBLE_CLICK, TRUE));
  EXPECT_EQ(bar.GetParentDockBar(), top);
  EXPECT_EQ(bar.GetParent(), top);

  // Nor is one made directly for a parent that is no frame.
  auto* mini = new CKitMiniFrameWnd;
  EXPECT_FALSE(mini->Create("", WS_POPUP, CRect(0, 0, 50, 50), &bar));
  EXPECT_EQ(mini->GetSafeHwnd(), nullptr);
  delete mini;
}

}  // namespace
