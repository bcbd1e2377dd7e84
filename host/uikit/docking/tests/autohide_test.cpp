// Auto-hide: the pin puts a pane on its side's strip, the button's size,
// the hover that slides the pane out in even steps to the strip's edge, the
// hide check that slides it back, Ctrl+pin for a group, unpinning, and the
// dock manager hiding everything for print preview.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitbarcontainer.h"
#include "kitautohidefixture.h"
#include "kitdockbars.h"
#include "kitdockingneeds.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kitglobalutils.h"

// A bar of the class that stays shown when the others hide, as the frames'
// status bar is in a program.
class KeptShownBar : public CKitControlBar {
  DECLARE_DYNCREATE(KeptShownBar)
};
IMPLEMENT_DYNCREATE(KeptShownBar, CKitControlBar)

namespace {

using Pane = CKitDockingControlBar;

class AutoHideTest : public kit::AutoHideFixture {};

TEST_F(AutoHideTest, ThePinPutsThePaneOnItsSidesStrip) {
  auto pane = Docked(901, CBRS_ALIGN_LEFT, CSize(240, 300));
  ASSERT_TRUE(pane->CanAutoHide());
  const CRect docked = host_.Placed(pane.get());
  CKitAutoHideToolBar* toolbar = pane->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_TRUE(pane->IsAutoHideMode());
  EXPECT_FALSE(pane->IsVisible());
  EXPECT_EQ(toolbar->GetParentDockBar(), Strip(CBRS_ALIGN_LEFT));
  ASSERT_NE(toolbar->ButtonByBar(pane.get()), nullptr);
  EXPECT_EQ(pane->GetAutoHideButton(), toolbar->ButtonByBar(pane.get()));
  CKitSlider* slider = pane->GetDefaultSlider();
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->IsAutoHideMode());
  EXPECT_NE(host_.manager().GetAutoHideSliders().Find(slider), nullptr);
  // The slide in runs on the clock and hides the pane behind the strip.
  // (Window timers tick at 10 ms at the fastest.)
  nv::test::RunFor(300, 1);
  EXPECT_FALSE(pane->IsWindowVisible());
  EXPECT_FALSE(pane->IsSliding());
  // The side gives its room to the client area, less the strip.
  EXPECT_EQ(Client().left, host_.Placed(Strip(CBRS_ALIGN_LEFT)).right);
  EXPECT_LT(Client().left, docked.right);

  // Unpinned, it goes back to its docked place.
  ASSERT_TRUE(pane->RestoreFromAutoHide(nullptr));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(pane->IsAutoHideMode());
  EXPECT_TRUE(pane->IsWindowVisible());
  ASSERT_NE(pane->GetDefaultSlider(), nullptr);
  EXPECT_FALSE(pane->GetDefaultSlider()->IsAutoHideMode());
  EXPECT_EQ(host_.Placed(pane.get()).Width(), docked.Width());
  EXPECT_EQ(Strip(CBRS_ALIGN_LEFT)->GetControlBarList().GetCount(), 0);
}

// A frame that goes destroys its children in turn: the pinned pane's
// toolbar can go first, and the pane then keeps nothing of it.
TEST_F(AutoHideTest, APaneOutlivesItsStripsToolbar) {
  auto pane = Docked(905, CBRS_ALIGN_LEFT, CSize(240, 300));
  CKitAutoHideToolBar* toolbar = pane->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT);
  ASSERT_NE(toolbar, nullptr);
  nv::test::RunFor(300, 1);
  toolbar->DestroyWindow();  // deletes itself
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane->GetAutoHideToolBar(), nullptr);
  EXPECT_EQ(pane->GetAutoHideButton(), nullptr);
  pane->DestroyWindow();  // looked at the freed toolbar before
  nv::test::RunUntilIdle();
}

TEST_F(AutoHideTest, ASideWithoutAStripOrAnEdgeRefusesTheMode) {
  auto pane = Docked(911, CBRS_ALIGN_LEFT, CSize(200, 300));
  // Not one of the four edges: a slide there would never end.
  EXPECT_EQ(pane->SetAutoHideMode(TRUE, 0), nullptr);
  EXPECT_EQ(pane->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP), nullptr);
  EXPECT_FALSE(pane->IsAutoHideMode());
  EXPECT_NE(pane->GetDefaultSlider(), nullptr);
  EXPECT_TRUE(pane->IsWindowVisible());
}

TEST_F(AutoHideTest, ButtonsAreSizedFromTheCaption) {
  auto pane = Docked(921, CBRS_ALIGN_BOTTOM, CSize(300, 120), "Messages");
  CKitAutoHideToolBar* toolbar = pane->SetAutoHideMode(TRUE, CBRS_ALIGN_BOTTOM, nullptr, FALSE);
  ASSERT_NE(toolbar, nullptr);
  CKitAutoHideButton* button = toolbar->ButtonByBar(pane.get());
  ASSERT_NE(button, nullptr);
  // A pane just pinned is its strip's active one. No icon: the caption
  // shows, and the button is 22 pixels longer.
  const CSize text = button->MeasureText();
  EXPECT_GT(text.cx, 0);
  const CSize size = button->CalcSize();
  EXPECT_EQ(size.cx, 4 + text.cx + 2 + 20);
  EXPECT_GE(size.cy, 4 + text.cy);
  // On a vertical strip the caption runs downwards: the button is taller.
  auto side = Docked(922, CBRS_ALIGN_RIGHT, CSize(150, 300), "Messages");
  CKitAutoHideToolBar* right = side->SetAutoHideMode(TRUE, CBRS_ALIGN_RIGHT, nullptr, FALSE);
  const CSize vertical = right->ButtonByBar(side.get())->CalcSize();
  EXPECT_EQ(vertical.cy, size.cx);
  EXPECT_GT(vertical.cy, vertical.cx);
  // A strip that is no longer its group's active one gives the caption no
  // length; without an icon the button keeps only its edges.
  toolbar->SetActiveInGroup(FALSE);
  EXPECT_EQ(button->MeasureText().cx, 0);
  EXPECT_EQ(button->CalcSize().cx, 4 + 2 + 20);
}

TEST_F(AutoHideTest, HoverSlidesThePaneOutInEvenStepsToTheStripsEdge) {
  auto pane = Docked(931, CBRS_ALIGN_LEFT, CSize(240, 300));
  ASSERT_NE(pane->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT, nullptr, FALSE), nullptr);
  nv::test::RunUntilIdle();
  ASSERT_FALSE(pane->IsWindowVisible());
  const CPoint over = ButtonCenter(*pane);
  nv::test::MouseMove(over.x, over.y);
  nv::test::RunFor(350, 10);
  EXPECT_FALSE(pane->IsWindowVisible());
  nv::test::RunFor(60, 10);
  ASSERT_TRUE(pane->IsWindowVisible());
  EXPECT_TRUE(pane->IsSliding());
  // Each tick moves the pane by a twelfth of its width.
  std::vector<int> lefts;
  for (int i = 0; i < 30 && pane->IsSliding(); ++i) {
    lefts.push_back(host_.Placed(pane.get()).left);
    nv::test::RunFor(10, 1);
  }
  EXPECT_FALSE(pane->IsSliding());
  ASSERT_GE(lefts.size(), 3u);
  EXPECT_EQ(lefts[2] - lefts[1], 20);
  // It ends exactly against the strip, no overshoot.
  EXPECT_EQ(host_.Placed(pane.get()).left, host_.Placed(Strip(CBRS_ALIGN_LEFT)).right);

  // With the focus inside it stays; once the cursor leaves and the focus
  // goes, the hide check slides it back in.
  pane->SetFocus();
  pane->SendMessage(WM_IDLEUPDATECMDUI);
  nv::test::MouseMove(700, 500);
  nv::test::RunFor(1500, 10);
  EXPECT_TRUE(pane->IsWindowVisible());
  host_->SetFocus();
  pane->SendMessage(WM_IDLEUPDATECMDUI);
  nv::test::RunFor(1500, 5);
  EXPECT_FALSE(pane->IsWindowVisible());
}

TEST_F(AutoHideTest, TheStripPaintsItsBackgroundWithoutAnErase) {
  auto pane = Docked(951, CBRS_ALIGN_LEFT, CSize(240, 300));
  ASSERT_NE(pane->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT, nullptr, FALSE), nullptr);
  nv::test::RunUntilIdle();
  CKitAutoHideDockBar* strip = Strip(CBRS_ALIGN_LEFT);
  CRect client;
  strip->GetClientRect(client);
  ASSERT_GT(client.Width(), 0);
  // Something else drew over the strip (a pane sliding away, a drag).
  const CPoint below(client.CenterPoint().x, client.bottom - 10);
  CDC* dc = strip->GetDC();
  dc->FillSolidRect(client, RGB(255, 0, 0));
  EXPECT_EQ(dc->GetPixel(below), RGB(255, 0, 0));
  strip->ReleaseDC(dc);
  // A repaint that does not erase still covers all of it.
  strip->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  dc = strip->GetDC();
  EXPECT_NE(dc->GetPixel(below), RGB(255, 0, 0));
  strip->ReleaseDC(dc);
}

TEST_F(AutoHideTest, CtrlPinHidesTheWholeSideAtOnce) {
  auto a = Docked(941, CBRS_ALIGN_LEFT, CSize(240, 300));
  auto b = MakeBeside(*a);
  nv::test::KeyDown(VK_CONTROL);
  a->OnPressPinButton();
  nv::test::KeyUp(VK_CONTROL);
  // No animation: both are hidden right away.
  EXPECT_TRUE(a->IsAutoHideMode());
  EXPECT_TRUE(b->IsAutoHideMode());
  EXPECT_FALSE(a->IsWindowVisible());
  EXPECT_FALSE(b->IsWindowVisible());
  EXPECT_FALSE(a->IsSliding());
  EXPECT_EQ(Strip(CBRS_ALIGN_LEFT)->GetControlBarList().GetCount(), 2);
  // Ctrl+pin on one of them brings the whole strip back.
  nv::test::KeyDown(VK_CONTROL);
  b->OnPressPinButton();
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(a->IsAutoHideMode());
  EXPECT_FALSE(b->IsAutoHideMode());
  EXPECT_TRUE(a->IsWindowVisible());
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_EQ(Strip(CBRS_ALIGN_LEFT)->GetControlBarList().GetCount(), 0);
}

TEST_F(AutoHideTest, PrintPreviewHidesAndRestoresEveryBarOnce) {
  auto pane = Docked(951, CBRS_ALIGN_LEFT, CSize(200, 300));
  auto hidden = Docked(952, CBRS_ALIGN_RIGHT, CSize(150, 300));
  hidden->ShowControlBar(FALSE, FALSE, FALSE);
  // This program of the docking code alone has no frames to fill the need.
  CRuntimeClass*& keptShown = KitGetDockingNeeds().pStatusBar;
  ASSERT_EQ(keptShown, nullptr);
  keptShown = RUNTIME_CLASS(KeptShownBar);
  KeptShownBar status;
  ASSERT_TRUE(status.Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM, CRect(0, 0, 800, 20), host_.get(),
                            AFX_IDW_STATUS_BAR, 0));
  host_.manager().AddControlBar(&status);
  CKitDockManager& manager = host_.manager();
  manager.SetPrintPreviewMode(TRUE);
  manager.SetPrintPreviewMode(TRUE);
  EXPECT_FALSE(pane->IsWindowVisible());
  EXPECT_TRUE(status.IsWindowVisible());
  const INT_PTR listed = manager.m_lstHiddenBars.GetCount();
  EXPECT_EQ(manager.m_lstHiddenBars.Find(pane.get()) != nullptr, true);
  EXPECT_EQ(manager.m_lstHiddenBars.Find(hidden.get()), nullptr);
  manager.SetPrintPreviewMode(FALSE);
  EXPECT_TRUE(pane->IsWindowVisible());
  EXPECT_FALSE(hidden->IsWindowVisible());
  EXPECT_EQ(manager.m_lstHiddenBars.GetCount(), listed);
  manager.SetPrintPreviewMode(FALSE);
  EXPECT_TRUE(pane->IsWindowVisible());
  manager.RemoveControlBarFromDockManager(&status, FALSE, FALSE);
  keptShown = nullptr;
}

// A floating frame that goes while print preview hides it is not shown again
// when the preview ends (its entry in the hidden list went with it).
TEST_F(AutoHideTest, AFloatingFrameDestroyedDuringPreviewIsForgotten) {
  auto pane = Docked(971, CBRS_ALIGN_LEFT, CSize(200, 300));
  pane->FloatControlBar(CRect(100, 100, 300, 300), DOCK_BY_NONE, TRUE);
  CWnd* paneFrame = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(paneFrame, nullptr);
  CKitDockManager& manager = host_.manager();
  manager.SetPrintPreviewMode(TRUE);
  ASSERT_NE(manager.m_lstHiddenBars.Find(paneFrame), nullptr);
  paneFrame->DestroyWindow();
  EXPECT_EQ(manager.m_lstHiddenBars.Find(paneFrame), nullptr);
  manager.SetPrintPreviewMode(FALSE);
}

}  // namespace
