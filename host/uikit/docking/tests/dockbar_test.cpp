// Dock bars and their rows: which row a bar goes into, rows made at the
// edges and removed when empty, hidden rows, bars that keep a row to
// themselves, the push, jump and pull-back sequence of a drag along a row,
// shrinking from the end and growing back when the frame is resized.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <vector>

#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"

namespace {

// Start and end of each bar along the row, in dock bar client coordinates.
std::vector<std::pair<int, int>> Spans(std::initializer_list<const kit::SizedBar*> bars) {
  std::vector<std::pair<int, int>> out;
  for (const kit::SizedBar* bar : bars) out.emplace_back(bar->Placed().left, bar->Placed().right);
  return out;
}

CKitDockBarRow* RowAt(CKitDockBar* dock, int index) {
  return static_cast<CKitDockBarRow*>(dock->GetRows().GetAt(dock->GetRows().FindIndex(index)));
}

CRect ToScreen(CWnd* wnd, CRect r) {
  wnd->ClientToScreen(r);
  return r;
}

// One mouse step of a docked bar.
BOOL DragStep(CKitDockBar* dock, kit::SizedBar& bar, int dx, int dy) { return dock->MoveControlBar(&bar, 0, dx, dy); }

class DockBarTest : public ::testing::Test {
 protected:
  // Bars docked into one row of the top dock bar at the given client starts.
  void DockInOneRow(CKitDockBar* dock, std::initializer_list<std::pair<kit::SizedBar*, int>> bars) {
    for (auto [bar, start] : bars) {
      ASSERT_TRUE(bar->Create(&frame_.wnd(), next_id_++));
      const CSize size = bar->CalcFixedLayout(FALSE, TRUE);
      CRect rect = ToScreen(dock, CRect(CPoint(start, 0), size));
      ASSERT_TRUE(dock->DockControlBar(bar, DOCK_TO_RECT, &rect));
    }
    ASSERT_EQ(dock->GetRows().GetCount(), 1);
    dock->UpdateRowsLayout();
  }

  kit::DockFrame frame_{CSize(500, 300)};
  UINT next_id_ = 100;
};

TEST_F(DockBarTest, DockBarsTakeTheirSideIdAndStartEmpty) {
  struct Case {
    DWORD side;
    UINT id;
  } cases[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
               {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
               {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT},
               {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM}};
  for (const Case& c : cases) {
    CKitDockBar* dock = frame_.AddDockBar(c.side);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->GetSideId(), c.id);
    EXPECT_EQ(static_cast<UINT>(dock->GetDlgCtrlID()), c.id);
    CRect r = frame_.Placed(dock);
    EXPECT_EQ(dock->IsHorizontal() ? r.Height() : r.Width(), 0) << c.id;
  }
}

TEST_F(DockBarTest, NewRowsGoToTheEdgeTheCursorIsAt) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar a(CSize(100, 24)), above(CSize(100, 20)), below(CSize(100, 30));
  ASSERT_TRUE(a.Create(&frame_.wnd(), 1));
  ASSERT_TRUE(above.Create(&frame_.wnd(), 2));
  ASSERT_TRUE(below.Create(&frame_.wnd(), 3));
  ASSERT_TRUE(top->DockControlBar(&a, DOCK_BY_NONE));

  CRect dock;
  top->GetWindowRect(dock);
  nv::test::MouseMove(dock.left + 50, dock.top - 5);
  ASSERT_TRUE(top->DockControlBar(&above, DOCK_BY_MOUSE));
  nv::test::MouseMove(dock.left + 50, dock.bottom + 40);
  ASSERT_TRUE(top->DockControlBar(&below, DOCK_BY_MOUSE));

  ASSERT_EQ(top->GetRows().GetCount(), 3);
  EXPECT_EQ(above.GetDockBarRow(), RowAt(top, 0));
  EXPECT_EQ(a.GetDockBarRow(), RowAt(top, 1));
  EXPECT_EQ(below.GetDockBarRow(), RowAt(top, 2));
  // Offsets run on from row to row; the dock bar is as thick as its rows.
  EXPECT_EQ(RowAt(top, 1)->GetRowOffset(), 20);
  EXPECT_EQ(RowAt(top, 2)->GetRowOffset(), 44);
  EXPECT_EQ(frame_.Placed(top).Height(), 74);
  EXPECT_EQ(a.Placed().top, 20);

  // Docking again changes nothing; a bar in the dock bar's row with the cursor
  // over it joins that row.
  ASSERT_TRUE(top->DockControlBar(&a, DOCK_BY_MOUSE));
  EXPECT_EQ(top->GetControlBarList().GetCount(), 3);

  // The last bar of a row takes the row with it.
  top->RemoveControlBar(&above);
  ASSERT_EQ(top->GetRows().GetCount(), 2);
  EXPECT_EQ(RowAt(top, 0)->GetRowOffset(), 0);
  EXPECT_EQ(RowAt(top, 1)->GetRowOffset(), 24);
  EXPECT_EQ(frame_.Placed(top).Height(), 54);
  EXPECT_EQ(a.Placed().top, 0);
}

TEST_F(DockBarTest, BarsThatKeepARowToThemselvesGetANewRowAfterIt) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar tool(CSize(100, 24)), menu(CSize(300, 20)), tool2(CSize(80, 24));
  menu.SetExclusiveRow();
  DockInOneRow(top, {{&tool, 0}});
  ASSERT_TRUE(menu.Create(&frame_.wnd(), 2));
  ASSERT_TRUE(tool2.Create(&frame_.wnd(), 3));

  CRect onTool = ToScreen(top, CRect(150, 0, 450, 20));
  ASSERT_TRUE(top->DockControlBar(&menu, DOCK_TO_RECT, &onTool));
  ASSERT_EQ(top->GetRows().GetCount(), 2);
  EXPECT_EQ(menu.GetDockBarRow(), RowAt(top, 1));

  CRect onMenu = ToScreen(top, CRect(350, 30, 430, 54));
  ASSERT_TRUE(top->DockControlBar(&tool2, DOCK_TO_RECT, &onMenu));
  ASSERT_EQ(top->GetRows().GetCount(), 3);
  EXPECT_EQ(tool2.GetDockBarRow(), RowAt(top, 2));
  EXPECT_TRUE(RowAt(top, 1)->IsSoleBarRow());
}

TEST_F(DockBarTest, HiddenRowsTakeNoSpaceAndComeBack) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar a(CSize(100, 24)), b(CSize(100, 30)), c(CSize(100, 20));
  for (kit::SizedBar* bar : {&a, &b, &c}) {
    ASSERT_TRUE(bar->Create(&frame_.wnd(), next_id_++));
    ASSERT_TRUE(top->DockControlBar(bar, DOCK_BY_NONE));
  }
  ASSERT_EQ(frame_.Placed(top).Height(), 74);

  ASSERT_TRUE(top->ShowControlBar(&b, FALSE, FALSE, FALSE));
  EXPECT_FALSE(RowAt(top, 1)->IsVisible());
  EXPECT_EQ(frame_.Placed(top).Height(), 44);
  EXPECT_EQ(RowAt(top, 2)->GetRowOffset(), 24);
  EXPECT_EQ(c.Placed().top, 24);

  ASSERT_TRUE(top->ShowControlBar(&b, TRUE, FALSE, FALSE));
  EXPECT_TRUE(RowAt(top, 1)->IsVisible());
  EXPECT_EQ(frame_.Placed(top).Height(), 74);
  EXPECT_EQ(RowAt(top, 2)->GetRowOffset(), 54);
  EXPECT_EQ(c.Placed().top, 54);

  // A row never shrinks below its thickest bar; it grows freely.
  EXPECT_EQ(top->ResizeRow(RowAt(top, 1), 10), 0);
  EXPECT_EQ(RowAt(top, 1)->GetRowHeight(), 30);
  EXPECT_EQ(top->ResizeRow(RowAt(top, 1), 40), 10);
  EXPECT_EQ(frame_.Placed(top).Height(), 84);
  EXPECT_EQ(c.Placed().top, 64);
}

TEST_F(DockBarTest, LoadedLayoutAddsRowsUpToTheRecentIndex) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar a(CSize(100, 24)), b(CSize(100, 22));
  ASSERT_TRUE(a.Create(&frame_.wnd(), 1));
  ASSERT_TRUE(b.Create(&frame_.wnd(), 2));
  ASSERT_TRUE(top->DockControlBar(&a, DOCK_BY_NONE));
  b.GetRecentDockInfo().m_nRecentRowIndex = 3;
  b.GetRecentDockInfo().m_recentSliderInfo.m_rectDockedRect = CRect(40, 0, 140, 22);
  CKitDockManager::m_bRestoringLayout = TRUE;
  const BOOL docked = top->DockControlBar(&b, DOCK_BY_DOUBLE_CLICK);
  CKitDockManager::m_bRestoringLayout = FALSE;
  ASSERT_TRUE(docked);
  ASSERT_EQ(top->GetRows().GetCount(), 4);
  EXPECT_EQ(b.GetDockBarRow(), RowAt(top, 3));
  EXPECT_EQ(top->GetRowIndex(b.GetDockBarRow()), 3);
  EXPECT_EQ(b.Placed().left, 40);
}

TEST_F(DockBarTest, DragAlongARowPushesJumpsAndPullsBack) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar first(CSize(100, 24)), second(CSize(100, 24)), third(CSize(100, 24));
  DockInOneRow(top, {{&first, 0}, {&second, 100}, {&third, 200}});
  using Span = std::vector<std::pair<int, int>>;
  ASSERT_EQ(Spans({&first, &second, &third}), (Span{{0, 100}, {100, 200}, {200, 300}}));

  struct Step {
    int dx;
    Span expected;  // first, second, third
  } steps[] = {
      {30, {{30, 130}, {130, 230}, {230, 330}}},
      {30, {{60, 160}, {160, 260}, {260, 360}}},
      {30, {{90, 190}, {190, 290}, {290, 390}}},
      {30, {{120, 220}, {220, 320}, {320, 420}}},
      // Past the second bar's place at the start of the drag: it jumps to the
      // left, and the third goes back by 100 less the step.
      {30, {{150, 250}, {50, 150}, {250, 350}}},
      // Back to the left: the third follows, never past its place.
      {-30, {{120, 220}, {20, 120}, {220, 320}}},
      {-30, {{100, 200}, {0, 100}, {200, 300}}},
  };
  for (const Step& s : steps) {
    EXPECT_FALSE(DragStep(top, first, s.dx, 0));
    EXPECT_EQ(Spans({&first, &second, &third}), s.expected) << "after a step of " << s.dx;
  }
  // The row's order follows the jump.
  EXPECT_EQ(RowAt(top, 0)->GetControlBarList().GetHead(), &second);

  // A long step with the cursor still over the dock bar is clipped to the
  // room before the row's end; the second bar, pushed aside before, returns
  // to its place.
  CRect dock;
  top->GetWindowRect(dock);
  nv::test::MouseMove(dock.left + 450, dock.top + 5);
  DragStep(top, first, 250, 0);
  EXPECT_EQ(Spans({&second, &first, &third}), (Span{{100, 200}, {300, 400}, {400, 500}}));
  EXPECT_TRUE(first.floats.empty());
}

TEST_F(DockBarTest, DragAcrossRowsMakesMovesAndSwapsRows) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar a(CSize(100, 24)), b(CSize(100, 24)), menu(CSize(200, 24)), c(CSize(100, 24));
  DockInOneRow(top, {{&a, 0}, {&b, 150}});
  menu.SetExclusiveRow();
  ASSERT_TRUE(menu.Create(&frame_.wnd(), 50));
  ASSERT_TRUE(top->DockControlBar(&menu, DOCK_BY_NONE));
  ASSERT_TRUE(c.Create(&frame_.wnd(), 51));
  ASSERT_TRUE(top->DockControlBar(&c, DOCK_BY_NONE));
  ASSERT_EQ(top->GetRows().GetCount(), 3);
  CKitDockBarRow* toolRow = RowAt(top, 0);
  CKitDockBarRow* menuRow = RowAt(top, 1);

  // Two thirds of its height down, b leaves its shared row for a new one
  // below it, under the cursor.
  b.m_ptClientHotSpot = CPoint(10, 10);
  CRect bScreen;
  b.GetWindowRect(bScreen);
  nv::test::MouseMove(bScreen.left + 10, bScreen.top + 10 + 17);
  EXPECT_FALSE(DragStep(top, b, 0, 17));
  ASSERT_EQ(top->GetRows().GetCount(), 4);
  EXPECT_EQ(b.GetDockBarRow(), RowAt(top, 1));
  EXPECT_EQ(a.GetDockBarRow(), toolRow);
  EXPECT_EQ(b.Placed().left, 150);

  // Less than two thirds only moves it along its row.
  EXPECT_FALSE(DragStep(top, a, 5, 10));
  EXPECT_EQ(a.GetDockBarRow(), toolRow);
  EXPECT_EQ(a.Placed().left, 5);

  // The only bar of a row dragged onto the menu's row: the rows swap.
  top->UpdateRowsLayout();
  EXPECT_FALSE(DragStep(top, b, 0, 24));
  EXPECT_EQ(RowAt(top, 1), menuRow);
  EXPECT_EQ(RowAt(top, 2), b.GetDockBarRow());
  EXPECT_EQ(menu.Placed().top, 24);
  EXPECT_EQ(b.Placed().top, 48);

  // The only bar of a row dragged onto a neighbouring shared row moves in,
  // and its own row goes.
  top->UpdateRowsLayout();
  c.m_ptClientHotSpot = CPoint(5, 5);
  CRect bNow;
  b.GetWindowRect(bNow);
  nv::test::MouseMove(bNow.left + 100, bNow.top + 5);
  EXPECT_FALSE(DragStep(top, c, 0, -24));
  EXPECT_EQ(c.GetDockBarRow(), b.GetDockBarRow());
  EXPECT_EQ(top->GetRows().GetCount(), 3);
  // The grab point stays under the cursor.
  EXPECT_EQ(c.Placed().left, 245);
}

TEST_F(DockBarTest, DraggedFarOutOfItsDockBarABarFloats) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar a(CSize(100, 24));
  DockInOneRow(top, {{&a, 0}});
  nv::test::MouseMove(200, 250);
  EXPECT_TRUE(DragStep(top, a, 0, 120));
  ASSERT_EQ(a.floats.size(), 1u);
  EXPECT_EQ(a.floats[0].Size(), CSize(100, 24));
}

TEST_F(DockBarTest, RowsShrinkFromTheEndAndGrowBackWithTheFrame) {
  frame_.Resize(CSize(300, 200));
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  kit::SizedBar big(CSize(200, 24), CSize(24, 200), CSize(60, 24));
  kit::SizedBar other(CSize(150, 24), CSize(24, 150), CSize(60, 24));
  DockInOneRow(top, {{&big, 0}, {&other, 200}});
  using Span = std::vector<std::pair<int, int>>;
  // Too long for the row: the last bar gives up the excess.
  EXPECT_EQ(Spans({&big, &other}), (Span{{0, 200}, {200, 300}}));

  frame_.Resize(CSize(250, 200));
  // The last bar reaches its minimum, then the one before it shrinks.
  EXPECT_EQ(Spans({&big, &other}), (Span{{0, 190}, {190, 250}}));

  frame_.Resize(CSize(400, 200));
  EXPECT_EQ(Spans({&big, &other}), (Span{{0, 200}, {200, 350}}));

  // A single bar longer than its row is cut to it, at the row's start.
  frame_.Resize(CSize(120, 200));
  top->RemoveControlBar(&other);
  EXPECT_EQ(Spans({&big}), (Span{{0, 120}}));
}

TEST_F(DockBarTest, ADockWithoutARowLeavesTheBarWhereItWas) {
  auto* refusing = new kit::RefusingDockBar;
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP, refusing);
  ASSERT_NE(top, nullptr);
  kit::SizedBar a(CSize(100, 24)), b(CSize(100, 24)), loose(CSize(80, 20));
  DockInOneRow(top, {{&a, 0}, {&b, 150}});
  ASSERT_TRUE(loose.Create(&frame_.wnd(), 9));
  // Wherever it docks, it needs a new row.
  loose.SetExclusiveRow();

  refusing->refuseRows = true;
  for (int method : {DOCK_BY_NONE, DOCK_BY_MOUSE, DOCK_BY_DOUBLE_CLICK, DOCK_TO_RECT}) {
    EXPECT_FALSE(top->DockControlBar(&loose, method)) << method;
    EXPECT_EQ(loose.GetParent(), &frame_.wnd());
    EXPECT_EQ(loose.GetParentDockBar(), nullptr);
    EXPECT_EQ(loose.GetDockBarRow(), nullptr);
    EXPECT_EQ(top->GetControlBarList().Find(&loose), nullptr);
  }

  // A drag that would need a new row keeps the bar in its own.
  CKitDockBarRow* row = b.GetDockBarRow();
  EXPECT_FALSE(DragStep(top, b, 0, 17));
  EXPECT_EQ(b.GetDockBarRow(), row);
  EXPECT_TRUE(row->Contains(&b));
  EXPECT_EQ(top->GetRows().GetCount(), 1);
}

TEST_F(DockBarTest, NearestEdgeBreaksTiesLeftTopAndVerticalFirst) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  ASSERT_NE(top, nullptr);
  const CRect rect(100, 100, 200, 160);
  struct Case {
    CPoint pt;
    UINT hit;
  } cases[] = {
      {{105, 130}, HTLEFT},   {{195, 130}, HTRIGHT},  {{150, 104}, HTTOP},   {{150, 158}, HTBOTTOM},
      {{150, 130}, HTTOP},    // top and bottom 30 away, left and right 50
      {{130, 130}, HTLEFT},   // left and top both 30 away: the vertical edge
      {{170, 130}, HTRIGHT},  // right and bottom both 30 away
      {{150, 90}, HTTOP},     {{210, 130}, HTRIGHT},  // outside the rectangle
      {{150, 50}, HTLEFT},    // outside, as far from the top as from the sides
  };
  for (const Case& c : cases) EXPECT_EQ(top->GetNearestEdge(rect, c.pt), c.hit) << c.pt.x << "," << c.pt.y;
  // The exact middle of a square: all four at the same distance.
  EXPECT_EQ(top->GetNearestEdge(CRect(0, 0, 40, 40), CPoint(20, 20)), static_cast<UINT>(HTLEFT));
}

TEST_F(DockBarTest, AlignToRectLaysTheBarAlongTheInsideOfItsEdge) {
  struct Case {
    DWORD side;
    CRect expected;
  } cases[] = {{CBRS_ALIGN_TOP, CRect(50, 40, 450, 60)},
               {CBRS_ALIGN_BOTTOM, CRect(50, 260, 450, 280)},
               {CBRS_ALIGN_LEFT, CRect(50, 40, 70, 280)},
               {CBRS_ALIGN_RIGHT, CRect(430, 40, 450, 280)}};
  const CRect area(50, 40, 450, 280);
  for (const Case& c : cases) {
    CKitDockBar* dock = frame_.AddDockBar(c.side);
    ASSERT_NE(dock, nullptr);
    // Given a 20-pixel-thick rectangle somewhere else: only its thickness counts.
    CRect bar = dock->IsHorizontal() ? CRect(0, 0, 30, 20) : CRect(0, 0, 20, 30);
    dock->AlignToRect(area, bar, FALSE);
    EXPECT_EQ(bar, c.expected) << c.side;
    // Moved: the window lies there (screen coordinates).
    CRect screen = area;
    frame_.wnd().ClientToScreen(screen);
    CRect fromWindow(0, 0, 0, 0);
    dock->ResizeDockBarBy(20, FALSE);
    dock->AlignToRect(screen, fromWindow, TRUE);
    CRect window;
    dock->GetWindowRect(window);
    EXPECT_EQ(window, fromWindow) << c.side;
    CRect expected = c.expected;
    frame_.wnd().ClientToScreen(expected);
    EXPECT_EQ(window, expected) << c.side;
  }
}

TEST_F(DockBarTest, OffsetAlongARowIsTheRectanglesOwnLength) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  CKitDockBar* left = frame_.AddDockBar(CBRS_ALIGN_LEFT);
  kit::SizedBar a(CSize(100, 24)), b(CSize(24, 100));
  ASSERT_TRUE(a.Create(&frame_.wnd(), 1));
  ASSERT_TRUE(b.Create(&frame_.wnd(), 2));
  ASSERT_TRUE(top->DockControlBar(&a, DOCK_BY_NONE));
  ASSERT_TRUE(left->DockControlBar(&b, DOCK_BY_NONE));
  const CRect rect(10, 20, 70, 45);
  CSize offset;
  a.GetDockBarRow()->GetOffsetAlongRow(rect, offset, TRUE);
  EXPECT_EQ(offset, CSize(60, 0));
  a.GetDockBarRow()->GetOffsetAlongRow(rect, offset, FALSE);
  EXPECT_EQ(offset, CSize(-60, 0));
  b.GetDockBarRow()->GetOffsetAlongRow(rect, offset, TRUE);
  EXPECT_EQ(offset, CSize(0, 25));
  b.GetDockBarRow()->GetOffsetAlongRow(rect, offset, FALSE);
  EXPECT_EQ(offset, CSize(0, -25));
}

}  // namespace
