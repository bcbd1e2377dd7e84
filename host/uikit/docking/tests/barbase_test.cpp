// What every bar shares: its record in a saved layout, the calls it
// forwards to the frame that docks it, the non-client area that docked
// toolbar-like bars get from their helper, and leaving every place that
// holds it when it goes.
#include <gtest/gtest.h>
#include <win/archivetest.h>
#include <win/displaytest.h>

#include <vector>

#include "kitcontrolbarimpl.h"
#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"

namespace {

// A bar whose client area is computed by the helper.
class ImplBar : public kit::SizedBar {
 public:
  using kit::SizedBar::SizedBar;
  CKitControlBarImpl impl{this};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCALCSIZE) {
      impl.CalcNcSize(*reinterpret_cast<RECT*>(lParam));
      return 0;
    }
    return kit::SizedBar::WindowProc(message, wParam, lParam);
  }
};


TEST(BarRecordTest, ABarWritesItsSideAndVisibility) {
  kit::DockSiteHost host(CSize(400, 300));
  kit::SizedBar bar(CSize(100, 24));
  ASSERT_TRUE(bar.Create(host.get(), 301));
  bar.m_dwBarStyle |= CBRS_ALIGN_LEFT | CBRS_GRIPPER;
  const std::vector<BYTE> bytes = nv::test::StoredRecord(bar);
  // The side bits alone (no gripper), then the visibility, both 32-bit.
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x00, 0x10, 0, 0, 1, 0, 0, 0}));

  kit::SizedBar fresh(CSize(100, 24));
  fresh.m_dwBarStyle = CBRS_BORDER_TOP;
  nv::test::LoadRecord(fresh, bytes);
  EXPECT_EQ(fresh.m_dwBarStyle, static_cast<DWORD>(CBRS_BORDER_TOP | CBRS_ALIGN_LEFT));
  EXPECT_TRUE(fresh.GetRecentVisibleState());

  // A short record is an archive error, not a half-read bar.
  kit::SizedBar other(CSize(100, 24));
  bool threw = false;
  try {
    nv::test::LoadRecord(other, std::vector<BYTE>(bytes.begin(), bytes.begin() + 6));
  } catch (CArchiveException* e) {
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(other.m_dwBarStyle & CBRS_ALIGN_ANY, 0u);
  EXPECT_FALSE(other.GetRecentVisibleState());
}

TEST(BarForwardingTest, CallsReachTheFramesDockManager) {
  kit::DockSiteHost host(CSize(400, 300));
  host.manager().EnableDocking(CBRS_ALIGN_ANY);
  kit::SizedBar bar(CSize(100, 24)), other(CSize(80, 24));
  ASSERT_TRUE(bar.Create(host.get(), 311));
  ASSERT_TRUE(other.Create(host.get(), 312));
  EXPECT_TRUE(bar.AddControlBar(&bar));
  EXPECT_TRUE(bar.InsertControlBar(&other, &bar, FALSE));
  const CObList& bars = host.manager().GetBars();
  EXPECT_EQ(bars.Find(&other), bars.FindIndex(bars.GetCount() - 2));
  bar.RemoveControlBarFromDockManager(&other, FALSE, FALSE);
  EXPECT_EQ(bars.Find(&other), nullptr);
  // The docked share of the client area caps a rectangle.
  host.manager().AdjustDockingLayout();
  CRect tall(0, 0, 50, 300);
  EXPECT_TRUE(bar.AdjustDockingLayoutRect(tall, CBRS_ALIGN_TOP));
  EXPECT_LT(tall.Height(), 300);
  bar.RemoveControlBarFromDockManager(&bar, FALSE, FALSE);
}

TEST(BarForwardingTest, ABarWithoutADockSiteDoesNothing) {
  kit::DockSiteHost host(CSize(400, 300));
  kit::SizedBar bar(CSize(100, 24));
  ASSERT_TRUE(bar.Create(host.get(), 321));
  bar.m_pDockSite = nullptr;
  EXPECT_FALSE(bar.AddControlBar(&bar));
  EXPECT_EQ(bar.ControlBarFromPoint(CPoint(10, 10), 5), nullptr);
  EXPECT_FALSE(bar.DockToParentFrame(TRUE));
  bar.ShowControlBar(FALSE, TRUE, FALSE);
  EXPECT_FALSE(bar.IsWindowVisible());
}

class NcAreaTest : public ::testing::Test {
 protected:
  kit::DockFrame frame_{CSize(500, 300)};
};

TEST_F(NcAreaTest, TheHelperInsetsTheClientByBordersAndGripper) {
  CKitDockBar* top = frame_.AddDockBar(CBRS_ALIGN_TOP);
  ImplBar bar(CSize(120, 30));
  ASSERT_TRUE(bar.Create(&frame_.wnd(), 331));
  bar.SetBorders(3, 2, 4, 1);
  bar.m_dwBarStyle |= CBRS_GRIPPER;
  ASSERT_TRUE(top->DockControlBar(&bar, DOCK_BY_NONE));
  bar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  CRect window, client;
  bar.GetWindowRect(window);
  bar.GetClientRect(client);
  bar.ClientToScreen(client);
  CRect expected(0, 0, 0, 0);
  bar.CalcInsideRect(expected, TRUE);
  EXPECT_EQ(client.left - window.left, expected.left);
  EXPECT_EQ(client.top - window.top, expected.top);
  EXPECT_EQ(window.right - client.right, -expected.right);
  EXPECT_EQ(window.bottom - client.bottom, -expected.bottom);

  // The gripper lies left of the client area, from the window's left edge.
  CRect gripper;
  bar.impl.CalcGripperRect(gripper, FALSE);
  EXPECT_EQ(gripper.left, 0);
  EXPECT_EQ(gripper.right, client.left - window.left - 1);
  EXPECT_EQ(gripper.Height(), window.Height());
  // Painting the non-client area goes through the look without a fault.
  bar.impl.DrawNcArea();
}

TEST_F(NcAreaTest, ABarOutsideADockBarHasNoGripper) {
  ImplBar bar(CSize(120, 30));
  ASSERT_TRUE(bar.Create(&frame_.wnd(), 341));
  bar.m_dwBarStyle |= CBRS_GRIPPER;
  CRect gripper(1, 1, 5, 5);
  bar.impl.CalcGripperRect(gripper, TRUE);
  EXPECT_TRUE(gripper.IsRectEmpty());
}

// ---- a bar that goes ---------------------------------------------------------------

// A plain bar: nothing of its own destroys its window, so deleting it leaves
// that to the bar classes.
class PlainBar : public CKitControlBar {
 public:
  PlainBar() {
    m_dwControlBarStyle = BAR_STYLE_FLOAT;
    m_dwAllowedAlignment = CBRS_ALIGN_ANY;
  }
  CSize CalcFixedLayout(BOOL /*bStretch*/, BOOL bHorz) override { return bHorz ? CSize(100, 24) : CSize(24, 100); }
};

PlainBar* NewBar(CWnd* frame, UINT id) {
  auto* bar = new PlainBar;
  if (!bar->Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 100, 24), frame, id)) {
    delete bar;
    return nullptr;
  }
  return bar;
}

bool RowsHold(CKitDockBar* dock, const CObject* bar) {
  for (POSITION pos = dock->GetRows().GetHeadPosition(); pos != nullptr;) {
    auto* row = static_cast<CKitDockBarRow*>(dock->GetRows().GetNext(pos));
    for (POSITION p = row->GetControlBarList().GetHeadPosition(); p != nullptr;)
      if (row->GetControlBarList().GetNext(p) == bar) return true;
  }
  return false;
}

// A bar that goes, by its window or by its object, leaves its dock bar, its
// row and every list of the dock manager; the layout passes after it, and
// the frame's own teardown, touch nothing of it.
TEST(BarDestructionTest, ABarThatGoesLeavesItsDockBarRowAndDockManager) {
  struct Case {
    const char* what;
    bool docked;     // in a row of the top dock bar, else in the manager's own list
    bool neighbour;  // another bar shares the row
    bool preview;    // goes while print preview has hidden it
    bool byWindow;   // its window is destroyed first, else the object is deleted
  } cases[] = {
      {"docked beside another, window destroyed", true, true, false, true},
      {"docked beside another, object deleted", true, true, false, false},
      {"alone in its row, window destroyed", true, false, false, true},
      {"alone in its row, object deleted", true, false, false, false},
      {"in the manager's list, window destroyed", false, false, false, true},
      {"in the manager's list, object deleted", false, false, false, false},
      {"in the manager's list, hidden by print preview, object deleted", false, false, true, false},
  };
  for (const Case& c : cases) {
    kit::DockSiteHost host(CSize(500, 300));
    CKitDockManager& manager = host.manager();
    ASSERT_TRUE(manager.EnableDocking(CBRS_ALIGN_ANY));
    CKitDockBar* top = manager.FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE);
    ASSERT_NE(top, nullptr);
    PlainBar* other = c.neighbour ? NewBar(host.get(), 401) : nullptr;
    PlainBar* bar = NewBar(host.get(), 402);
    ASSERT_NE(bar, nullptr) << c.what;
    if (other != nullptr) manager.DockControlBar(other);
    if (c.docked) {
      manager.DockControlBar(bar);
      ASSERT_EQ(bar->GetParentDockBar(), top) << c.what;
    } else {
      ASSERT_TRUE(manager.AddControlBar(bar)) << c.what;
    }
    host->RecalcLayout();
    if (c.preview) {
      manager.SetPrintPreviewMode(TRUE);
      ASSERT_NE(manager.m_lstHiddenBars.Find(bar), nullptr) << c.what;
    }

    CObject* gone = bar;  // compared, never read
    if (c.byWindow) {
      bar->DestroyWindow();
      EXPECT_EQ(bar->GetParentDockBar(), nullptr) << c.what;
      EXPECT_EQ(bar->GetDockBarRow(), nullptr) << c.what;
    }
    delete bar;
    EXPECT_EQ(top->GetControlBarList().Find(gone), nullptr) << c.what;
    EXPECT_FALSE(RowsHold(top, gone)) << c.what;
    EXPECT_EQ(manager.GetBars().Find(gone), nullptr) << c.what;
    EXPECT_EQ(manager.m_lstHiddenBars.Find(gone), nullptr) << c.what;
    EXPECT_EQ(top->GetRows().GetCount(), c.docked && !c.neighbour ? 0 : (other != nullptr ? 1 : 0)) << c.what;
    if (c.docked && !c.neighbour) {
      EXPECT_EQ(host.Placed(top).Height(), 0) << c.what << ": its row went";
    }

    // Layout passes and the end of print preview after the bar went.
    if (c.preview) manager.SetPrintPreviewMode(FALSE);
    host->RecalcLayout();
    manager.AdjustDockingLayout();
    if (other != nullptr) {
      EXPECT_EQ(other->GetParentDockBar(), top) << c.what;
      EXPECT_TRUE(RowsHold(top, other)) << c.what;
      EXPECT_TRUE(other->IsWindowVisible()) << c.what;
    }
    delete other;
  }
}

// A dock bar that goes leaves the dock manager, and the bars it held (gone
// with it as its children) forget it.
TEST(BarDestructionTest, ADockBarThatGoesLeavesTheDockManagerAndItsBarsForgetIt) {
  kit::DockSiteHost host(CSize(500, 300));
  CKitDockManager& manager = host.manager();
  ASSERT_TRUE(manager.EnableDocking(CBRS_ALIGN_ANY));
  CKitDockBar* top = manager.FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE);
  PlainBar* bar = NewBar(host.get(), 411);
  ASSERT_NE(bar, nullptr);
  manager.DockControlBar(bar);
  ASSERT_EQ(bar->GetParentDockBar(), top);
  CObject* gone = top;  // compared, never read
  top->DestroyWindow();  // the dock bar deletes itself
  EXPECT_EQ(manager.GetBars().Find(gone), nullptr);
  EXPECT_EQ(manager.GetBars().GetCount(), 3);
  EXPECT_EQ(manager.FindDockBarByAlignment(CBRS_ALIGN_TOP, TRUE), nullptr);
  EXPECT_EQ(bar->GetSafeHwnd(), nullptr);
  EXPECT_EQ(bar->GetParentDockBar(), nullptr);
  EXPECT_EQ(bar->GetDockBarRow(), nullptr);
  host->RecalcLayout();
  manager.AdjustDockingLayout();
  delete bar;
}

}  // namespace
