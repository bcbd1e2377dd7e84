// One pane put in another's place through the dock manager: in a side's
// layout, in a floating frame alone or beside others, and on an auto-hide
// strip; and the calls it refuses.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"

namespace {

using Pane = CKitDockingControlBar;

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    ASSERT_TRUE(host_.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
  }
  void TearDown() override {
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
    CKitReleasedContainerList::RemoveAll();
  }
  // A pane made but given no place yet.
  std::unique_ptr<Pane> Make(UINT id, const char* caption, DWORD style = 0) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(0, 0, 200, 150), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | style, 0, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    return pane;
  }
  std::unique_ptr<Pane> Docked(UINT id, DWORD side, const char* caption, DWORD style = 0) {
    auto pane = Make(id, caption, style);
    EXPECT_TRUE(pane->DockToFrameWindow(side));
    nv::test::RunUntilIdle();
    return pane;
  }
  BOOL Listed(Pane* pane) { return host_.manager().FindControlBarById(pane->GetDlgCtrlID(), FALSE) == pane; }
  // Floats a pane alone into a multi frame at a screen rectangle.
  CKitMultiMiniFrameWnd* Float(Pane* pane, CRect rect) {
    EXPECT_TRUE(pane->FloatControlBar(rect, DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    return DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, pane->GetParentMiniFrame(TRUE));
  }
  // Drops a pane onto the pane under the point of a multi frame; TRUE when
  // it joined the frame.
  BOOL DropOnto(CKitMultiMiniFrameWnd* multi, Pane* pane, CPoint at) {
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    multi->InsertBarAtCursor(pane);
    nv::test::RunUntilIdle();
    return pane->GetParentMiniFrame(TRUE) == multi;
  }
  static CPoint RightEdge(Pane& pane) {
    CRect r;
    pane.GetWindowRect(r);
    return CPoint(r.right - 3, r.CenterPoint().y);
  }
  static CPoint BottomEdge(Pane& pane) {
    CRect r;
    pane.GetWindowRect(r);
    return CPoint(r.CenterPoint().x, r.bottom - 3);
  }

  kit::DockSiteHost host_{CSize(800, 600)};
};

TEST_F(ReplaceTest, TheNewPaneTakesTheOldOnesPlaceInTheLayout) {
  auto a = Docked(1001, CBRS_ALIGN_LEFT, "Project");
  auto b = Make(1002, "Find");
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_BOTTOM));
  nv::test::RunUntilIdle();
  const CRect place = host_.Placed(b.get());
  CKitSlider* slider = a->GetDefaultSlider();
  auto c = Make(1003, "Search results");

  ASSERT_TRUE(host_.manager().ReplaceControlBar(b.get(), c.get()));
  nv::test::RunUntilIdle();
  EXPECT_EQ(c->GetDefaultSlider(), slider);
  EXPECT_EQ(b->GetDefaultSlider(), nullptr);
  BOOL left = TRUE;
  CKitBarContainer* node = slider->FindContainer(c.get(), left);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(left);  // the lower place, where the old pane was
  EXPECT_EQ(node->GetLeftBar(), a.get());
  EXPECT_EQ(slider->FindContainer(b.get(), left), nullptr);
  EXPECT_EQ(host_.Placed(c.get()), place);
  EXPECT_TRUE(Listed(c.get()));
  EXPECT_FALSE(Listed(b.get()));
  EXPECT_EQ(c->GetCurrentAlignment(), b->GetCurrentAlignment());
  // The old pane is the caller's: taken away, it leaves the layout alone.
  b.reset();
  nv::test::RunUntilIdle();
  EXPECT_EQ(c->GetDefaultSlider(), slider);
  EXPECT_EQ(host_.Placed(c.get()), place);
  // The layout saves and restores with the new pane in it.
  CByteArray bytes;
  ASSERT_TRUE(host_.manager().SaveLayoutToBytes(bytes));
  ASSERT_TRUE(host_.manager().LoadLayoutFromBytes(bytes.GetData(), static_cast<UINT>(bytes.GetSize())));
  nv::test::RunUntilIdle();
  EXPECT_EQ(host_.Placed(c.get()), place);
}

TEST_F(ReplaceTest, CallsWithoutTwoFreePanesAreRefused) {
  auto a = Docked(1011, CBRS_ALIGN_LEFT, "Project");
  auto b = Docked(1012, CBRS_ALIGN_RIGHT, "Output");
  auto c = Make(1013, "Spare");
  const CRect placeA = host_.Placed(a.get());
  EXPECT_FALSE(host_.manager().ReplaceControlBar(nullptr, c.get()));
  EXPECT_FALSE(host_.manager().ReplaceControlBar(a.get(), nullptr));
  EXPECT_FALSE(host_.manager().ReplaceControlBar(a.get(), a.get()));
  // The new pane already has a place of its own.
  EXPECT_FALSE(host_.manager().ReplaceControlBar(a.get(), b.get()));
  // The old pane has no place to give.
  EXPECT_FALSE(host_.manager().ReplaceControlBar(c.get(), Make(1014, "Other").get()));
  nv::test::RunUntilIdle();
  EXPECT_EQ(host_.Placed(a.get()), placeA);
  EXPECT_TRUE(Listed(a.get()));
  EXPECT_TRUE(Listed(b.get()));
  EXPECT_EQ(c->GetDefaultSlider(), nullptr);
}

TEST_F(ReplaceTest, AFloatingFrameHoldsTheNewPane) {
  auto a = Docked(1021, CBRS_ALIGN_LEFT, "Watch");
  ASSERT_TRUE(a->FloatControlBar(CRect(300, 200, 500, 360), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto* mini = static_cast<CKitMiniFrameWnd*>(a->GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  auto c = Make(1022, "Locals");
  ASSERT_TRUE(host_.manager().ReplaceControlBar(a.get(), c.get()));
  nv::test::RunUntilIdle();
  EXPECT_EQ(mini->GetControlBar(), c.get());
  EXPECT_EQ(c->GetParentMiniFrame(TRUE), mini);
  EXPECT_EQ(CKitMiniFrameWnd::FindFloatingBarByID(1022), c.get());
  EXPECT_EQ(CKitMiniFrameWnd::FindFloatingBarByID(1021), nullptr);
  EXPECT_EQ(mini->GetCaptionText(), CString("Locals"));
  // The old pane destroyed, the frame stays with the new one.
  a.reset();
  nv::test::RunUntilIdle();
  ASSERT_TRUE(::IsWindow(mini->GetSafeHwnd()));
  EXPECT_EQ(mini->GetControlBar(), c.get());
}

TEST_F(ReplaceTest, APaneBesideOthersInAFloatingFrameIsReplacedInPlace) {
  auto a = Docked(1031, CBRS_ALIGN_LEFT, "Watch", CBRS_FLOAT_MULTI);
  auto b = Docked(1032, CBRS_ALIGN_RIGHT, "Memory", CBRS_FLOAT_MULTI);
  CKitMultiMiniFrameWnd* multi = Float(a.get(), CRect(300, 150, 520, 450));
  ASSERT_NE(multi, nullptr);
  ASSERT_TRUE(DropOnto(multi, b.get(), BottomEdge(*a)));
  nv::test::RunUntilIdle();
  ASSERT_EQ(b->GetParentMiniFrame(TRUE), multi);
  CRect before;
  b->GetWindowRect(before);
  auto c = Make(1033, "Registers", CBRS_FLOAT_MULTI);
  ASSERT_TRUE(host_.manager().ReplaceControlBar(b.get(), c.get()));
  nv::test::RunUntilIdle();
  EXPECT_EQ(c->GetParentMiniFrame(TRUE), multi);
  EXPECT_EQ(multi->GetControlBarCount(), 2);
  BOOL left = TRUE;
  EXPECT_NE(multi->GetContainerManager().FindContainer(c.get(), left), nullptr);
  EXPECT_FALSE(left);
  EXPECT_EQ(multi->GetContainerManager().FindContainer(b.get(), left), nullptr);
  CRect after;
  c->GetWindowRect(after);
  EXPECT_EQ(after, before);
}

TEST_F(ReplaceTest, TheAutoHideButtonStandsForTheNewPane) {
  auto a = Docked(1041, CBRS_ALIGN_LEFT, "Toolbox");
  CKitAutoHideToolBar* toolbar = a->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT, nullptr, FALSE);
  ASSERT_NE(toolbar, nullptr);
  nv::test::RunUntilIdle();
  CKitAutoHideButton* button = a->GetAutoHideButton();
  ASSERT_NE(button, nullptr);
  CKitSlider* slider = a->GetDefaultSlider();
  auto c = Make(1042, "Server explorer");
  ASSERT_TRUE(host_.manager().ReplaceControlBar(a.get(), c.get()));
  nv::test::RunUntilIdle();
  EXPECT_TRUE(c->IsAutoHideMode());
  EXPECT_EQ(c->GetDefaultSlider(), slider);
  EXPECT_EQ(slider->GetFirstControlBar(), c.get());
  EXPECT_EQ(button->GetAutoHideWindow(), c.get());
  EXPECT_EQ(c->GetAutoHideButton(), button);
  EXPECT_EQ(c->GetAutoHideToolBar(), toolbar);
  EXPECT_FALSE(c->IsWindowVisible());
  // The old pane is out of it: no mode, no slider, no button.
  EXPECT_FALSE(a->IsAutoHideMode());
  EXPECT_EQ(a->GetDefaultSlider(), nullptr);
  EXPECT_EQ(a->GetAutoHideButton(), nullptr);
  // The button slides the new pane out; unpinned, it docks at the side.
  button->SlideBar(TRUE);
  nv::test::RunFor(400, 10);
  EXPECT_TRUE(c->IsWindowVisible());
  ASSERT_TRUE(c->RestoreFromAutoHide(nullptr));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(c->IsAutoHideMode());
  ASSERT_NE(c->GetDefaultSlider(), nullptr);
  EXPECT_EQ(c->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_LEFT));
  EXPECT_TRUE(c->IsWindowVisible());
  // The old pane taken away leaves the new one alone.
  a.reset();
  nv::test::RunUntilIdle();
  EXPECT_NE(c->GetDefaultSlider(), nullptr);
}

TEST_F(ReplaceTest, EmptyContainersOfFloatingFramesAreReleasedToo) {
  auto a = Docked(1051, CBRS_ALIGN_LEFT, "Watch", CBRS_FLOAT_MULTI);
  auto b = Docked(1052, CBRS_ALIGN_RIGHT, "Memory", CBRS_FLOAT_MULTI);
  auto c = Docked(1053, CBRS_ALIGN_RIGHT, "Registers", CBRS_FLOAT_MULTI);
  auto d = Docked(1054, CBRS_ALIGN_RIGHT, "Threads", CBRS_FLOAT_MULTI);
  CKitMultiMiniFrameWnd* multi = Float(a.get(), CRect(150, 100, 650, 500));
  ASSERT_NE(multi, nullptr);
  // Beside, below, beside: each drop nests a level deeper.
  ASSERT_TRUE(DropOnto(multi, b.get(), RightEdge(*a)));
  ASSERT_TRUE(DropOnto(multi, c.get(), BottomEdge(*b)));
  ASSERT_TRUE(DropOnto(multi, d.get(), RightEdge(*c)));
  nv::test::RunUntilIdle();
  ASSERT_EQ(multi->GetControlBarCount(), 4);
  const int nodes = multi->GetContainerManager().GetContainerCount();
  ASSERT_GE(nodes, 3);
  // Taken out, a pane leaves its node behind for its return until released.
  multi->RemoveControlBar(d.get(), FALSE, FALSE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(multi->GetContainerManager().GetContainerCount(), nodes);
  host_.manager().ReleaseEmptyContainers();
  EXPECT_LT(multi->GetContainerManager().GetContainerCount(), nodes);
}

}  // namespace
