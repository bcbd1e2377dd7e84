// Toolbars and fixed bars in the saved layout: they come back into their
// rows of their sides, or floating where they floated, and hidden when they
// were; the dock manager docks a floating fixed bar through the bar's own
// docking.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <map>
#include <string>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoolbarkit.h"

namespace {

CKitDockBar* DockBarOf(CKitDockManager& manager, DWORD side) { return manager.FindDockBarByAlignment(side, TRUE); }

class BarRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetRegistryKey("Norvale");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }
  void TearDown() override {
    nv::test::RunUntilIdle();
    CKitReleasedContainerList::RemoveAll();
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }

  CWinApp app_{"Zerovid"};
};

// A fixed-size bar made as the application makes one (it may float), that
// counts what it is told around a dock.
class FixedBar : public CKitControlBar {
 public:
  explicit FixedBar(CSize size) : size_(size) {}
  ~FixedBar() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  BOOL Make(CWnd* pFrame, UINT nID) {
    if (!Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), pFrame, nID)) return FALSE;
    SetEnabledAlignment(CBRS_ALIGN_ANY);
    return TRUE;
  }
  CSize CalcFixedLayout(BOOL, BOOL bHorz) override { return bHorz ? size_ : CSize(size_.cy, size_.cx); }
  BOOL OnBeforeDock(CKitBaseControlBar*& pDockBar, LPCRECT lpRect, int nDockMethod) override {
    ++beforeDock;
    return CKitControlBar::OnBeforeDock(pDockBar, lpRect, nDockMethod);
  }
  void OnAfterDock(CKitBaseControlBar*, LPCRECT, int) override { ++afterDock; }

  int beforeDock = 0, afterDock = 0;

 private:
  CSize size_;
};

// Where a bar is: its dock bar's side and its row and rectangle there, or
// its floating frame's rectangle, and whether it shows.
std::string Where(CKitControlBar& bar) {
  auto rect = [](CRect r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  const std::string shown = bar.IsWindowVisible() ? " shown" : " hidden";
  if (CWnd* mini = bar.GetParentMiniFrame(TRUE)) {
    CRect r;
    mini->GetWindowRect(r);
    return "floating " + rect(r) + shown;
  }
  CKitDockBar* dock = bar.GetParentDockBar();
  if (dock == nullptr || bar.GetParent() != dock) return "nowhere";
  CRect r;
  bar.GetWindowRect(r);
  dock->ScreenToClient(r);
  return "dock " + std::to_string(dock->GetDockBarID()) + " row " +
         std::to_string(dock->GetRowIndex(bar.GetDockBarRow())) + " at " + rect(r) + shown;
}

// A frame of the application with its built-in layout: a toolbar and four
// fixed bars docked at the top, each in a row of its own.
struct BuiltIn {
  kit::DockSiteHost host{CSize(800, 600)};
  kit::WrapToolBar toolbar{{CSize(110, 24)}};
  FixedBar a{CSize(120, 24)}, b{CSize(100, 26)}, c{CSize(150, 22)}, d{CSize(80, 24)}, e{CSize(90, 24)};
  std::vector<std::pair<std::string, CKitControlBar*>> bars{
      {"toolbar", &toolbar}, {"a", &a}, {"b", &b}, {"c", &c}, {"d", &d}, {"e", &e}};

  BuiltIn() {
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    EXPECT_TRUE(toolbar.Create(host.get(), 900));
    UINT id = 901;
    for (FixedBar* bar : {&a, &b, &c, &d, &e}) EXPECT_TRUE(bar->Make(host.get(), id++));
    for (auto& [name, bar] : bars) host->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
    nv::test::RunUntilIdle();
  }
  std::map<std::string, std::string> Places() {
    std::map<std::string, std::string> places;
    for (auto& [name, bar] : bars) places[name] = Where(*bar);
    return places;
  }
  // As the workspace does: the toolbars' own values, then the layout.
  void Save() {
    toolbar.SaveState("Bars");
    EXPECT_TRUE(host.manager().SaveState("Bars", 0));
  }
  void Load() {
    toolbar.LoadState("Bars");
    EXPECT_TRUE(host.manager().LoadState("Bars", 0));
    host.manager().ApplyLoadedState();
    nv::test::RunUntilIdle();
  }
};

TEST_F(BarRestoreTest, ToolbarsAndFixedBarsComeBackToTheirRowsAndFloatingPlaces) {
  std::map<std::string, std::string> saved;
  {
    BuiltIn first;
    CKitDockManager& manager = first.host.manager();
    CKitDockBar* top = DockBarOf(manager, CBRS_ALIGN_TOP);
    ASSERT_EQ(top->GetRows().GetCount(), 6);
    // c joins the toolbar's row, 200 pixels along, and the toolbar goes
    // after it.
    CRect at(200, 0, 350, 22);
    top->ClientToScreen(at);
    manager.DockControlBar(&first.c, AFX_IDW_DOCKBAR_TOP, &at);
    at = CRect(400, 0, 510, 24);
    top->ClientToScreen(at);
    manager.DockControlBar(&first.toolbar, AFX_IDW_DOCKBAR_TOP, &at);
    // b floats; d docks on the left; e stays in its row, hidden.
    ASSERT_TRUE(first.b.FloatControlBar(CRect(300, 200, 400, 226), DOCK_BY_NONE, TRUE));
    manager.DockControlBar(&first.d, AFX_IDW_DOCKBAR_LEFT);
    first.e.ShowControlBar(FALSE, FALSE, FALSE);
    nv::test::RunUntilIdle();
    saved = first.Places();
    ASSERT_EQ(saved["c"].rfind("dock 59419 row 0 at 200,", 0), 0u) << saved["c"];
    ASSERT_EQ(saved["toolbar"].rfind("dock 59419 row 0 at 400,", 0), 0u) << saved["toolbar"];
    ASSERT_EQ(saved["b"].rfind("floating ", 0), 0u) << saved["b"];
    ASSERT_EQ(saved["d"].rfind("dock 59420 row 0 ", 0), 0u) << saved["d"];
    ASSERT_EQ(saved["a"].rfind("dock 59419 row 1 ", 0), 0u) << saved["a"];
    ASSERT_EQ(saved["e"].rfind("dock 59419 row 2 ", 0), 0u) << saved["e"];
    ASSERT_NE(saved["e"].find(" hidden"), std::string::npos) << saved["e"];
    first.Save();
  }
  nv::test::RunUntilIdle();

  BuiltIn again;
  again.Load();
  EXPECT_EQ(again.Places(), saved);
  // The rows made for the recent row indexes are all taken again: the top
  // dock bar has the toolbar's, a's and e's (hidden) rows, the left one d's.
  EXPECT_EQ(DockBarOf(again.host.manager(), CBRS_ALIGN_TOP)->GetRows().GetCount(), 3);
  EXPECT_EQ(DockBarOf(again.host.manager(), CBRS_ALIGN_LEFT)->GetRows().GetCount(), 1);
}

TEST_F(BarRestoreTest, WhileALayoutIsAppliedABarTakesItsRecentRowIndex) {
  BuiltIn frame;
  CKitDockBar* top = DockBarOf(frame.host.manager(), CBRS_ALIGN_TOP);
  // Only a stays docked: one row.
  for (CKitControlBar* bar : {static_cast<CKitControlBar*>(&frame.toolbar), static_cast<CKitControlBar*>(&frame.b),
                              static_cast<CKitControlBar*>(&frame.c), static_cast<CKitControlBar*>(&frame.d)})
    top->RemoveControlBar(bar);
  ASSERT_EQ(top->GetRows().GetCount(), 2);
  top->RemoveControlBar(&frame.e);
  ASSERT_EQ(top->GetRows().GetCount(), 1);
  frame.b.GetRecentDockInfo().m_nRecentRowIndex = 3;
  CKitDockManager::m_bRestoringLayout = TRUE;
  const BOOL docked = top->DockControlBar(&frame.b, DOCK_TO_RECT);
  CKitDockManager::m_bRestoringLayout = FALSE;
  ASSERT_TRUE(docked);
  EXPECT_EQ(top->GetRows().GetCount(), 4);
  EXPECT_EQ(top->GetRowIndex(frame.b.GetDockBarRow()), 3);
  // Not applying a layout, a bar docked to a rectangle-less place gets a new
  // last row, whatever its recent row index.
  top->RemoveControlBar(&frame.c);
  frame.c.GetRecentDockInfo().m_nRecentRowIndex = 0;
  ASSERT_TRUE(top->DockControlBar(&frame.c, DOCK_TO_RECT));
  EXPECT_EQ(top->GetRowIndex(frame.c.GetDockBarRow()), 4);
}

TEST_F(BarRestoreTest, TheManagerDocksAFloatingFixedBarThroughTheBarsOwnDocking) {
  BuiltIn frame;
  CKitDockManager& manager = frame.host.manager();
  ASSERT_TRUE(frame.b.FloatControlBar(CRect(300, 200, 400, 226), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  CWnd* mini = frame.b.GetParentMiniFrame(TRUE);
  ASSERT_NE(mini, nullptr);
  const HWND miniWnd = mini->GetSafeHwnd();
  frame.b.beforeDock = frame.b.afterDock = 0;

  // A side the bar may not dock on leaves it floating.
  frame.b.SetEnabledAlignment(CBRS_ALIGN_TOP);
  manager.DockControlBar(&frame.b, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(frame.b.GetParentMiniFrame(TRUE), mini);
  EXPECT_EQ(frame.b.afterDock, 0);

  manager.DockControlBar(&frame.b, AFX_IDW_DOCKBAR_TOP);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame.b.GetParentDockBar(), DockBarOf(manager, CBRS_ALIGN_TOP));
  EXPECT_EQ(frame.b.GetParent(), DockBarOf(manager, CBRS_ALIGN_TOP));
  EXPECT_FALSE(frame.b.GetBarStyle() & CBRS_FLOATING);
  EXPECT_EQ(frame.b.beforeDock, 1);
  EXPECT_EQ(frame.b.afterDock, 1);
  // The emptied frame went and left no trace of the bar.
  EXPECT_FALSE(::IsWindow(miniWnd));
  EXPECT_EQ(manager.GetMiniFrames().GetCount(), 0);
  EXPECT_EQ(manager.FindControlBarById(902, TRUE), &frame.b);
}

}  // namespace
