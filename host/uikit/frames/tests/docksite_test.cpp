// The docking calls the framework frames share, each reaching the frame's
// own dock manager: a status bar made in any of them is laid out there (and
// shows), bars listed, inserted and removed, auto-hide strips, toolbars
// docked next to a docked toolbar, the point and edge queries of the drag
// code, and the floating frames a minimized frame hides. The in-place frames
// and the container's stand-in are in oleframes_test.cpp.
#include <gtest/gtest.h>

#include <win/testing.h>

#include <string>
#include <vector>

#include "kitautohide.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitstatusbar.h"
#include "kittoolbar.h"
#include "mditestkit.h"

namespace {

bool Listed(CKitDockManager* manager, CObject* bar) { return manager->GetBars().Find(bar) != nullptr; }

CRect WindowRect(CWnd& wnd) {
  CRect r;
  wnd.GetWindowRect(r);
  return r;
}

class DockSiteTest : public mdikit::MdiFixture {
 protected:
  void SetUp() override {
    MdiFixture::SetUp();
    // Toolbars docked into a child keep their docking.
    CKitMDIChildWnd::m_bEnableFloatingBars = TRUE;
    sdi_ = new CKitFrameWnd;
    ASSERT_TRUE(sdi_->Create(nullptr, "SDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
    sdiHwnd_ = sdi_->GetSafeHwnd();
    child_ = frame().Open("Doc 1");
    ASSERT_NE(child_, nullptr);
    Pump();
  }
  void TearDown() override {
    if (::IsWindow(sdiHwnd_)) ::DestroyWindow(sdiHwnd_);
    CKitMDIChildWnd::m_bEnableFloatingBars = FALSE;
    MdiFixture::TearDown();
  }

  struct Site {
    const char* name;
    CWnd* wnd;
    CKitFrameDockSite* site;
  };
  // The frames in the order the status bar tries them.
  std::vector<Site> Sites() {
    return {{"CKitFrameWnd", sdi_, sdi_}, {"CKitMDIFrameWnd", frame_, frame_}, {"CKitMDIChildWnd", child_, child_}};
  }

  CKitFrameWnd* sdi_ = nullptr;
  HWND sdiHwnd_ = nullptr;
  mdikit::Doc* child_ = nullptr;
};

// A status bar made in any framework frame is laid out by that frame's own
// dock manager: it takes the bottom of the frame's client area, and what the
// frame shows otherwise (the view, the MDI client) ends above it.
TEST_F(DockSiteTest, AStatusBarShowsAtTheBottomOfEveryFrameworkFrame) {
  for (const Site& s : Sites()) {
    SCOPED_TRACE(s.name);
    CKitStatusBar bar;
    ASSERT_TRUE(bar.Create(s.wnd));
    static const UINT ids[] = {ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 1));
    for (const Site& other : Sites())
      EXPECT_EQ(Listed(other.site->GetDockManager(), &bar), other.site == s.site) << other.name;
    static_cast<CFrameWnd*>(s.wnd)->RecalcLayout();
    Pump();

    CRect client, rect = WindowRect(bar);
    s.wnd->GetClientRect(client);
    s.wnd->ClientToScreen(client);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_GT(rect.Height(), 0);
    EXPECT_EQ(rect.bottom, client.bottom);
    EXPECT_EQ(rect.left, client.left);
    EXPECT_EQ(rect.right, client.right);
    CRect free;
    s.site->GetDockManager()->GetClientAreaBounds(free);
    EXPECT_LE(free.bottom, client.Height() - rect.Height());
    if (s.wnd == frame_) {
      EXPECT_LE(WindowRect(area()).bottom, rect.top) << "the documents end above the bar";
    }

    s.site->RemoveControlBarFromDockManager(&bar, FALSE);
    EXPECT_FALSE(Listed(s.site->GetDockManager(), &bar));
    bar.DestroyWindow();
    static_cast<CFrameWnd*>(s.wnd)->RecalcLayout();
  }
}

// A status bar in a dialog has no dock site; in a frame that is none of the
// framework's it is not laid out by anyone.
TEST_F(DockSiteTest, AStatusBarOutsideTheFrameworkFramesRegistersNowhere) {
  CFrameWnd* plain = new CFrameWnd;
  ASSERT_TRUE(plain->Create(nullptr, "plain", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  CKitStatusBar bar;
  ASSERT_TRUE(bar.Create(plain));
  for (const Site& s : Sites()) EXPECT_FALSE(Listed(s.site->GetDockManager(), &bar)) << s.name;
  bar.DestroyWindow();
  plain->DestroyWindow();
}

// Listing, inserting, removing and finding bars, and the auto-hide strips,
// reach the frame's own manager and no other frame's.
TEST_F(DockSiteTest, BarCallsReachTheFramesOwnManager) {
  for (const Site& s : Sites()) {
    SCOPED_TRACE(s.name);
    CKitDockManager* manager = s.site->GetDockManager();
    EXPECT_EQ(manager, s.site->GetDockSiteManager());
    ASSERT_TRUE(s.site->EnableDocking(CBRS_ALIGN_ANY));
    CKitToolBar first, second;
    ASSERT_TRUE(first.Create(s.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7A01));
    ASSERT_TRUE(second.Create(s.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7A02));
    const INT_PTR before = manager->GetBars().GetCount();
    ASSERT_TRUE(s.site->AddControlBar(&first));
    EXPECT_FALSE(s.site->AddControlBar(&first)) << "listed once";
    ASSERT_TRUE(s.site->InsertControlBar(&second, &first, FALSE));
    EXPECT_EQ(manager->GetBars().GetAt(manager->GetBars().FindIndex(before)), &second) << "before the target";
    EXPECT_EQ(s.site->GetControlBar(0x7A02), &second);
    for (const Site& other : Sites())
      if (other.site != s.site) {
        EXPECT_FALSE(Listed(other.site->GetDockManager(), &second)) << other.name;
      }
    s.site->RemoveControlBarFromDockManager(&second, FALSE);
    s.site->RemoveControlBarFromDockManager(&first, FALSE);
    EXPECT_EQ(manager->GetBars().GetCount(), before);
    EXPECT_EQ(s.site->GetControlBar(0x7A02), nullptr);

    ASSERT_TRUE(s.site->EnableAutoHideBars(CBRS_ALIGN_LEFT));
    int strips = 0;
    for (POSITION pos = manager->GetBars().GetHeadPosition(); pos != nullptr;)
      strips += manager->GetBars().GetNext(pos)->IsKindOf(RUNTIME_CLASS(CKitAutoHideDockBar)) ? 1 : 0;
    EXPECT_EQ(strips, 1);
    first.DestroyWindow();
    second.DestroyWindow();
  }
}

// A minimized frame hides its floating frames: an MDI child every one of
// them, the other frames only those of their toolbars.
TEST_F(DockSiteTest, AnMDIChildHidesAllItsFloatingFramesTheOthersTheirToolbars) {
  for (const Site& s : {Sites()[0], Sites()[2]}) {
    SCOPED_TRACE(s.name);
    const bool child = s.wnd == child_;
    ASSERT_TRUE(s.site->EnableDocking(CBRS_ALIGN_ANY));
    CKitDockingControlBar pane;
    ASSERT_TRUE(pane.CreateEx(0, "Pane", s.wnd, CRect(0, 0, 150, 120), TRUE, 0x7A11,
                              WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0, BAR_STYLE_ALL));
    pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
    ASSERT_TRUE(pane.DockToFrameWindow(CBRS_ALIGN_LEFT));
    ASSERT_TRUE(pane.FloatControlBar(CRect(100, 100, 250, 220), DOCK_BY_NONE, TRUE));
    Pump();
    CWnd* floating = pane.GetParentMiniFrame(TRUE);
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(floating->IsWindowVisible());
    CKitDockManager* manager = s.site->GetDockManager();
    manager->ShowFloatingFrames(FALSE);
    EXPECT_EQ(floating->IsWindowVisible(), child ? FALSE : TRUE);
    manager->ShowFloatingFrames(TRUE);
    EXPECT_TRUE(floating->IsWindowVisible());
    pane.DestroyWindow();
    Pump();
  }
}

// A toolbar docks right before a docked toolbar, in its row; a pane, an
// undocked neighbour or the bar itself are refused. The MDI child counts
// every such docking as done.
TEST_F(DockSiteTest, AToolbarDocksNextToADockedToolbar) {
  for (const Site& s : Sites()) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.site->EnableDocking(CBRS_ALIGN_ANY));
    CKitToolBar docked, moved, loose;
    for (CKitToolBar* bar : {&docked, &moved, &loose}) {
      ASSERT_TRUE(bar->Create(s.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7B00 + (bar == &moved) + 2 * (bar == &loose)));
      bar->AddButton(new CKitToolbarButton(0x7B10, -1, "Go"));
      bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
    }
    s.site->DockControlBar(&docked, AFX_IDW_DOCKBAR_TOP);
    s.site->DockControlBar(&moved, AFX_IDW_DOCKBAR_BOTTOM);
    ASSERT_NE(docked.GetParentDockBar(), nullptr);
    ASSERT_NE(moved.GetParentDockBar(), docked.GetParentDockBar());

    EXPECT_TRUE(s.site->DockControlBarNextTo(&moved, &docked));
    EXPECT_EQ(moved.GetParentDockBar(), docked.GetParentDockBar());
    EXPECT_EQ(moved.GetDockBarRow(), docked.GetDockBarRow());
    const CObList& order = docked.GetParentDockBar()->GetControlBarList();
    EXPECT_EQ(order.GetAt(order.GetHeadPosition()), &moved) << "before its neighbour";

    CKitDockManager* manager = s.site->GetDockManager();
    const BOOL refusedAnswer = s.wnd == child_ ? TRUE : FALSE;
    EXPECT_FALSE(manager->DockControlBarNextTo(&moved, &loose)) << "the neighbour is not docked";
    EXPECT_EQ(s.site->DockControlBarNextTo(&moved, &loose), refusedAnswer);
    EXPECT_FALSE(manager->DockControlBarNextTo(&moved, &moved));
    EXPECT_EQ(moved.GetParentDockBar(), docked.GetParentDockBar()) << "a refusal leaves the bar where it was";
    for (CKitToolBar* bar : {&docked, &moved, &loose}) bar->DestroyWindow();
  }
}

// The drag code's questions: the bar at a point and the side of it a
// dragged bar would take, and the frame's docking edges.
TEST_F(DockSiteTest, PointAndEdgeQueriesAnswerForTheFramesOwnBars) {
  for (const Site& s : Sites()) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.site->EnableDocking(CBRS_ALIGN_ANY));
    CKitToolBar bar;
    ASSERT_TRUE(bar.Create(s.wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7C01));
    bar.AddButton(new CKitToolbarButton(0x7C10, -1, "Go"));
    bar.SetEnabledAlignment(CBRS_ALIGN_ANY);
    s.site->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    static_cast<CFrameWnd*>(s.wnd)->RecalcLayout();
    Pump();
    CKitBaseControlBar* dockBar = bar.GetParentDockBar();
    ASSERT_NE(dockBar, nullptr);
    const CRect r = WindowRect(*dockBar);
    ASSERT_FALSE(r.IsRectEmpty());

    const CPoint inside(r.left + 4, r.CenterPoint().y);
    EXPECT_EQ(s.site->ControlBarFromPoint(inside, 0, TRUE, nullptr), dockBar);
    EXPECT_EQ(s.site->ControlBarFromPoint(CPoint(r.left + 4, r.top - 3), 0, TRUE, nullptr), nullptr);
    EXPECT_EQ(s.site->ControlBarFromPoint(CPoint(r.left + 4, r.top - 3), 5, FALSE, nullptr), dockBar)
        << "widened by the sensitivity";
    DWORD side = 0;
    EXPECT_EQ(s.site->ControlBarAndAlignmentFromPoint(CPoint(r.left + 2, r.CenterPoint().y), 4, side, nullptr),
              dockBar);
    EXPECT_NE(side, 0u);
    side = 0xFFFF;
    EXPECT_EQ(s.site->ControlBarAndAlignmentFromPoint(CPoint(r.CenterPoint().x, r.bottom + 60), 4, side, nullptr),
              nullptr);

    CRect client;
    s.wnd->GetClientRect(client);
    s.wnd->ClientToScreen(client);
    DWORD edge = 0;
    BOOL outer = FALSE;
    EXPECT_TRUE(s.site->HitTestDockEdge(CPoint(client.left - 3, client.CenterPoint().y), edge, outer));
    EXPECT_EQ(edge, static_cast<DWORD>(CBRS_ALIGN_LEFT));
    EXPECT_TRUE(outer) << "just outside the frame's docking area";
    EXPECT_TRUE(s.site->HitTestDockEdge(CPoint(client.left + 3, client.CenterPoint().y), edge, outer));
    EXPECT_EQ(edge, static_cast<DWORD>(CBRS_ALIGN_LEFT));
    EXPECT_FALSE(outer) << "on the edge of what the bars leave free";
    EXPECT_FALSE(s.site->HitTestDockEdge(client.CenterPoint(), edge, outer));
    bar.DestroyWindow();
  }
}

}  // namespace
