// Panes floating together in one frame: a frame dropped on a pane's caption
// joins it as tabs.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitbasetabbedbar.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitmultiminiframewnd.h"

namespace {

using Pane = CKitDockingControlBar;

class MultiFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    CKitSlider::m_pSliderRTC = nullptr;
    panes_.clear();
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
  }
  Pane* Make(UINT id, const char* name, DWORD side, CSize size = CSize(200, 200)) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, name, host_.get(), CRect(CPoint(0, 0), size), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    panes_.push_back(std::move(pane));
    return panes_.back().get();
  }
  CKitMultiMiniFrameWnd* Multi(Pane* pane) {
    return DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, pane->GetParentMiniFrame(TRUE));
  }
  // Floats a pane alone into a multi frame at a screen rectangle.
  CKitMultiMiniFrameWnd* Float(Pane* pane, CRect rect) {
    EXPECT_TRUE(pane->FloatControlBar(rect, DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    return Multi(pane);
  }
  // Drops a pane onto the pane under the point of a multi frame.
  BOOL DropOnto(CKitMultiMiniFrameWnd* multi, Pane* pane, CPoint at) {
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    return multi->InsertBarAtCursor(pane);
  }

  kit::DockSiteHost host_{CSize(800, 600)};
  std::vector<std::unique_ptr<Pane>> panes_;
};

TEST_F(MultiFrameTest, AFrameDroppedOnTheCaptionJoinsAsTabs) {
  Pane* a = Make(761, "Alpha", CBRS_ALIGN_LEFT);
  Pane* b = Make(762, "Beta", CBRS_ALIGN_RIGHT);
  Pane* c = Make(763, "Gamma", CBRS_ALIGN_BOTTOM);
  CKitMultiMiniFrameWnd* first = Float(a, CRect(150, 150, 400, 400));
  CKitMultiMiniFrameWnd* second = Float(b, CRect(500, 150, 750, 400));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CRect r;
  b->GetWindowRect(r);
  ASSERT_FALSE(DropOnto(second, c, CPoint(r.CenterPoint().x, r.bottom - 3)));
  ASSERT_EQ(second->GetControlBarCount(), 2);

  // A pane of another layout is no target of this one.
  EXPECT_FALSE(first->GetContainerManager().AddManagerAsTabs(b, &second->GetContainerManager()));
  EXPECT_FALSE(b->IsTabbed());

  // Over the caption of the frame that shows one pane: both panes of the
  // other frame become tabs with Alpha.
  CRect caption, window;
  first->GetCaptionRect(caption);
  first->GetWindowRect(window);
  caption.OffsetRect(window.TopLeft());
  nv::test::MouseMove(caption.left + 20, caption.CenterPoint().y);
  nv::test::RunUntilIdle();
  const HWND secondWnd = second->GetSafeHwnd();
  EXPECT_FALSE(first->DockMiniFrame(second, DOCK_BY_OUTLINE));
  nv::test::RunUntilIdle();
  auto* tabbed = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, a->GetParentTabbedBar());
  ASSERT_NE(tabbed, nullptr);
  EXPECT_EQ(b->GetParentTabbedBar(), tabbed);
  EXPECT_EQ(c->GetParentTabbedBar(), tabbed);
  EXPECT_EQ(first->GetControlBarCount(), 1);
  EXPECT_EQ(first->GetContainerManager().GetFirstControlBar(), static_cast<Pane*>(tabbed));
  EXPECT_TRUE(!::IsWindow(secondWnd) || !::IsWindowVisible(secondWnd));
  // The tabs' recent place is the tabbed bar's container in this layout.
  first->StoreRecentTabInfo(b, static_cast<Pane*>(tabbed));
  BOOL left = FALSE;
  CKitBarContainer* container =
      first->GetContainerManager().FindContainer(static_cast<Pane*>(tabbed), left);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(b->GetRecentDockInfo().GetRecentTabContainer(FALSE), container);
}

}  // namespace
