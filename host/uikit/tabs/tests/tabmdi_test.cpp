// Tab windows as tab groups of the MDI client area (a stand-in that records
// what it is told): the resize edge dragged within the bounds the area
// gives, the shared scroll bar's splitter, and tab drags reported to the
// area; the drag rectangle drawn and erased.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kitmdikit.h"
#include "kittabwnd.h"

namespace {

using Lines = std::vector<std::string>;

// Records the drag rectangles instead of drawing them on the desktop.
class RecordingTabs : public CKitTabWnd {
 public:
  void DrawResizeDragRect(CRect rectNew, CRect rectOld) override {
    drawn.push_back({rectNew, rectOld});
    CKitTabWnd::DrawResizeDragRect(rectNew, rectOld);
  }
  std::vector<std::pair<CRect, CRect>> drawn;
};

class TabMdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    ASSERT_TRUE(area_.Create(frame_, CRect(0, 0, 760, 520)));
    ASSERT_TRUE(tabs_.Create(CKitBaseTabWnd::STYLE_RAISED, CRect(10, 10, 410, 310), &area_, 1,
                             CKitBaseTabWnd::LOCATION_TOP));
    tabs_.AutoDestroyWindow(FALSE);
    for (UINT id : {201u, 202u, 203u}) {
      auto* child = new CWnd;
      ASSERT_TRUE(child->CreateEx(0, AfxRegisterWndClass(0), "doc", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                                  &tabs_, id));
      children_.push_back(child);
      CString label;
      label.Format("Document %u", id);
      tabs_.AddTab(child, label);
    }
    nv::test::RunUntilIdle();
    area_.heard.clear();
  }
  void TearDown() override {
    tabs_.RemoveAllTabs();
    tabs_.DestroyWindow();
    for (CWnd* child : children_) {
      child->DestroyWindow();
      delete child;
    }
    area_.DestroyWindow();
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  CPoint Screen(CPoint client) {
    tabs_.ClientToScreen(&client);
    return client;
  }
  void Move(CPoint screen) {
    nv::test::MouseMove(screen.x, screen.y);
    nv::test::RunUntilIdle();
  }
  void Down(CPoint screen) {
    nv::test::MouseDown(screen.x, screen.y);
    nv::test::RunUntilIdle();
  }
  void Up(CPoint screen) {
    nv::test::MouseUp(screen.x, screen.y);
    nv::test::RunUntilIdle();
  }
  CPoint TabCentre(int iTab) {
    CRect rect;
    tabs_.GetTabRect(iTab, rect);
    return Screen(rect.CenterPoint());
  }

  CFrameWnd* frame_ = nullptr;
  kit::FakeClientArea area_;
  RecordingTabs tabs_;
  std::vector<CWnd*> children_;
};

TEST_F(TabMdiTest, AGroupKnowsItsClientArea) {
  EXPECT_TRUE(tabs_.IsMDITab());
  CKitTabWnd loose;
  ASSERT_TRUE(loose.Create(CKitBaseTabWnd::STYLE_RAISED, CRect(0, 0, 100, 100), frame_, 2));
  EXPECT_FALSE(loose.IsMDITab());
}

// The right edge dragged: drawn as it goes, kept inside the bounds the area
// gave at its full width, and the proposed rectangle sent at the release.
TEST_F(TabMdiTest, ResizeEdgeDraggedWithinTheBounds) {
  tabs_.SetResizeMode(CKitTabWnd::RESIZE_VERT);
  CRect edge = tabs_.m_rectResizeEdge;
  tabs_.ClientToScreen(edge);
  area_.bounds = CRect(edge.left - 100, edge.top, edge.right + 50, edge.bottom);
  const CPoint start = edge.CenterPoint();
  Move(start);
  Down(start);
  ASSERT_EQ(area_.heard, Lines{"dragbounds"});
  ASSERT_TRUE(tabs_.m_bResizing);
  ASSERT_EQ(tabs_.drawn.size(), 1u);
  EXPECT_EQ(tabs_.drawn[0].first, edge);
  EXPECT_TRUE(tabs_.drawn[0].second.IsRectEmpty());

  Move(CPoint(start.x + 300, start.y));
  const CRect stopped = tabs_.m_rectResizeDrag;
  EXPECT_EQ(stopped.right, area_.bounds.right) << "stops at the bound";
  EXPECT_EQ(stopped.Width(), edge.Width());
  EXPECT_EQ(tabs_.drawn.back().first, stopped);
  EXPECT_EQ(tabs_.drawn.back().second, edge);

  Move(CPoint(start.x - 40, start.y));
  const CRect dropped = tabs_.m_rectResizeDrag;
  Up(CPoint(start.x - 40, start.y));
  EXPECT_TRUE(tabs_.drawn.back().first.IsRectEmpty()) << "erased";
  EXPECT_EQ(tabs_.drawn.back().second, dropped);
  CRect window;
  tabs_.GetWindowRect(window);
  char expected[96];
  std::snprintf(expected, sizeof expected, "dragcomplete %d %d %d %d", static_cast<int>(window.left),
                static_cast<int>(window.top), static_cast<int>(dropped.right), static_cast<int>(window.bottom));
  EXPECT_EQ(area_.heard.back(), expected);
  EXPECT_FALSE(tabs_.m_bResizing);
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(TabMdiTest, RefusedOrCancelledEdgeDrags) {
  tabs_.SetResizeMode(CKitTabWnd::RESIZE_HORIZ);
  CRect edge = tabs_.m_rectResizeEdge;
  tabs_.ClientToScreen(edge);
  for (LRESULT allow : {LRESULT{0}, LRESULT{1}}) {
    area_.allowDrag = allow;
    area_.bounds = allow ? CRect(edge.left, edge.top - 50, edge.right, edge.bottom + 50) : CRect(0, 0, 0, 0);
    Down(edge.CenterPoint());
    EXPECT_EQ(tabs_.m_bResizing != FALSE, allow != 0);
    tabs_.SendMessage(WM_CANCELMODE);
    Up(edge.CenterPoint());
    EXPECT_FALSE(tabs_.m_bResizing);
    nv::test::RunFor(1000);  // the next press is no double click
  }
  for (const std::string& line : area_.heard) EXPECT_EQ(line.rfind("dragcomplete", 0), std::string::npos) << line;
  ASSERT_FALSE(tabs_.drawn.empty());
  EXPECT_TRUE(tabs_.drawn.back().first.IsRectEmpty()) << "the cancelled drag was erased";
}

// A tab pressed and dragged past the threshold is reported to the area while
// it moves, and where it was released outside the strip; a click activates
// the document; cancelling with the capture tells the area.
TEST_F(TabMdiTest, TabDragsAreReported) {
  const int drag = ::GetSystemMetrics(SM_CXDRAG);
  const CPoint press = TabCentre(0);
  Move(press);
  Down(press);
  Move(CPoint(press.x + drag - 1, press.y));
  EXPECT_EQ(area_.heard, Lines{"mdiactivate " + [&] {
                                char p[32];
                                std::snprintf(p, sizeof p, "%p", static_cast<void*>(children_[0]->GetSafeHwnd()));
                                return std::string(p);
                              }()})
      << "below the threshold nothing is reported";
  area_.heard.clear();
  const CPoint out(press.x + 20, press.y + 120);
  Move(out);
  ASSERT_FALSE(area_.heard.empty());
  CPoint client = out;
  tabs_.ScreenToClient(&client);
  EXPECT_EQ(area_.heard.back(), "groupmove " + std::to_string(client.x) + " " + std::to_string(client.y));
  area_.heard.clear();
  Up(out);
  const std::string complete = "movetabcomplete " + std::to_string(client.x) + " " + std::to_string(client.y);
  EXPECT_NE(std::find(area_.heard.begin(), area_.heard.end(), complete), area_.heard.end()) << complete;

  // A plain click activates the document of the active tab.
  area_.heard.clear();
  Move(press);
  Down(press);
  Up(press);
  ASSERT_FALSE(area_.heard.empty());
  EXPECT_EQ(area_.heard.back().rfind("mdiactivate ", 0), 0u);

  // Cancelled while the tab window holds the capture.
  Down(press);
  area_.heard.clear();
  tabs_.SendMessage(WM_CANCELMODE);
  EXPECT_EQ(area_.heard, Lines{"canceltabmove"});
  Up(press);
}

// The splitter of the shared scroll bar: dragged left it widens the bar, and
// the bar never gets narrower than two arrows.
TEST_F(TabMdiTest, SharedScrollSplitter) {
  RecordingTabs flat;
  ASSERT_TRUE(flat.Create(CKitBaseTabWnd::STYLE_FLAT_SHARED_SCROLL, CRect(0, 320, 700, 500), &area_, 3,
                          CKitBaseTabWnd::LOCATION_BOTTOM));
  ASSERT_FALSE(flat.m_rectSplitter.IsRectEmpty());
  const int before = flat.m_nHorzScrollWidth;
  CPoint at = flat.m_rectSplitter.CenterPoint();
  flat.ClientToScreen(&at);
  Move(at);
  Down(at);
  ASSERT_TRUE(flat.m_bTrackingSplitter);
  Move(CPoint(at.x - 60, at.y));
  EXPECT_GT(flat.m_nHorzScrollWidth, before);
  Move(CPoint(at.x + 2000, at.y));
  EXPECT_EQ(flat.m_nHorzScrollWidth, 2 * ::GetSystemMetrics(SM_CXHSCROLL));
  Up(CPoint(at.x + 2000, at.y));
  EXPECT_FALSE(flat.m_bTrackingSplitter);
  flat.DestroyWindow();
}

}  // namespace
