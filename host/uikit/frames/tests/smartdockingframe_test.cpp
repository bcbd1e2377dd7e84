// Escape in a framework frame ends a smart drag with its markers.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitdockkit.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitsmartdocking.h"
#include "kitsmartdrag.h"

namespace {

using Pane = CKitDockingControlBar;

// Smart drags with the headless mouse and the manual clock.
class SmartDragTest : public kit::SmartDragFixture<kit::KitFrameHost> {};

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
