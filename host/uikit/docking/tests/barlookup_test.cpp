// The dock manager finding its bars wherever they are: a pane pinned to an
// auto-hide strip, every pane of a floating frame that holds several, and
// the caption of a floating frame that shows one pane of several as a place
// to join it as a tab.
#include <gtest/gtest.h>

#include "kitautohidefixture.h"
#include "kitmultiminiframewnd.h"

namespace {

using Pane = CKitDockingControlBar;

class BarLookupTest : public kit::AutoHideFixture {
 protected:
  std::unique_ptr<Pane> Floating(UINT id, const char* caption, CRect at) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(0, 0, 200, 150), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_RIGHT));
    EXPECT_TRUE(pane->FloatControlBar(at, DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    return pane;
  }
  static CKitMultiMiniFrameWnd* Multi(Pane* pane) {
    return DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, pane->GetParentMiniFrame(TRUE));
  }
  static bool Lists(const CObList& list, CObject* obj) { return list.Find(obj) != nullptr; }
};

TEST_F(BarLookupTest, PinnedPanesAndEveryPaneOfAFloatingLayoutAreFound) {
  CKitDockManager& manager = host_.manager();
  auto pinned = Docked(951, CBRS_ALIGN_LEFT, CSize(200, 300), "Pinned");
  ASSERT_NE(pinned->SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT), nullptr);
  nv::test::RunFor(300, 1);
  ASSERT_TRUE(pinned->IsAutoHideMode());

  // Two panes in one floating frame: the second dropped beside the first.
  auto first = Floating(952, "First", CRect(300, 200, 520, 400));
  auto second = Floating(953, "Second", CRect(560, 200, 780, 400));
  CKitMultiMiniFrameWnd* multi = Multi(first.get());
  ASSERT_NE(multi, nullptr);
  CRect r;
  first->GetWindowRect(r);
  nv::test::MouseMove(r.right - 3, r.CenterPoint().y);
  nv::test::RunUntilIdle();
  multi->InsertBarAtCursor(second.get());
  nv::test::RunUntilIdle();
  ASSERT_EQ(Multi(second.get()), multi);
  ASSERT_EQ(multi->GetControlBarCount(), 2);

  // By id: the pinned pane among the docked ones, the floating ones only
  // when floating frames are searched too.
  EXPECT_EQ(manager.FindControlBarById(951, FALSE), pinned.get());
  EXPECT_EQ(manager.FindControlBarById(952, TRUE), first.get());
  EXPECT_EQ(manager.FindControlBarById(953, TRUE), second.get());
  EXPECT_EQ(manager.FindControlBarById(953, FALSE), nullptr);
  EXPECT_EQ(manager.FindControlBarById(959, TRUE), nullptr);

  // The list of bars: the pinned pane when asked for, both floating panes.
  CObList all, docked;
  manager.GetControlBarList(all, TRUE);
  manager.GetControlBarList(docked, FALSE);
  EXPECT_TRUE(Lists(all, pinned.get()));
  EXPECT_FALSE(Lists(docked, pinned.get()));
  for (CObList* list : {&all, &docked}) {
    EXPECT_TRUE(Lists(*list, first.get()));
    EXPECT_TRUE(Lists(*list, second.get()));
  }
  CObList panesOnly;
  manager.GetControlBarList(panesOnly, TRUE, RUNTIME_CLASS(CKitDockingControlBar));
  EXPECT_EQ(panesOnly.GetCount(), 3);
}

// A bar dragged over the caption of a floating frame that shows one pane
// joins that pane as a tab after the hover delay; over a frame that shows
// two, the caption is no tab place.
TEST_F(BarLookupTest, TheCaptionOfAFrameShowingOnePaneIsATabPlace) {
  CKitDockManager& manager = host_.manager();
  auto alone = Floating(961, "Alone", CRect(300, 200, 520, 400));
  auto dragged = Floating(962, "Dragged", CRect(600, 300, 780, 450));
  CKitMultiMiniFrameWnd* multi = Multi(alone.get());
  ASSERT_NE(multi, nullptr);
  CRect frame, caption;
  multi->GetWindowRect(frame);
  multi->GetCaptionRect(caption);
  const CPoint onCaption(frame.left + caption.left + 20, frame.top + caption.CenterPoint().y);
  ASSERT_EQ(multi->HitTest(onCaption, TRUE), static_cast<UINT>(HTCAPTION));

  CKitBaseControlBar* target = nullptr;
  EXPECT_EQ(manager.DetermineDockStatus(onCaption, 15, CBRS_ALIGN_ANY, target, dragged.get()), 3);
  EXPECT_EQ(target, alone.get());

  // Its own frame's caption is no place for the bar.
  CKitMultiMiniFrameWnd* own = Multi(dragged.get());
  ASSERT_NE(own, nullptr);
  own->GetWindowRect(frame);
  own->GetCaptionRect(caption);
  const CPoint onOwn(frame.left + caption.left + 20, frame.top + caption.CenterPoint().y);
  target = nullptr;
  EXPECT_NE(manager.DetermineDockStatus(onOwn, 15, CBRS_ALIGN_ANY, target, dragged.get()), 3);

  // A second pane beside the first: the frame's caption no longer stands
  // for one pane.
  auto beside = Floating(963, "Beside", CRect(300, 500, 520, 650));
  CRect r;
  alone->GetWindowRect(r);
  nv::test::MouseMove(r.right - 3, r.CenterPoint().y);
  nv::test::RunUntilIdle();
  multi->InsertBarAtCursor(beside.get());
  nv::test::RunUntilIdle();
  ASSERT_EQ(multi->GetVisibleBarCount(), 2);
  target = nullptr;
  EXPECT_NE(manager.DetermineDockStatus(onCaption, 15, CBRS_ALIGN_ANY, target, dragged.get()), 3);
}

}  // namespace
