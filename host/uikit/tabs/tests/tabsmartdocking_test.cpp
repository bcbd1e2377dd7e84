// Smart drags that make tabs: the centre marker, a pane's caption, a
// tabbed bar's placeholder tab and a bar that refuses the pane.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitbarcontainer.h"
#include "kitbasetabbedbar.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"
#include "kitsmartdocking.h"
#include "kitsmartdrag.h"

namespace {

using Pane = CKitDockingControlBar;

// Smart drags with the headless mouse and the manual clock.
class SmartDragTest : public kit::SmartDragFixture<kit::DockSiteHost> {};

CKitBaseTabbedBar* TabbedBarOf(CWnd* pane) {
  CWnd* tabs = pane->GetParent();
  return tabs != nullptr ? DYNAMIC_DOWNCAST(CKitBaseTabbedBar, tabs->GetParent()) : nullptr;
}

// Over a pane the central group's centre marker makes the floating pane the
// pane's tab: highlighted, it shows the place marker in the pane's shape
// with a tab while the frame waits; dropped there, the two share a tabbed
// bar in the pane's place.
TEST_F(SmartDragTest, TheCentreMarkerMakesThePaneATab) {
  auto target = Docked(931, CBRS_ALIGN_LEFT, CSize(300, 400));
  auto pane = Docked(932, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  CKitSlider* side = target->GetDefaultSlider();
  PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitSmartDockingManager* smart = Smart();
  CKitSDCentralGroup* group = smart->GetCentralGroup();
  const CRect t = WindowOf(*target);
  MoveTo(t.CenterPoint() + CPoint(0, 60));
  ASSERT_TRUE(group->IsCenterEnabled());
  const CPoint centre = GroupMarkerCentre(group, 8);
  MoveTo(centre + CPoint(0, 1));
  const CRect frameBefore = WindowOf(*mini);
  MoveTo(centre);
  ASSERT_EQ(smart->GetHighlightedMarker(), 8);
  EXPECT_EQ(WindowOf(*mini), frameBefore) << "the frame waits over the marker";
  ASSERT_TRUE(smart->GetPlaceMarker().IsShown());
  EXPECT_TRUE(smart->GetPlaceMarker().IsTabbed());
  CRect body, tab, joint;
  CKitDragFrameImpl::CalcTabOutline(t, body, tab, joint);
  EXPECT_EQ(smart->GetPlaceMarker().GetLastRect(), body);
  EXPECT_EQ(smart->GetPlaceMarker().GetTabRect(), CRect(10, body.Height(), 10 + tab.Width(), body.Height() + tab.Height()));
  // Onto the group's right marker: a place beside the pane, no tab.
  MoveTo(GroupMarkerCentre(group, 5));
  ASSERT_EQ(smart->GetHighlightedMarker(), 5);
  EXPECT_TRUE(smart->GetPlaceMarker().IsShown());
  EXPECT_FALSE(smart->GetPlaceMarker().IsTabbed());
  MoveTo(centre);
  nv::test::MouseUp(centre.x, centre.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(host_.manager().IsSmartDockingStarted());
  EXPECT_FALSE(smart->GetPlaceMarker().IsWindowVisible());
  CKitBaseTabbedBar* tabbed = TabbedBarOf(pane.get());
  ASSERT_NE(tabbed, nullptr);
  EXPECT_EQ(TabbedBarOf(target.get()), tabbed);
  EXPECT_EQ(tabbed->GetDefaultSlider(), side) << "in the target's place";
}

// On a docked pane's caption the markers give way to the place marker with
// a tab and the frame waits there; off it the markers come back; the drop
// on it makes the tab.
TEST_F(SmartDragTest, OnAPanesCaptionTheMarkersGiveWayToATab) {
  auto target = Docked(941, CBRS_ALIGN_LEFT, CSize(300, 400));
  auto pane = Docked(942, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  const CPoint out = PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitSmartDockingManager* smart = Smart();
  const CRect t = WindowOf(*target);
  const CPoint onCaption(t.left + 100, t.top + target->GetCaptionHeight() / 2);
  MoveTo(onCaption + CPoint(0, 40));
  const CRect frameBefore = WindowOf(*mini);
  MoveTo(onCaption);
  EXPECT_FALSE(smart->AreMarkersShown());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(smart->GetMarker(i)->GetWindow().IsWindowVisible()) << i;
  EXPECT_TRUE(smart->GetPlaceMarker().IsShown());
  EXPECT_TRUE(smart->GetPlaceMarker().IsTabbed());
  EXPECT_EQ(WindowOf(*mini), frameBefore) << "the frame waits on the tab place";
  MoveTo(out);
  EXPECT_TRUE(smart->AreMarkersShown());
  EXPECT_FALSE(smart->GetPlaceMarker().IsShown());
  MoveTo(onCaption);
  nv::test::MouseUp(onCaption.x, onCaption.y);
  nv::test::RunUntilIdle();
  ASSERT_NE(TabbedBarOf(pane.get()), nullptr);
  EXPECT_EQ(TabbedBarOf(pane.get()), TabbedBarOf(target.get()));
}

// Over a tabbed bar's caption a placeholder tab stands for the dragged
// frame, which hides meanwhile; leaving takes the tab away and shows the
// frame again; the drop makes the pane the group's third tab.
TEST_F(SmartDragTest, OverATabbedBarAPlaceholderTabStandsForTheHiddenFrame) {
  auto a = Docked(951, CBRS_ALIGN_LEFT, CSize(300, 400));
  auto b = std::make_unique<Pane>();
  ASSERT_TRUE(b->CreateEx(0, "B", host_.get(), CRect(0, 0, 200, 150), TRUE, 952, WS_VISIBLE | CBRS_ALIGN_LEFT, 0,
                          BAR_STYLE_ALL));
  b->SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_ON_LOAD, TRUE), b.get());
  CKitBaseTabbedBar* group = TabbedBarOf(a.get());
  ASSERT_NE(group, nullptr);
  CKitBaseTabWnd* tabs = group->GetUnderlyingTabWnd();
  ASSERT_EQ(tabs->GetVisibleTabsNum(), 2);
  auto pane = Docked(953, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  const CPoint out = PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  const CRect g = WindowOf(*group);
  const CPoint onCaption(g.left + 100, g.top + group->GetCaptionHeight() / 2);
  MoveTo(onCaption);
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  EXPECT_TRUE(tabs->GetTabWnd(2)->IsKindOf(RUNTIME_CLASS(CKitDummyDockingControlBar)));
  EXPECT_FALSE(mini->IsWindowVisible()) << "the tab stands for the frame";
  MoveTo(out);
  EXPECT_EQ(tabs->GetTabsNum(), 2);
  EXPECT_TRUE(mini->IsWindowVisible());
  MoveTo(onCaption);
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  nv::test::MouseUp(onCaption.x, onCaption.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(TabbedBarOf(pane.get()), group);
  ASSERT_EQ(tabs->GetTabsNum(), 3);
  EXPECT_EQ(tabs->GetTabWnd(2), pane.get());
  EXPECT_EQ(pane->GetParentMiniFrame(TRUE), nullptr);
}

// A bar whose tab strip fills it but that takes no dragged pane.
class RefusingPane : public Pane {
 public:
  BOOL CanAcceptBar(const CKitBaseControlBar*) const override { return FALSE; }
  void GetTabArea(CRect& rectTop, CRect& rectBottom) const override {
    GetWindowRect(rectTop);
    rectBottom.SetRectEmpty();
  }
};

// Over the tab strip of a bar that would not take the pane no tab place is
// offered: the markers stay and nothing stands in its strip.
TEST_F(SmartDragTest, ABarThatRefusesThePaneOffersNoTabPlace) {
  RefusingPane refusing;
  ASSERT_TRUE(refusing.CreateEx(0, "Refusing", host_.get(), CRect(0, 0, 300, 400), TRUE, 961,
                                WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  refusing.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(refusing.DockToFrameWindow(CBRS_ALIGN_LEFT));
  nv::test::RunUntilIdle();
  auto pane = Docked(962, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitSmartDockingManager* smart = Smart();
  const CPoint inStrip = WindowOf(refusing).CenterPoint() + CPoint(0, 80);
  MoveTo(inStrip);
  EXPECT_TRUE(smart->AreMarkersShown());
  EXPECT_FALSE(smart->GetPlaceMarker().IsShown() && smart->GetPlaceMarker().IsTabbed());
  EXPECT_TRUE(mini->IsWindowVisible());
  nv::test::MouseUp(inStrip.x, inStrip.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(pane->IsTabbed());
  EXPECT_EQ(TabbedBarOf(&refusing), nullptr);
}

// A group built in code, as a program builds it at start: panes made hidden
// and put as tabs onto a docked pane, none made active. A floating pane
// brought over the group's bottom marker shows where it would dock below
// the group; moved on onto the centre marker, the placeholder tab in the
// group's strip stands for it alone: the frame hides and the place marker
// below goes. Back on the bottom marker the place shows again with the
// frame; the drop on the centre makes the pane the group's tab.
TEST_F(SmartDragTest, OntoTheCentreMarkerOfAGroupThePlaceholderTabReplacesThePlaceMarker) {
  auto first = Docked(971, CBRS_ALIGN_RIGHT, CSize(400, 160));
  std::vector<std::unique_ptr<Pane>> others;
  CKitDockingControlBar* tabbed = nullptr;
  for (UINT id : {972u, 973u, 974u}) {
    auto p = std::make_unique<Pane>();
    ASSERT_TRUE(p->CreateEx(0, "Tab", host_.get(), CRect(0, 0, 400, 160), TRUE, id, CBRS_ALIGN_RIGHT, 0x20,
                            BAR_STYLE_ALL));
    p->SetEnabledAlignment(CBRS_ALIGN_ANY);
    ASSERT_NE(p->AttachToTabWnd(first.get(), DOCK_ON_LOAD, FALSE, &tabbed), nullptr);
    others.push_back(std::move(p));
  }
  nv::test::RunUntilIdle();
  auto* group = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, tabbed);
  ASSERT_NE(group, nullptr);
  CKitBaseTabWnd* tabs = group->GetUnderlyingTabWnd();
  ASSERT_EQ(tabs->GetTabsNum(), 4);
  auto pane = Docked(975, CBRS_ALIGN_BOTTOM, CSize(300, 150));
  PullOut(*pane);
  CWnd* mini = pane->GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  CKitSmartDockingManager* smart = Smart();
  CKitSDPlaceMarkerWnd& place = smart->GetPlaceMarker();
  const CRect g = WindowOf(*group);
  MoveTo(g.CenterPoint() + CPoint(0, 60));
  ASSERT_TRUE(smart->GetCentralGroup()->IsCenterEnabled());
  const CPoint bottom = GroupMarkerCentre(smart->GetCentralGroup(), 7);
  const CPoint centre = GroupMarkerCentre(smart->GetCentralGroup(), 8);
  MoveTo(bottom);
  ASSERT_EQ(smart->GetHighlightedMarker(), 7);
  ASSERT_TRUE(place.IsShown());
  EXPECT_FALSE(place.IsTabbed());
  EXPECT_EQ(place.GetLastRect().bottom, g.bottom) << "below the group";
  MoveTo(centre);
  ASSERT_EQ(smart->GetHighlightedMarker(), 8);
  ASSERT_EQ(tabs->GetTabsNum(), 5);
  EXPECT_TRUE(tabs->GetTabWnd(4)->IsKindOf(RUNTIME_CLASS(CKitDummyDockingControlBar)));
  EXPECT_FALSE(mini->IsWindowVisible()) << "the tab stands for the frame";
  EXPECT_FALSE(place.IsShown()) << "no place below the group is offered any more";
  EXPECT_FALSE(place.IsWindowVisible());
  MoveTo(bottom);
  EXPECT_EQ(tabs->GetTabsNum(), 4);
  EXPECT_TRUE(mini->IsWindowVisible());
  EXPECT_TRUE(place.IsShown());
  MoveTo(centre);
  EXPECT_FALSE(place.IsShown());
  nv::test::MouseUp(centre.x, centre.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(place.IsWindowVisible());
  ASSERT_EQ(TabbedBarOf(pane.get()), group);
  ASSERT_EQ(tabs->GetTabsNum(), 5);
  EXPECT_EQ(tabs->GetTabWnd(4), pane.get());
}

}  // namespace
