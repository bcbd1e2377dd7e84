// A test fixture for auto-hide: a dock site that takes auto-hide bars on
// every side, the headless mouse and the manual clock.
#pragma once

#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitautohide.h"
#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitdockingcontrolbar.h"
#include "kitminiframewnd.h"

namespace kit {

// Gives each test a fresh frame with docking and auto-hide enabled on every side, under a clock
// that moves only by hand. The helpers drain the message queue after docking, so a test sees
// settled positions. The caller owns the panes they return; held as locals of the test body, they
// go before TearDown and the frame.
class AutoHideFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
    nv::test::MouseMove(2, 2);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // A negative key state means Ctrl is still down, as after a test that stopped mid-drag; it is
    // released before the queue is drained.
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  std::unique_ptr<CKitDockingControlBar> Docked(UINT id, DWORD side, CSize size, const char* caption = "Output") {
    auto pane = std::make_unique<CKitDockingControlBar>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  std::unique_ptr<CKitDockingControlBar> MakeBeside(CKitDockingControlBar& target) {
    auto pane = std::make_unique<CKitDockingControlBar>();
    // The ID is the target's plus one: beside pane 101 comes 102, so a second call for the same
    // target would repeat 102.
    EXPECT_TRUE(pane->CreateEx(0, "Beside", host_.get(), CRect(0, 0, 200, 150), TRUE, target.GetDlgCtrlID() + 1,
                               WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    EXPECT_TRUE(pane->DockToWindow(&target, CBRS_ALIGN_BOTTOM));
    nv::test::RunUntilIdle();
    return pane;
  }
  CKitAutoHideDockBar* Strip(DWORD side) {
    // Null when the bar found on that side is not an auto-hide one.
    return DYNAMIC_DOWNCAST(CKitAutoHideDockBar, host_.manager().FindDockBarByAlignment(side, FALSE));
  }
  // Where the pane's button is on the screen.
  CPoint ButtonCenter(CKitDockingControlBar& pane) {
    // The pane must already have its auto-hide toolbar, since the pointer is used at once.
    CKitAutoHideToolBar* toolbar = pane.GetAutoHideToolBar();
    CRect r;
    toolbar->GetWindowRect(r);
    return r.CenterPoint();
  }
  CRect Client() {
    CRect client;
    host_.manager().GetClientAreaBounds(client);
    return client;
  }

  kit::DockSiteHost host_{CSize(800, 600)};
};

}  // namespace kit
