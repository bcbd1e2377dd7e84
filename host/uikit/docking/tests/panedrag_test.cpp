// Docking panes dragged by their captions on the headless display with the
// manual clock: floated past the drag distance, docked at a side or beside
// a pane after the hover delay, dropped from an outline, and toggled with a
// double click between the docked and the floating place.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"

namespace {

using Pane = CKitDockingControlBar;

class PaneDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitDockManager::SetDockMode(DOCK_MODE_IMMEDIATE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::MouseUp(0, 0);
    nv::test::RunUntilIdle();
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  std::unique_ptr<Pane> Docked(UINT id, DWORD side, CSize size) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, "Pane", host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  static void MoveTo(CPoint pt) {
    nv::test::MouseMove(pt.x, pt.y);
    nv::test::RunUntilIdle();
  }
  // A point on the pane's caption, in screen coordinates.
  static CPoint Caption(Pane& pane) {
    CRect w;
    pane.GetWindowRect(w);
    return CPoint(w.left + 20, w.top + pane.GetCaptionHeight() / 2);
  }
  // Presses on the caption and pulls the pane into the middle of the frame.
  CPoint PullOut(Pane& pane) {
    const CPoint at = Caption(pane);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint(40 * i, 30 * i));
    return at + CPoint(160, 120);
  }
  CKitMiniFrameWnd* Mini(Pane& pane) { return static_cast<CKitMiniFrameWnd*>(pane.GetParentMiniFrame(TRUE)); }
  CRect Client() {
    CRect client;
    host_.manager().GetClientAreaBounds(client);
    return client;
  }

  kit::DockSiteHost host_{CSize(800, 600)};
};

TEST_F(PaneDragTest, APaneFloatsPastTheDragDistanceAndItsSideEmpties) {
  auto pane = Docked(801, CBRS_ALIGN_LEFT, CSize(200, 300));
  CKitSlider* side = pane->GetDefaultSlider();
  ASSERT_NE(side, nullptr);
  const CPoint at = Caption(*pane);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  // Within the drag distance nothing happens.
  MoveTo(at + CPoint(1, 1));
  EXPECT_TRUE(pane->IsDocked());
  MoveTo(at + CPoint(60, 40));
  ASSERT_NE(Mini(*pane), nullptr);
  EXPECT_FALSE(pane->IsDocked());
  EXPECT_EQ(pane->GetDefaultSlider(), nullptr);
  EXPECT_TRUE(Mini(*pane)->IsDragging());
  // The side remembers the pane: its slider waits, hidden, and the client
  // area takes the side back.
  ASSERT_TRUE(::IsWindow(side->GetSafeHwnd()));
  EXPECT_FALSE(side->IsWindowVisible());
  EXPECT_EQ(Client().left, 0);
  nv::test::MouseUp(at.x + 60, at.y + 40);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(Mini(*pane)->IsDragging());
}

// On a busy machine the first move a program sees after the press may lie
// far away already, outside the pane: the pane floats all the same, in
// each mode where it moves itself.
TEST_F(PaneDragTest, APanePulledFarInOneMoveFloats) {
  for (int mode : {DOCK_MODE_IMMEDIATE, DOCK_MODE_SMART}) {
    SCOPED_TRACE(mode);
    CKitDockManager::SetDockMode(mode);
    auto pane = Docked(805, CBRS_ALIGN_LEFT, CSize(200, 300));
    CRect window;
    pane->GetWindowRect(window);
    const CPoint at = Caption(*pane);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    const CPoint far = at + CPoint(300, 40);
    ASSERT_FALSE(window.PtInRect(far));
    MoveTo(far);
    MoveTo(far + CPoint(10, 10));
    ASSERT_NE(Mini(*pane), nullptr) << "the pane did not float";
    EXPECT_TRUE(Mini(*pane)->IsDragging());
    nv::test::MouseUp(far.x + 10, far.y + 10);
    nv::test::RunUntilIdle();
    EXPECT_FALSE(pane->IsDocked());
    pane.reset();
    nv::test::RunUntilIdle();
  }
}

TEST_F(PaneDragTest, AFloatingPaneDocksAtASideAfterTheHoverDelay) {
  auto pane = Docked(811, CBRS_ALIGN_LEFT, CSize(200, 300));
  const CPoint cursor = PullOut(*pane);
  ASSERT_NE(Mini(*pane), nullptr);
  const HWND mini = Mini(*pane)->GetSafeHwnd();
  CRect frame;
  host_->GetClientRect(frame);
  host_->ClientToScreen(frame);
  const CPoint edge(frame.right - 3, frame.CenterPoint().y);
  MoveTo(edge - CPoint(30, 0));
  MoveTo(edge);
  nv::test::RunFor(150);
  EXPECT_FALSE(pane->IsDocked());
  nv::test::RunFor(100);
  EXPECT_TRUE(pane->IsDocked());
  ASSERT_NE(pane->GetDefaultSlider(), nullptr);
  EXPECT_EQ(pane->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  nv::test::MouseUp(edge.x, edge.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(mini));
  EXPECT_EQ(host_.Placed(pane.get()).right, 800);
  (void)cursor;
}

TEST_F(PaneDragTest, CtrlKeepsAHoveringPaneFloating) {
  auto pane = Docked(821, CBRS_ALIGN_LEFT, CSize(200, 300));
  PullOut(*pane);
  CRect frame;
  host_->GetClientRect(frame);
  host_->ClientToScreen(frame);
  nv::test::KeyDown(VK_CONTROL);
  MoveTo(CPoint(frame.right - 30, frame.CenterPoint().y));
  MoveTo(CPoint(frame.right - 3, frame.CenterPoint().y));
  nv::test::RunFor(600);
  EXPECT_FALSE(pane->IsDocked());
}

TEST_F(PaneDragTest, AFloatingPaneDocksBesideAPaneItIsHeldOver) {
  auto target = Docked(831, CBRS_ALIGN_LEFT, CSize(300, 300));
  auto pane = Docked(832, CBRS_ALIGN_RIGHT, CSize(150, 200));
  PullOut(*pane);
  ASSERT_NE(Mini(*pane), nullptr);
  CRect t;
  target->GetWindowRect(t);
  // Near the bottom edge of the target, below its caption.
  const CPoint near(t.CenterPoint().x, t.bottom - 5);
  MoveTo(near - CPoint(0, 40));
  MoveTo(near);
  nv::test::RunFor(300);
  ASSERT_TRUE(pane->IsDocked());
  EXPECT_EQ(pane->GetDefaultSlider(), target->GetDefaultSlider());
  BOOL left = TRUE;
  CKitBarContainer* node = target->GetDefaultSlider()->FindContainer(pane.get(), left);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(left);  // below the target: the second place
  EXPECT_EQ(node->GetLeftBar(), target.get());
  nv::test::MouseUp(near.x, near.y);
  nv::test::RunUntilIdle();
  EXPECT_GT(host_.Placed(pane.get()).top, host_.Placed(target.get()).bottom);
}

TEST_F(PaneDragTest, AnOutlineDropDocksBesideThePaneUnderTheCursor) {
  CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
  auto target = Docked(841, CBRS_ALIGN_LEFT, CSize(300, 300));
  auto pane = Docked(842, CBRS_ALIGN_RIGHT, CSize(150, 200));
  const CPoint at = Caption(*pane);
  CRect t;
  target->GetWindowRect(t);
  const CPoint near(t.right - 5, t.CenterPoint().y);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint((near.x - at.x) * i / 4, (near.y - at.y) * i / 4));
  // The pane stays until the drop.
  EXPECT_EQ(pane->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  nv::test::MouseUp(near.x, near.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane->GetDefaultSlider(), target->GetDefaultSlider());
  EXPECT_EQ(host_.Placed(pane.get()).left, host_.Placed(target.get()).right + 4);
}

TEST_F(PaneDragTest, TheOutlineOverAPaneEdgeShowsThePlaceBesideIt) {
  auto target = Docked(851, CBRS_ALIGN_LEFT, CSize(300, 300));
  auto pane = Docked(852, CBRS_ALIGN_RIGHT, CSize(150, 200));
  CRect t;
  target->GetWindowRect(t);
  CRect rect;
  BOOL tab = TRUE;
  CKitBaseControlBar* found = nullptr;
  host_.manager().CalcExpectedDockedRect(pane.get(), CPoint(t.right - 5, t.CenterPoint().y), rect, tab, found);
  EXPECT_EQ(found, target.get());
  EXPECT_FALSE(tab);
  // The right part of the target, as tall as it.
  EXPECT_EQ(rect.right, t.right);
  EXPECT_GT(rect.left, t.left);
  EXPECT_EQ(rect.top, t.top);
  EXPECT_EQ(rect.bottom, t.bottom);
  // Its bottom edge gives the lower part, as wide as the target.
  host_.manager().CalcExpectedDockedRect(pane.get(), CPoint(t.CenterPoint().x, t.bottom - 5), rect, tab, found);
  EXPECT_EQ(found, target.get());
  EXPECT_EQ(rect.left, t.left);
  EXPECT_EQ(rect.right, t.right);
  EXPECT_EQ(rect.bottom, t.bottom);
  EXPECT_GT(rect.top, t.top);
  // Ctrl keeps the drag floating: no place.
  nv::test::KeyDown(VK_CONTROL);
  nv::test::RunUntilIdle();
  host_.manager().CalcExpectedDockedRect(pane.get(), CPoint(t.right - 5, t.CenterPoint().y), rect, tab, found);
  EXPECT_TRUE(rect.IsRectEmpty());
  EXPECT_EQ(found, nullptr);
}

// In the outline mode a pane torn off floats at the size it was made with,
// under the cursor; its floating frame stays put while only the outline
// follows, takes the outline's place at the drop, and docks when dropped at
// a frame edge. Escape gives an outline drag up, the frame where it was.
TEST_F(PaneDragTest, TheOutlineCarriesAFloatingFrameAndDocksItAtAnEdge) {
  CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
  auto pane = Docked(861, CBRS_ALIGN_LEFT, CSize(260, 180));
  const CPoint at = Caption(*pane);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint(90 * i, 50 * i));
  const CPoint drop = at + CPoint(360, 200);
  nv::test::MouseUp(drop.x, drop.y);
  nv::test::RunUntilIdle();
  CKitMiniFrameWnd* mini = Mini(*pane);
  ASSERT_NE(mini, nullptr);
  CRect frame;
  mini->GetWindowRect(frame);
  // Its own size (not the 100 x 100 of a bar that never floated), and the
  // cursor on it.
  EXPECT_EQ(frame.Size(), CSize(260, 180));
  EXPECT_TRUE(frame.PtInRect(drop));

  // Dragged by its caption: the frame does not move until the drop, then
  // takes the outline's place.
  const CRect before = frame;
  const CPoint take(frame.left + 30, frame.top + mini->GetCaptionHeight() / 2 + 3);
  nv::test::RunFor(1000);
  nv::test::MouseDown(take.x, take.y);
  nv::test::RunUntilIdle();
  for (int i = 1; i <= 4; ++i) {
    MoveTo(take + CPoint(-10 * i, -15 * i));
    mini->GetWindowRect(frame);
    EXPECT_EQ(frame, before) << "step " << i;
  }
  EXPECT_TRUE(mini->m_dragFrame.IsDrawing());
  nv::test::MouseUp(take.x - 40, take.y - 60);
  nv::test::RunUntilIdle();
  mini->GetWindowRect(frame);
  EXPECT_EQ(frame, before - CPoint(40, 60));
  EXPECT_FALSE(mini->m_dragFrame.IsDrawing());
  EXPECT_FALSE(mini->IsDragging());

  // Escape during a second drag: the outline goes, the frame stays.
  const CPoint again(frame.left + 30, frame.top + mini->GetCaptionHeight() / 2 + 3);
  nv::test::RunFor(1000);
  nv::test::MouseDown(again.x, again.y);
  nv::test::RunUntilIdle();
  MoveTo(again + CPoint(50, 50));
  MoveTo(again + CPoint(70, 60));
  ASSERT_TRUE(mini->m_dragFrame.IsDrawing());
  nv::test::Key(VK_ESCAPE);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(mini->m_dragFrame.IsDrawing());
  EXPECT_FALSE(mini->IsDragging());
  CRect kept;
  mini->GetWindowRect(kept);
  EXPECT_EQ(kept, frame);
  nv::test::MouseUp(again.x + 70, again.y + 60);
  nv::test::RunUntilIdle();

  // Dropped at the frame's right edge it docks there, as wide as it floated.
  CRect floating;
  pane->GetWindowRect(floating);
  CRect client;
  host_->GetClientRect(client);
  host_->ClientToScreen(client);
  const CPoint edge(client.right - 3, client.CenterPoint().y);
  nv::test::RunFor(1000);
  nv::test::MouseDown(again.x, again.y);
  nv::test::RunUntilIdle();
  for (int i = 1; i <= 4; ++i) MoveTo(again + CPoint((edge.x - again.x) * i / 4, (edge.y - again.y) * i / 4));
  EXPECT_FALSE(pane->IsDocked()) << "nothing docks before the drop";
  nv::test::MouseUp(edge.x, edge.y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(pane->IsDocked());
  EXPECT_EQ(pane->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(host_.Placed(pane.get()).right, 800);
  EXPECT_EQ(host_.Placed(pane.get()).Width(), floating.Width());
}

TEST_F(PaneDragTest, DoubleClicksToggleBetweenTheDockedAndFloatingPlaces) {
  auto pane = Docked(851, CBRS_ALIGN_LEFT, CSize(200, 300));
  const CRect docked = host_.Placed(pane.get());
  // On the docked pane's client area: it floats at its recent floating place.
  CRect w;
  pane->GetWindowRect(w);
  nv::test::DoubleClick(w.CenterPoint().x, w.CenterPoint().y);
  nv::test::RunUntilIdle();
  CKitMiniFrameWnd* mini = Mini(*pane);
  ASSERT_NE(mini, nullptr);
  EXPECT_EQ(Client().left, 0);
  // On the mini frame's caption: back to the docked place.
  CRect caption;
  mini->GetCaptionRect(caption);
  CRect frame;
  mini->GetWindowRect(frame);
  const CPoint on(frame.left + caption.left + 10, frame.top + caption.CenterPoint().y);
  nv::test::DoubleClick(on.x, on.y);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(pane->IsDocked());
  ASSERT_NE(pane->GetDefaultSlider(), nullptr);
  EXPECT_EQ(host_.Placed(pane.get()), docked);
}

// A window that paints its client area in one colour.
class Solid : public CWnd {
 public:
  explicit Solid(COLORREF colour) : colour_(colour) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      CDC* dc = BeginPaint(&ps);
      CRect client;
      GetClientRect(client);
      dc->FillSolidRect(client, colour_);
      EndPaint(&ps);
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COLORREF colour_;
};

// A pane that floats leaves its docked place drawn at once by what lies
// there now (here a backdrop under the panes), before any message is
// handled: no picture of the pane stays behind in the frame until the next
// layout.
TEST_F(PaneDragTest, ThePlaceAFloatedPaneLeftIsPaintedAtOnce) {
  constexpr COLORREF kBackdrop = RGB(0, 160, 80), kContent = RGB(200, 40, 40);
  auto pane = Docked(861, CBRS_ALIGN_LEFT, CSize(200, 300));
  CRect inPane;
  pane->GetClientRect(inPane);
  Solid content(kContent);
  ASSERT_TRUE(content.Create(nullptr, "", WS_CHILD | WS_VISIBLE, inPane, pane.get(), 1));
  Solid backdrop(kBackdrop);
  CRect all;
  host_->GetClientRect(all);
  ASSERT_TRUE(backdrop.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, all, host_.get(), 1));
  backdrop.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  host_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  nv::test::RunUntilIdle();
  const HWND frame = host_->GetSafeHwnd();
  const CRect former = host_.Placed(pane.get());
  const CPoint inside = former.CenterPoint(), caption = former.TopLeft() + CPoint(former.Width() / 2, 4);
  ASSERT_EQ(nv::test::WindowPixel(frame, inside.x, inside.y), kContent) << "the pane shows at its docked place";
  ASSERT_NE(nv::test::WindowPixel(frame, caption.x, caption.y), kBackdrop) << "the pane's caption shows";

  CRect floating(CPoint(400, 200), CSize(200, 300));
  host_->ClientToScreen(floating);
  ASSERT_TRUE(pane->FloatControlBar(floating, DOCK_BY_MOUSE, TRUE));
  ASSERT_NE(Mini(*pane), nullptr);
  EXPECT_EQ(nv::test::WindowPixel(frame, inside.x, inside.y), kBackdrop) << "the pane's picture stayed behind";
  EXPECT_EQ(nv::test::WindowPixel(frame, caption.x, caption.y), kBackdrop) << "the pane's caption stayed behind";
  content.DestroyWindow();
  backdrop.DestroyWindow();
}

}  // namespace
