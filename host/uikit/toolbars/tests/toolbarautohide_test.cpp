// A minimized frame hides its floating toolbars and keeps its floating panes.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitbarcontainer.h"
#include "kitautohidefixture.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kitglobalutils.h"
#include "kittoolbarkit.h"

namespace {

using Pane = CKitDockingControlBar;

class AutoHideTest : public kit::AutoHideFixture {};

TEST_F(AutoHideTest, AMinimizedFrameHidesOnlyFloatingToolbars) {
  kit::WrapToolBar tools({CSize(120, 24)});
  ASSERT_TRUE(tools.Create(host_.get(), 961));
  host_->DockControlBar(&tools, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(tools.FloatControlBar(CRect(300, 300, 420, 340), DOCK_BY_NONE, TRUE));
  auto pane = Docked(962, CBRS_ALIGN_LEFT, CSize(200, 300));
  pane->FloatControlBar(CRect(100, 100, 300, 300), DOCK_BY_NONE, TRUE);
  // The two frames are taken once, after both bars float, so the checks below follow the same
  // windows through hide and show; the asserts end the test before a null pointer is used.
  CWnd* toolFrame = tools.GetParentMiniFrame(TRUE);
  CWnd* paneFrame = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(toolFrame, nullptr);
  ASSERT_NE(paneFrame, nullptr);
  CKitDockManager& manager = host_.manager();
  // The frame is never really minimized: the test calls the manager directly, with FALSE to hide
  // and TRUE to show. The second hide must not list the toolbar's frame again, so the count below
  // is 1, not 2.
  manager.ShowFloatingFrames(FALSE);
  manager.ShowFloatingFrames(FALSE);
  EXPECT_FALSE(toolFrame->IsWindowVisible());
  EXPECT_TRUE(paneFrame->IsWindowVisible());
  EXPECT_EQ(manager.m_lstHiddenFloatingFrames.GetCount(), 1);
  // One show makes up for both hides and must leave no entry behind in the list.
  manager.ShowFloatingFrames(TRUE);
  EXPECT_TRUE(toolFrame->IsWindowVisible());
  EXPECT_TRUE(manager.m_lstHiddenFloatingFrames.IsEmpty());
}

}  // namespace
