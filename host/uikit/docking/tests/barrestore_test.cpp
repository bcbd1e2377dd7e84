// Fixed bars and toolbars in the saved layout: they come back into their
// rows of their sides, or floating where they floated, and hidden when they
// were; the dock manager docks a floating fixed bar through the bar's own
// docking; a tabbed bar that cannot float keeps its tabs' state in the
// layout; a pane sliding out raises the dock bars only when it is set to.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbarrow.h"
#include "kitdockkit.h"
#include "kitdockmanager.h"
#include "kitframes.h"
#include "kitoutlookbar.h"

namespace {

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

// A frame of the application with its built-in layout: a toolbar and four
// fixed bars docked at the top, each in a row of its own.
struct BuiltIn {
  kit::KitFrameHost host{CSize(800, 600)};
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

TEST_F(BarRestoreTest, APaneSlidingOutRaisesTheDockBarsOnlyWhenSetTo) {
  for (BOOL raise : {TRUE, FALSE}) {
    SCOPED_TRACE(raise ? "raising" : "not raising");
    const BOOL before = CKitDockManager::m_bRaiseBarsOnSlide;
    CKitDockManager::m_bRaiseBarsOnSlide = raise;
    kit::KitFrameHost host(CSize(800, 600));
    ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    ASSERT_TRUE(host.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
    CKitDockingControlBar pane;
    ASSERT_TRUE(pane.CreateEx(0, "Pane", host.get(), CRect(0, 0, 200, 300), TRUE, 601, WS_VISIBLE | CBRS_ALIGN_LEFT,
                              0, BAR_STYLE_ALL));
    CKitDockManager::m_bRaiseBarsOnSlide = before;
    EXPECT_EQ(pane.m_bRaiseBarsOnSlide, raise) << "a new pane takes the class-wide choice";
    pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
    ASSERT_TRUE(pane.DockToFrameWindow(CBRS_ALIGN_LEFT));
    ASSERT_NE(pane.SetAutoHideMode(TRUE, CBRS_ALIGN_LEFT, nullptr, FALSE), nullptr);
    // A window of the frame put above the dock bars.
    CStatic above;
    ASSERT_TRUE(above.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), host.get(), 0x7001));
    above.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CKitDockBar* top = DockBarOf(host.manager(), CBRS_ALIGN_TOP);
    auto topmost = [&] {
      for (HWND w = ::GetWindow(host->GetSafeHwnd(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (w == above.GetSafeHwnd()) return std::string("the window above");
        if (w == top->GetSafeHwnd()) return std::string("the dock bar");
      }
      return std::string("neither");
    };
    ASSERT_EQ(topmost(), "the window above");
    pane.Slide(TRUE, TRUE);
    EXPECT_EQ(topmost(), raise ? "the dock bar" : "the window above");
    pane.SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, FALSE);
    above.DestroyWindow();
    pane.DestroyWindow();
    nv::test::RunUntilIdle();
  }
}

// An outlook bar made to stay where the frame puts it (it cannot float),
// with three pages.
struct OutlookFrame {
  kit::KitFrameHost host{CSize(800, 600)};
  CKitOutlookBar outlook;
  std::vector<std::unique_ptr<CStatic>> pages;

  explicit OutlookFrame(bool withOutlook = true) {
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    if (!withOutlook) return;
    EXPECT_TRUE(outlook.Create("Shortcuts", host.get(), CRect(0, 0, 180, 400), 2100, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
                               BAR_STYLE_RESIZE));
    const char* names[] = {"Folders", "Calendar", "Contacts"};
    for (int i = 0; i < 3; ++i) {
      auto page = std::make_unique<CStatic>();
      EXPECT_TRUE(page->Create(names[i], WS_CHILD | SS_CENTER, CRect(0, 0, 10, 10), &outlook, 2110 + i));
      outlook.GetOutlookWnd()->AddTab(page.get(), names[i], static_cast<UINT>(-1), FALSE);
      pages.push_back(std::move(page));
    }
    nv::test::RunUntilIdle();
  }
  std::vector<BYTE> Bytes() {
    CByteArray bytes;
    EXPECT_TRUE(host.manager().SaveLayoutToBytes(bytes));
    return std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
  }
};

int IntAt(const std::vector<BYTE>& bytes, size_t index) {
  int v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<int>(bytes[index * 4 + i]) << (8 * i);
  return v;
}

TEST_F(BarRestoreTest, ATabbedBarThatCannotFloatKeepsItsTabsInTheLayout) {
  std::vector<BYTE> saved;
  {
    OutlookFrame first;
    ASSERT_FALSE(first.outlook.CanFloat());
    first.outlook.GetOutlookWnd()->SetActiveTab(2);
    saved = first.Bytes();
    // One such bar: its id, then its tab window's record of three tabs.
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(IntAt(saved, 0), 1);
    EXPECT_EQ(IntAt(saved, 1), 2100);
    EXPECT_EQ(IntAt(saved, 2), 3);
  }
  nv::test::RunUntilIdle();

  {
    OutlookFrame again;
    ASSERT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 0);
    ASSERT_TRUE(again.host.manager().LoadLayoutFromBytes(saved.data(), static_cast<UINT>(saved.size())));
    // Read, not yet applied.
    EXPECT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 0);
    again.host.manager().ApplyLoadedState();
    nv::test::RunUntilIdle();
    EXPECT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 2);
    EXPECT_TRUE(again.outlook.IsWindowVisible());
    // Saved again, the layout is the same.
    EXPECT_EQ(again.Bytes(), saved);

    // A layout that ends early is refused after the tab record was read,
    // and leaves nothing to apply: the bar keeps its tabs as they are.
    again.outlook.GetOutlookWnd()->SetActiveTab(1);
    EXPECT_FALSE(again.host.manager().LoadLayoutFromBytes(saved.data(), static_cast<UINT>(saved.size() - 4)));
    EXPECT_TRUE(again.outlook.m_lstLoadedTabInfo.IsEmpty());
    again.host.manager().ApplyLoadedState();
    EXPECT_EQ(again.outlook.GetOutlookWnd()->GetActiveTab(), 1);
  }
  nv::test::RunUntilIdle();

  // A frame without that bar reads the record and drops it; the rest of the
  // layout still loads.
  OutlookFrame without(false);
  EXPECT_TRUE(without.host.manager().LoadLayoutFromBytes(saved.data(), static_cast<UINT>(saved.size())));
}

}  // namespace
