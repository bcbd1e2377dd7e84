// A minimized frame hides its floating toolbars and keeps its floating panes.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitframes.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kittoolbarkit.h"

namespace {

using Pane = CKitDockingControlBar;

class AutoHideTest : public ::testing::Test {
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
    if (::GetKeyState(VK_CONTROL) < 0) nv::test::KeyUp(VK_CONTROL);
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  std::unique_ptr<Pane> Docked(UINT id, DWORD side, CSize size, const char* caption = "Output") {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  std::unique_ptr<Pane> MakeBeside(Pane& target) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, "Beside", host_.get(), CRect(0, 0, 200, 150), TRUE, target.GetDlgCtrlID() + 1,
                               WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
    EXPECT_TRUE(pane->DockToWindow(&target, CBRS_ALIGN_BOTTOM));
    nv::test::RunUntilIdle();
    return pane;
  }
  CKitAutoHideDockBar* Strip(DWORD side) {
    return DYNAMIC_DOWNCAST(CKitAutoHideDockBar, host_.manager().FindDockBarByAlignment(side, FALSE));
  }
  // Where the pane's button is on the screen.
  CPoint ButtonCenter(Pane& pane) {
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

TEST_F(AutoHideTest, AMinimizedFrameHidesOnlyFloatingToolbars) {
  kit::WrapToolBar tools({CSize(120, 24)});
  ASSERT_TRUE(tools.Create(host_.get(), 961));
  host_->DockControlBar(&tools, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(tools.FloatControlBar(CRect(300, 300, 420, 340), DOCK_BY_NONE, TRUE));
  auto pane = Docked(962, CBRS_ALIGN_LEFT, CSize(200, 300));
  pane->FloatControlBar(CRect(100, 100, 300, 300), DOCK_BY_NONE, TRUE);
  CWnd* toolFrame = tools.GetParentMiniFrame(TRUE);
  CWnd* paneFrame = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(toolFrame, nullptr);
  ASSERT_NE(paneFrame, nullptr);
  CKitDockManager& manager = host_.manager();
  manager.ShowFloatingFrames(FALSE);
  manager.ShowFloatingFrames(FALSE);
  EXPECT_FALSE(toolFrame->IsWindowVisible());
  EXPECT_TRUE(paneFrame->IsWindowVisible());
  EXPECT_EQ(manager.m_lstHiddenFloatingFrames.GetCount(), 1);
  manager.ShowFloatingFrames(TRUE);
  EXPECT_TRUE(toolFrame->IsWindowVisible());
  EXPECT_TRUE(manager.m_lstHiddenFloatingFrames.IsEmpty());
}

}  // namespace
