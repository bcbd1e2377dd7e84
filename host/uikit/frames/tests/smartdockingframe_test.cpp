// Escape in a framework frame ends a smart drag with its markers.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitdockkit.h"
#include "kitdockmanager.h"
#include "kitframes.h"
#include "kitglobals.h"
#include "kitmultiminiframewnd.h"
#include "kitsmartdocking.h"

namespace {

using Pane = CKitDockingControlBar;

// Smart drags with the headless mouse and the manual clock.
class SmartDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitDockManager::SetDockMode(DOCK_MODE_SMART);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::MouseUp(0, 0);
    nv::test::RunUntilIdle();
    host_.manager().StopSmartDocking();
    CKitDockManager::SetDockMode(DOCK_MODE_OUTLINE);
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  std::unique_ptr<Pane> Docked(UINT id, DWORD side, CSize size, DWORD style = 0) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, "Pane", host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | style, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  static void MoveTo(CPoint pt) {
    nv::test::MouseMove(pt.x, pt.y);
    nv::test::RunUntilIdle();
  }
  // Presses on the docked pane's caption and pulls it out into the middle:
  // it floats, and its frame carries the drag on with the markers up.
  CPoint PullOut(Pane& pane) {
    CRect w;
    pane.GetWindowRect(w);
    const CPoint at(w.left + 20, w.top + pane.GetCaptionHeight() / 2);
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    // A first small move within the pane, as a hand starts a drag.
    MoveTo(at + CPoint(5, 3));
    for (int i = 1; i <= 4; ++i) MoveTo(at + CPoint(40 * i, -30 * i));
    return at + CPoint(160, -120);
  }
  CKitSmartDockingManager* Smart() { return host_.manager().GetSmartDockingManagerNoCreate(); }
  static CRect WindowOf(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    return r;
  }
  static CPoint GroupMarkerCentre(CKitSDCentralGroup* group, int index) {
    CKitSDCentralGroupMarker* marker = group->GetMarker(index);
    const CSize image = marker->m_Image.GetImageSize();
    CPoint pt = marker->GetImagePos() + CSize(image.cx / 2, image.cy / 2);
    group->GetWindow().ClientToScreen(&pt);
    return pt;
  }

  kit::KitFrameHost host_{CSize(800, 600)};
};

TEST_F(SmartDragTest, EscapeInTheFrameEndsTheDragWithTheMarkers) {
  auto keep = Docked(931, CBRS_ALIGN_LEFT, CSize(200, 300));
  auto pane = Docked(932, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  PullOut(*pane);
  auto* mini = static_cast<CKitMiniFrameWnd*>(pane->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  ASSERT_TRUE(host_.manager().IsSmartDockingStarted());
  MSG msg{};
  msg.hwnd = mini->GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(host_->PreTranslateMessage(&msg));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(host_.manager().IsSmartDockingStarted());
  EXPECT_FALSE(mini->IsDragging());
  EXPECT_EQ(pane->GetParentMiniFrame(TRUE), mini);
  // Without markers Escape is the frame's as before.
  EXPECT_FALSE(host_->PreTranslateMessage(&msg));
}

}  // namespace
