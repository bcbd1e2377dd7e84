// Smart docking markers: where the side markers and the central group sit,
// which marker the cursor highlights, the place marker, the layered and the
// window-region shapes, and what the dock manager does while they show.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitbarcontainer.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitsmartdocking.h"
#include "kitsmartdrag.h"
#include "kittesting.h"

namespace {

using Pane = CKitDockingControlBar;

// Each test gets its own frame with docking enabled. The members run in gtest's order: host_ is
// built with the fixture, SetUp enables docking, the test body runs, TearDown stops any smart
// docking still going, and only then is host_ destroyed.
class SmartDockingTest : public ::testing::Test {
 protected:
  // Docking must be enabled before a test docks a pane. The ASSERTs end SetUp on failure, and
  // gtest then skips the test body, so no test works on a missing host.
  void SetUp() override {
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  // The markers have to be stopped while the frame still exists, since host_ is destroyed only
  // after TearDown. The idle run then handles the messages this leaves in the queue.
  void TearDown() override {
    host_.manager().StopSmartDocking();
    nv::test::RunUntilIdle();
  }
  // The docking area in the frame's client coordinates, and on the screen.
  CRect Area() const { return CRect(20, 10, 620, 410); }
  // The marker windows report screen rectangles, so expected positions are worked out from this
  // rectangle and not from Area().
  CRect ScreenArea() const {
    CRect r = Area();
    host_->ClientToScreen(r);
    return r;
  }
  // Drives the smart docking manager directly, without the dock manager's StartSmartDocking. The
  // area is given before Start because the side markers are placed from it. With no dragged window
  // all four side markers show.
  CKitSmartDockingManager* Started(CWnd* dragged = nullptr) {
    CKitSmartDockingManager* smart = host_.manager().GetSmartDockingManager();
    smart->SetDockingArea(Area());
    smart->Start(dragged);
    return smart;
  }
  static CRect WindowOf(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    return r;
  }
  // Answers the screen point at the middle of a central marker's picture. The picture's position
  // is relative to the group window, hence the conversion at the end. The result holds only until
  // the group moves, so callers ask again after each PlaceCentralGroup.
  static CPoint CentreOf(CKitSDCentralGroup* group, int index) {
    CKitSDCentralGroupMarker* marker = group->GetMarker(index);
    CPoint pt = marker->GetImagePos() + CSize(marker->m_Image.GetImageSize().cx / 2, marker->m_Image.GetImageSize().cy / 2);
    group->GetWindow().ClientToScreen(&pt);
    return pt;
  }

  // The size leaves room for Area(), whose far corner is at (620, 410).
  kit::DockSiteHost host_{CSize(640, 480)};
};

TEST_F(SmartDockingTest, SideMarkersSitSixteenPixelsInsideTheArea) {
  CKitSmartDockingManager* smart = Started();
  ASSERT_TRUE(smart->IsStarted());
  const CRect a = ScreenArea();
  // The pictures for the left and right sides are 31 wide and 29 high; those for the top and
  // bottom have the two swapped.
  const CSize lr(31, 29), tb(29, 31);
  const CRect left = WindowOf(smart->GetMarker(0)->GetWindow());
  const CRect right = WindowOf(smart->GetMarker(1)->GetWindow());
  const CRect top = WindowOf(smart->GetMarker(2)->GetWindow());
  const CRect bottom = WindowOf(smart->GetMarker(3)->GetWindow());
  // In client coordinates the left marker starts at x = 20 + 16 = 36 and y = ((10 + 410) >> 1) -
  // (29 >> 1) = 210 - 14 = 196.
  EXPECT_EQ(left, CRect(CPoint(a.left + 16, ((a.top + a.bottom) >> 1) - (lr.cy >> 1)), lr));
  // The far sides subtract the marker's own size as well as the gap: 620 - 31 - 16 = 573 for the
  // left edge of the right marker.
  EXPECT_EQ(right, CRect(CPoint(a.right - lr.cx - 16, ((a.top + a.bottom) >> 1) - (lr.cy >> 1)), lr));
  EXPECT_EQ(top, CRect(CPoint(((a.left + a.right) >> 1) - (tb.cx >> 1), a.top + 16), tb));
  // Here the top edge is 410 - 31 - 16 = 363, and x is 320 - 14 = 306, the same as for the top
  // marker.
  EXPECT_EQ(bottom, CRect(CPoint(((a.left + a.right) >> 1) - (tb.cx >> 1), a.bottom - tb.cy - 16), tb));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(smart->GetMarker(i)->GetWindow().IsWindowVisible()) << i;
  // The built-in pictures make the group 88 x 88 with a margin of 9.
  EXPECT_EQ(CKitDockManager::GetSmartDockingParams().m_sizeTotal, CSize(88, 88));
  EXPECT_EQ(CKitDockManager::GetSmartDockingParams().m_nCentralGroupOffset, 9);
  EXPECT_EQ(smart->GetCentralGroup()->GetRect().Size(), CSize(88, 88));
  // Stopping hides the marker windows but does not destroy them, so they can still be asked for
  // their visibility below.
  smart->Stop();
  EXPECT_FALSE(smart->IsStarted());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(smart->GetMarker(i)->GetWindow().IsWindowVisible()) << i;
}

// The allowed sides come from the pane inside the dragged mini frame, and a side marker for a side
// outside them stays hidden.
TEST_F(SmartDockingTest, AFrameWhosePaneDocksOnlyLeftOrRightShowsTwoMarkers) {
  Pane pane;
  ASSERT_TRUE(pane.CreateEx(0, "Output", host_.get(), CRect(0, 0, 200, 150), TRUE, 801,
                            WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  pane.SetEnabledAlignment(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  ASSERT_TRUE(pane.DockToFrameWindow(CBRS_ALIGN_LEFT));
  // Floating the pane puts it in a mini frame. That frame is what a drag moves, so it is the
  // window handed to Start below.
  ASSERT_TRUE(pane.FloatControlBar(CRect(200, 150, 400, 300), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  CWnd* mini = pane.GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitSmartDockingManager* smart = Started(mini);
  EXPECT_EQ(smart->GetAllowedSides(), static_cast<DWORD>(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT));
  EXPECT_TRUE(smart->GetMarker(0)->GetWindow().IsWindowVisible());
  EXPECT_TRUE(smart->GetMarker(1)->GetWindow().IsWindowVisible());
  EXPECT_FALSE(smart->GetMarker(2)->GetWindow().IsWindowVisible());
  EXPECT_FALSE(smart->GetMarker(3)->GetWindow().IsWindowVisible());
  // The pane is a local and goes away before TearDown runs, so the markers are stopped here while
  // it and its mini frame still exist.
  host_.manager().StopSmartDocking();
}

// Markers 0 to 3 are the side markers and 4 to 8 belong to the central group, with 8 in the
// centre. The same numbers are used by GetMarker on the group and by GetHighlightedMarker, where
// -1 means none.
TEST_F(SmartDockingTest, CentralMarkersWinAndTheCentreOnlyWhenEnabled) {
  CKitSmartDockingManager* smart = Started();
  CKitSDCentralGroup* group = smart->GetCentralGroup();
  // The group's left marker right over the left side marker: the point is
  // over both, and the central one wins.
  const CPoint sideCentre = WindowOf(smart->GetMarker(0)->GetWindow()).CenterPoint();
  const CSize groupSize = group->GetRect().Size();
  // The offset of marker 4's centre from the group's corner. Taking it away from the side marker's
  // centre gives the corner that brings the two centres together.
  const CSize inGroup = CentreOf(group, 4) - group->GetRect().TopLeft();
  // PlaceCentralGroup centres the group in the rectangle it is given. A rectangle of the group's
  // own size leaves no slack, so the group lands exactly on the computed corner.
  smart->PlaceCentralGroup(CRect(CPoint(sideCentre.x - inGroup.cx, sideCentre.y - inGroup.cy), groupSize), TRUE, CBRS_ALIGN_ANY);
  smart->SetCentralGroupVisible(TRUE, CBRS_ALIGN_ANY);
  ASSERT_TRUE(group->GetWindow().IsWindowVisible());
  const CPoint overLeft = CentreOf(group, 4);
  // Both hit tests must succeed first; otherwise the highlight below would say nothing about which
  // marker takes precedence.
  ASSERT_TRUE(smart->GetMarker(0)->HitTest(overLeft));
  ASSERT_TRUE(group->GetMarker(4)->HitTest(overLeft));
  smart->HighlightMarkerAt(overLeft);
  EXPECT_EQ(smart->GetHighlightedMarker(), 4);
  EXPECT_FALSE(smart->GetMarker(0)->IsHighlighted());
  // Each central marker under its own centre; the centre docks as a tab.
  const CRect place(200, 150, 400, 350);
  smart->PlaceCentralGroup(place, TRUE, CBRS_ALIGN_ANY);
  for (int i = 4; i <= 8; ++i) {
    smart->HighlightMarkerAt(CentreOf(group, i));
    EXPECT_EQ(smart->GetHighlightedMarker(), i) << i;
  }
  EXPECT_TRUE(group->GetMarker(8)->IsHighlighted());
  // Without the centre, its place answers nothing.
  smart->PlaceCentralGroup(CRect(201, 150, 401, 350), FALSE, CBRS_ALIGN_ANY);
  // CentreOf still finds the centre's position when the centre is switched off, so this points at
  // the spot where marker 8 would be.
  smart->HighlightMarkerAt(CentreOf(group, 8));
  EXPECT_NE(smart->GetHighlightedMarker(), 8);
  // Sides the pane may not take are disabled and never hit.
  smart->PlaceCentralGroup(place, TRUE, CBRS_ALIGN_LEFT);
  // Only the left side is allowed now, so marker 5, the right one, is under the cursor but may not
  // be highlighted.
  smart->HighlightMarkerAt(CentreOf(group, 5));
  EXPECT_EQ(smart->GetHighlightedMarker(), -1);
  EXPECT_FALSE(group->GetMarker(5)->IsEnabled());
  EXPECT_TRUE(group->GetMarker(4)->IsEnabled());
}

// Hiding the group leaves its markers where they were, so a hit test by position alone would still
// find them.
TEST_F(SmartDockingTest, AHiddenGroupAnswersNoHit) {
  CKitSmartDockingManager* smart = Started();
  CKitSDCentralGroup* group = smart->GetCentralGroup();
  smart->PlaceCentralGroup(CRect(200, 150, 400, 350), TRUE, CBRS_ALIGN_ANY);
  smart->SetCentralGroupVisible(TRUE, CBRS_ALIGN_ANY);
  // Taken while the group is visible and used again after it is hidden, so the two answers differ
  // only by the visibility.
  const CPoint right = CentreOf(group, 5);
  smart->HighlightMarkerAt(right);
  ASSERT_EQ(smart->GetHighlightedMarker(), 5);
  smart->SetCentralGroupVisible(FALSE, CBRS_ALIGN_ANY);
  ASSERT_FALSE(group->GetWindow().IsWindowVisible());
  // The invisible marker must not dock the pane beside the wrong one.
  smart->HighlightMarkerAt(right);
  EXPECT_EQ(smart->GetHighlightedMarker(), -1);
  EXPECT_FALSE(group->GetMarker(5)->HitTest(right));
}

// A highlight belongs to the group's position. Once the group moves, the cursor is no longer known
// to be over the marker, so the highlight is dropped without another call to HighlightMarkerAt.
TEST_F(SmartDockingTest, MovingTheGroupElsewhereClearsTheHighlight) {
  CKitSmartDockingManager* smart = Started();
  CKitSDCentralGroup* group = smart->GetCentralGroup();
  const CRect place(200, 150, 400, 350);
  smart->PlaceCentralGroup(place, TRUE, CBRS_ALIGN_ANY);
  smart->SetCentralGroupVisible(TRUE, CBRS_ALIGN_ANY);
  smart->HighlightMarkerAt(CentreOf(group, 6));
  ASSERT_EQ(smart->GetHighlightedMarker(), 6);
  // The same place again (the group is already centred there): nothing changes.
  const CRect before = group->GetRect();
  smart->PlaceCentralGroup(place, TRUE, CBRS_ALIGN_ANY);
  EXPECT_EQ(group->GetRect(), before);
  EXPECT_EQ(smart->GetHighlightedMarker(), 6);
  // Moving the rectangle 40 pixels to the right moves the group by the same amount, because its
  // size and centring stay the same.
  smart->PlaceCentralGroup(place + CPoint(40, 0), TRUE, CBRS_ALIGN_ANY);
  EXPECT_EQ(group->GetRect(), before + CPoint(40, 0));
  EXPECT_EQ(smart->GetHighlightedMarker(), -1);
}

// The order matters throughout: a marker has to be highlighted before ShowPlaceMarker has any
// effect.
TEST_F(SmartDockingTest, ThePlaceMarkerShowsOnlyForAHighlightedMarker) {
  CKitSmartDockingManager* smart = Started();
  CKitSDPlaceMarkerWnd& place = smart->GetPlaceMarker();
  const CRect where(100, 100, 300, 250);
  // No marker is highlighted yet, so this request is ignored.
  smart->ShowPlaceMarker(where);
  EXPECT_FALSE(place.IsShown());
  const CPoint onLeft = WindowOf(smart->GetMarker(0)->GetWindow()).CenterPoint();
  smart->HighlightMarkerAt(onLeft);
  ASSERT_EQ(smart->GetHighlightedMarker(), 0);
  smart->ShowPlaceMarker(where);
  ASSERT_TRUE(place.IsShown());
  EXPECT_TRUE(place.IsWindowVisible());
  EXPECT_EQ(WindowOf(place), where);
  // A tab hanging below the body, then a plain show at the same place
  // drops the tab shape.
  smart->ShowTabbedPlaceMarker(where, 10, 40, 18);
  EXPECT_TRUE(place.IsTabbed());
  // The tab is relative to the marker window. The body is 250 - 100 = 150 high, so a tab at offset
  // 10, 40 wide and 18 high is (10, 150, 50, 168).
  EXPECT_EQ(place.GetTabRect(), CRect(10, where.Height(), 50, where.Height() + 18));
  // The window grows downwards by the tab's height, from 250 to 268 at the bottom, while the body
  // keeps its place.
  EXPECT_EQ(WindowOf(place), CRect(where.left, where.top, where.right, where.bottom + 18));
  smart->ShowPlaceMarker(where);
  EXPECT_FALSE(place.IsTabbed());
  EXPECT_EQ(WindowOf(place), where);
  smart->HidePlaceMarker();
  EXPECT_FALSE(place.IsShown());
  EXPECT_FALSE(place.IsWindowVisible());
  // Hiding also empties the remembered rectangle, not just the window.
  EXPECT_TRUE(place.GetLastRect().IsRectEmpty());
}

TEST_F(SmartDockingTest, MarkersAreLayeredOrShapedByTheirRegion) {
  CKitSmartDockingManager* smart = Started();
  CKitSmartDockingMarker* left = smart->GetMarker(0);
  // The first half relies on layered windows being available; without them the checks below would
  // fail for another reason.
  ASSERT_TRUE(globalData.IsWindowsLayerSupportAvailable());
  EXPECT_TRUE(left->IsLayered());
  EXPECT_TRUE(left->GetWindow().GetExStyle() & WS_EX_LAYERED);
  EXPECT_TRUE(smart->GetCentralGroup()->IsLayered());
  const CRect window = WindowOf(left->GetWindow());
  // The cut corner is transparent: no hit there.
  EXPECT_FALSE(left->HitTest(window.TopLeft()));
  EXPECT_TRUE(left->HitTest(window.CenterPoint()));
  // Takes the first set of markers off the screen before a second set is shown over the same area.
  host_.manager().StopSmartDocking();

  // Without the layered-window service the windows take the shapes.
  auto saved = globalData.pfnSetLayeredWindowAttributes;
  // A null function pointer is how globalData says the service is absent. It has to be cleared
  // before Create and Start, where this separate manager sets up its windows.
  globalData.pfnSetLayeredWindowAttributes = nullptr;
  CKitSmartDockingManager shaped;
  shaped.Create(host_.get());
  shaped.SetDockingArea(Area());
  shaped.Start(nullptr);
  // globalData is shared by the whole process, so the pointer is put back at once, before any
  // check is made.
  globalData.pfnSetLayeredWindowAttributes = saved;
  CKitSmartDockingMarker* plain = shaped.GetMarker(0);
  EXPECT_FALSE(plain->IsLayered());
  EXPECT_FALSE(plain->GetWindow().GetExStyle() & WS_EX_LAYERED);
  EXPECT_FALSE(shaped.GetCentralGroup()->IsLayered());
  // GetWindowRgn copies into a region that already exists, so an empty one is made first. It
  // answers ERROR when the window has no region.
  HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(::GetWindowRgn(plain->GetWindow().GetSafeHwnd(), rgn), ERROR);
  ::DeleteObject(rgn);
  const CRect w = WindowOf(plain->GetWindow());
  EXPECT_FALSE(plain->HitTest(w.TopLeft()));
  EXPECT_TRUE(plain->HitTest(w.CenterPoint()));
  shaped.HighlightMarkerAt(w.CenterPoint());
  EXPECT_EQ(shaped.GetHighlightedMarker(), 0);
  // TearDown stops only the host's own manager. This one is a local and has to be stopped here.
  shaped.Stop();
}

// While smart docking runs, the dock manager ignores panes under a highlighted marker and refuses
// the update lock. The second half covers changing the shared parameters.
TEST_F(SmartDockingTest, TheDockManagerKeepsOutOfTheMarkersWay) {
  CKitDockManager& manager = host_.manager();
  Pane pane;
  ASSERT_TRUE(pane.CreateEx(0, "Output", host_.get(), CRect(0, 0, 200, 150), TRUE, 811,
                            WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(pane.DockToFrameWindow(CBRS_ALIGN_LEFT));
  nv::test::RunUntilIdle();
  // Docking a pane does not create the smart docking manager; it first appears with
  // StartSmartDocking.
  EXPECT_EQ(manager.GetSmartDockingManagerNoCreate(), nullptr);
  manager.StartSmartDocking(&pane);
  CKitSmartDockingManager* smart = manager.GetSmartDockingManagerNoCreate();
  ASSERT_NE(smart, nullptr);
  EXPECT_TRUE(manager.IsSmartDockingStarted());
  EXPECT_EQ(smart->GetOuterRect().Size(), manager.m_rectOuterEdge.Size());
  // The left marker lies over the pane: while it is highlighted the pane is
  // not under the point.
  const CPoint onLeft = WindowOf(smart->GetMarker(0)->GetWindow()).CenterPoint();
  smart->HighlightMarkerAt(onLeft);
  ASSERT_EQ(manager.GetHighlightedMarker(), 0);
  // The same call with the same point finds the pane once smart docking has stopped, further down,
  // so the null here is due to the highlighted marker.
  EXPECT_EQ(manager.ControlBarFromPoint(onLeft, 0, TRUE, nullptr, TRUE, nullptr), nullptr);
  // No update lock while markers paint.
  manager.LockUpdate(TRUE);
  EXPECT_FALSE(manager.m_bUpdateLocked);
  manager.StopSmartDocking();
  EXPECT_FALSE(manager.IsSmartDockingStarted());
  EXPECT_EQ(manager.GetHighlightedMarker(), -1);
  EXPECT_EQ(manager.ControlBarFromPoint(onLeft, 0, TRUE, nullptr, TRUE, nullptr), &pane);

  // Parameters naming three of the five pictures are refused; a whole set
  // (here: none) makes the markers again.
  CKitSmartDockingParams params;
  params.m_uiMarkerBmpResID[0] = params.m_uiMarkerBmpResID[1] = params.m_uiMarkerBmpResID[2] = 17080;
  EXPECT_FALSE(CKitDockManager::SetSmartDockingParams(params));
  CKitSmartDockingParams none;
  none.m_clrBaseBackground = RGB(1, 2, 3);
  // The parameters are static and so apply to every dock manager. The manager is fetched again
  // afterwards, as the earlier pointer may belong to the markers that were replaced.
  ASSERT_TRUE(CKitDockManager::SetSmartDockingParams(none));
  EXPECT_EQ(CKitDockManager::GetSmartDockingParams().m_clrBaseBackground, RGB(1, 2, 3));
  CKitSmartDockingManager* again = manager.GetSmartDockingManager();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->IsStarted());
  // Asking twice gives the same object: the markers are remade once for a change, not on each
  // call.
  EXPECT_EQ(manager.GetSmartDockingManager(), again);
  // Puts the defaults back, because the parameters outlive this test and others rely on the
  // built-in sizes.
  CKitDockManager::SetSmartDockingParams(CKitSmartDockingParams());
}

// The markers are drawn in the system colours of the moment. After a change
// of colours each dock manager (the main frame's, an MDI child's) makes its
// own markers again in the new colours when it next needs them, whichever
// asks first.
TEST_F(SmartDockingTest, EveryDockManagersMarkersTakeNewColours) {
  kit::DockSiteHost second(CSize(400, 300));
  ASSERT_TRUE(second.manager().EnableDocking(CBRS_ALIGN_ANY));
  CKitDockManager* managers[] = {&host_.manager(), &second.manager()};
  // Reading the colour goes through GetSmartDockingManager, which is also the call that remakes
  // stale markers. A call of this lambda therefore counts as the manager asking for its markers.
  auto frameColour = [](CKitDockManager* manager) {
    return manager->GetSmartDockingManager()->GetMarker(0)->GetWindow().m_clrFrame;
  };
  for (CKitDockManager* manager : managers) {
    EXPECT_EQ(frameColour(manager), globalData.clrBarShadow);
    EXPECT_FALSE(manager->IsSmartDockingOutOfDate());
  }
  const COLORREF old = globalData.clrBarShadow;
  {
    // The scheme lasts until the end of this block; the checks after it depend on the old colours
    // having returned.
    kit::SchemeScope scheme(kit::Scheme::Coloured);
    // If both schemes had the same shadow colour, the comparisons below would pass even with stale
    // markers.
    ASSERT_NE(globalData.clrBarShadow, old);
    for (CKitDockManager* manager : managers) {
      SCOPED_TRACE(manager == managers[0] ? "the first to ask" : "the second");
      // On the second round the first manager has already remade its markers, yet this one is
      // still out of date: each manager keeps track for itself.
      EXPECT_TRUE(manager->IsSmartDockingOutOfDate());
      EXPECT_EQ(frameColour(manager), globalData.clrBarShadow);
      EXPECT_FALSE(manager->IsSmartDockingOutOfDate());
    }
  }
  // Back in the old colours, the second asks first this time.
  EXPECT_EQ(frameColour(managers[1]), old);
  EXPECT_EQ(frameColour(managers[0]), old);
}

// GetDockingStatus takes its answer from the marker highlighted at the time, so each point is
// passed to HighlightMarkerAt first. The answers checked are 0 for nothing, 2 for beside the pane
// and 3 for a tab.
TEST_F(SmartDockingTest, APanesDockingStatusFollowsTheMarkers) {
  Pane pane;
  ASSERT_TRUE(pane.CreateEx(0, "Output", host_.get(), CRect(0, 0, 300, 300), TRUE, 821,
                            WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(pane.DockToFrameWindow(CBRS_ALIGN_LEFT));
  nv::test::RunUntilIdle();
  host_.manager().StartSmartDocking(nullptr);
  CKitSmartDockingManager* smart = host_.manager().GetSmartDockingManagerNoCreate();
  const CRect r = WindowOf(pane);
  smart->PlaceCentralGroup(r, TRUE, CBRS_ALIGN_ANY);
  smart->SetCentralGroupVisible(TRUE, CBRS_ALIGN_ANY);
  CKitSDCentralGroup* group = smart->GetCentralGroup();
  // Deep inside the pane (no band in smart mode): beside it.
  const CPoint inside(r.CenterPoint().x, r.bottom - 40);
  smart->HighlightMarkerAt(inside);
  EXPECT_EQ(pane.GetDockingStatus(inside, -1), 2);
  // On the centre marker: as a tab.
  smart->HighlightMarkerAt(CentreOf(group, 8));
  ASSERT_EQ(smart->GetHighlightedMarker(), 8);
  EXPECT_EQ(pane.GetDockingStatus(CentreOf(group, 8), -1), 3);
  // Outside the pane: nothing.
  smart->HighlightMarkerAt(CPoint(r.right + 100, r.CenterPoint().y));
  EXPECT_EQ(pane.GetDockingStatus(CPoint(r.right + 100, r.CenterPoint().y), -1), 0);
  // The pane is a local too, so the markers stop before it is destroyed.
  host_.manager().StopSmartDocking();
}

// Cancelling sends WM_CANCELMODE to the dragged window, and only between start and stop. The count
// is checked before, during and after.
TEST_F(SmartDockingTest, EscapeCancelsTheDraggedWindowsModeOnlyWhileStarted) {
  class Dragged : public CWnd {
   public:
    int cancels = 0;

   protected:
    // Counts the message and still passes it on, so the window's normal handling is kept.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_CANCELMODE) ++cancels;
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } dragged;
  ASSERT_TRUE(dragged.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 10, 10), host_.get(), 0));
  CKitSmartDockingManager* smart = host_.manager().GetSmartDockingManager();
  smart->CancelSmartDocking();
  EXPECT_EQ(dragged.cancels, 0);
  host_.manager().StartSmartDocking(&dragged);
  smart->CancelSmartDocking();
  EXPECT_EQ(dragged.cancels, 1);
  host_.manager().StopSmartDocking();
  smart->CancelSmartDocking();
  EXPECT_EQ(dragged.cancels, 1);
  // Destroyed while the object is still a Dragged, so its last messages go through the override
  // above.
  dragged.DestroyWindow();
}

// Smart drags with the headless mouse and the manual clock.
class SmartDragTest : public kit::SmartDragFixture<kit::DockSiteHost> {};

// Follows a whole drag: PullOut floats the pane and leaves the button down, the moves pick the
// marker, and releasing the button docks the pane and ends smart docking.
TEST_F(SmartDragTest, APaneDroppedOnASideMarkerDocksAtThatSide) {
  auto keep = Docked(901, CBRS_ALIGN_LEFT, CSize(200, 300));
  auto pane = Docked(902, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  ASSERT_TRUE(host_.manager().IsSmartDockingStarted());
  CKitSmartDockingManager* smart = Smart();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(smart->GetMarker(i)->GetWindow().IsWindowVisible()) << i;
  // Over the right marker the frame stops; the place marker shows the
  // right strip of the frame.
  const CPoint onRight = WindowOf(smart->GetMarker(1)->GetWindow()).CenterPoint();
  // The marker is 31 wide, about 15 pixels to each side of its centre, so 30 pixels to the left is
  // still outside it. The frame follows the mouse to here, which gives a position to compare with.
  MoveTo(onRight - CPoint(30, 0));
  const CRect before = WindowOf(*mini);
  MoveTo(onRight);
  EXPECT_EQ(smart->GetHighlightedMarker(), 1);
  EXPECT_EQ(WindowOf(*mini), before);
  ASSERT_TRUE(smart->GetPlaceMarker().IsShown());
  CRect client;
  host_->GetClientRect(client);
  host_->ClientToScreen(client);
  EXPECT_EQ(smart->GetPlaceMarker().GetLastRect().right, client.right);
  // The button is released on the marker without another move, so the marker highlighted last
  // decides the side.
  nv::test::MouseUp(onRight.x, onRight.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(host_.manager().IsSmartDockingStarted());
  EXPECT_FALSE(smart->GetMarker(1)->GetWindow().IsWindowVisible());
  EXPECT_FALSE(smart->GetPlaceMarker().IsWindowVisible());
  EXPECT_EQ(pane->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(pane->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_RIGHT));
  EXPECT_NE(pane->GetDefaultSlider(), nullptr);
  CRect frameClient;
  host_->GetClientRect(frameClient);
  // Both rectangles are in the frame's client coordinates, so their right edges can be compared
  // directly.
  EXPECT_EQ(host_.Placed(pane.get()).right, frameClient.right);
}

TEST_F(SmartDragTest, TheCentralGroupDocksBesideThePaneUnderIt) {
  auto target = Docked(911, CBRS_ALIGN_LEFT, CSize(300, 400));
  auto pane = Docked(912, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  PullOut(*pane);
  ASSERT_TRUE(host_.manager().IsSmartDockingStarted());
  CKitSmartDockingManager* smart = Smart();
  CKitSDCentralGroup* group = smart->GetCentralGroup();
  // Over the target the group sits on its middle, with the centre that
  // would make the pane its tab.
  const CRect t = WindowOf(*target);
  // The group reaches 44 pixels from the target's middle, so 60 below it is over the target but
  // not yet over a marker.
  MoveTo(t.CenterPoint() + CPoint(0, 60));
  ASSERT_TRUE(group->GetWindow().IsWindowVisible());
  EXPECT_EQ(group->GetRect().CenterPoint(), t.CenterPoint());
  EXPECT_TRUE(group->IsCenterEnabled());
  // Read only after the move above, which places the group over the target.
  const CPoint right = GroupMarkerCentre(group, 5);
  MoveTo(right);
  ASSERT_EQ(smart->GetHighlightedMarker(), 5);
  EXPECT_TRUE(smart->GetPlaceMarker().IsShown());
  nv::test::MouseUp(right.x, right.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(pane->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(pane->GetDefaultSlider(), target->GetDefaultSlider());
  // Starts as TRUE so that the FALSE expected below must have been written by FindContainer.
  BOOL left = TRUE;
  ASSERT_NE(target->GetDefaultSlider()->FindContainer(pane.get(), left), nullptr);
  EXPECT_FALSE(left);  // to the right of the target
  EXPECT_GT(host_.Placed(pane.get()).left, host_.Placed(target.get()).left);
  EXPECT_EQ(host_.Placed(pane.get()).top, host_.Placed(target.get()).top);
}

// Holding Ctrl during a drag hides the markers, and the release then leaves the pane floating even
// where a marker had been.
TEST_F(SmartDragTest, CtrlHidesTheMarkersAndTheFrameMovesFreely) {
  auto keep = Docked(921, CBRS_ALIGN_LEFT, CSize(200, 300));
  auto pane = Docked(922, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  const CPoint out = PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitSmartDockingManager* smart = Smart();
  // Taken before Ctrl hides the marker, so the later move goes to a spot that would otherwise stop
  // the frame.
  const CPoint onLeft = WindowOf(smart->GetMarker(0)->GetWindow()).CenterPoint();
  nv::test::KeyDown(VK_CONTROL);
  nv::test::RunUntilIdle();
  // A small move lets the drag notice the key before the markers are checked.
  MoveTo(out + CPoint(5, 5));
  EXPECT_FALSE(smart->GetMarker(0)->GetWindow().IsWindowVisible());
  const CRect before = WindowOf(*mini);
  MoveTo(onLeft);
  EXPECT_NE(WindowOf(*mini), before);
  nv::test::MouseUp(onLeft.x, onLeft.y);
  nv::test::RunUntilIdle();
  // Ctrl is let go only after the button, so the drop itself happens with the key held.
  nv::test::KeyUp(VK_CONTROL);
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane->GetParentMiniFrame(TRUE), mini);
  EXPECT_FALSE(host_.manager().IsSmartDockingStarted());
}

// Two panes share one multi mini frame, and dropping that frame on the bottom marker docks both
// together.
TEST_F(SmartDragTest, AFloatingLayoutDroppedOnASideMarkerDocksWhole) {
  // CBRS_FLOAT_MULTI makes the pane float in a CKitMultiMiniFrameWnd, which can take a second
  // pane; the downcast below depends on it.
  auto a = Docked(941, CBRS_ALIGN_LEFT, CSize(200, 300), CBRS_FLOAT_MULTI);
  auto b = Docked(942, CBRS_ALIGN_LEFT, CSize(200, 300), CBRS_FLOAT_MULTI);
  ASSERT_TRUE(b->DockToWindow(a.get(), CBRS_ALIGN_BOTTOM));
  ASSERT_TRUE(a->FloatControlBar(CRect(300, 150, 520, 450), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, a->GetParentMiniFrame(TRUE));
  ASSERT_NE(multi, nullptr);
  // b joins a's frame by a drop on a's lower edge.
  CRect ra = WindowOf(*a);
  // InsertBarAtCursor takes no point and goes by the mouse, so the cursor is first put 3 pixels
  // above a's bottom edge.
  nv::test::MouseMove(ra.CenterPoint().x, ra.bottom - 3);
  nv::test::RunUntilIdle();
  multi->InsertBarAtCursor(b.get());
  nv::test::RunUntilIdle();
  ASSERT_EQ(b->GetParentMiniFrame(TRUE), multi);
  // The frame's caption drags the whole layout.
  CRect caption;
  multi->GetCaptionRect(caption);
  CRect window = WindowOf(*multi);
  // The caption rectangle is relative to the window, so the window's top is added to get a screen
  // point.
  const CPoint grip(window.left + 30, window.top + caption.CenterPoint().y);
  nv::test::MouseDown(grip.x, grip.y);
  nv::test::RunUntilIdle();
  MoveTo(grip + CPoint(10, 10));
  ASSERT_TRUE(host_.manager().IsSmartDockingStarted());
  const CPoint onBottom = WindowOf(Smart()->GetMarker(3)->GetWindow()).CenterPoint();
  // The bottom marker is 31 high, so 20 pixels above its centre is just outside it, and the next
  // move enters it.
  MoveTo(onBottom - CPoint(0, 20));
  MoveTo(onBottom);
  ASSERT_EQ(Smart()->GetHighlightedMarker(), 3);
  nv::test::MouseUp(onBottom.x, onBottom.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(a->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(b->GetParentMiniFrame(TRUE), nullptr);
  EXPECT_EQ(a->GetCurrentAlignment(), static_cast<DWORD>(CBRS_ALIGN_BOTTOM));
  // Sharing one slider shows that the panes docked as one layout and not one after the other.
  EXPECT_EQ(a->GetDefaultSlider(), b->GetDefaultSlider());
}

}  // namespace
