// What the looks install under the visual manager's contract at start-up:
// the default look as the unselected look, every look selectable by its
// name, and the docking area's part of a new look and of a change of look.
#include <gtest/gtest.h>
#include <win/testsandbox.h>

#include <functional>

#include "kitdefaultlook.h"
#include "kitdockbars.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitlooks.h"
#include "kittabs.h"
#include "kitvisualmanager2003.h"

NV_TEST_SANDBOX(nv::test::Headless{800, 600});

namespace {

using VM = CKitVisualManager;

class LookInstallTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    CKitDockingControlBar::SetMenuButtonShown(menuButton_);
    CKitAutoHideButton::m_bTextOnActiveOnly = textOnActive_;
  }
  static void Reset() {
    VM::DestroyInstance(FALSE);
    VM::SetDefaultManager(nullptr);
  }
  const BOOL menuButton_ = CKitDockingControlBar::IsMenuButtonShown();
  const BOOL textOnActive_ = CKitAutoHideButton::m_bTextOnActiveOnly;
};

TEST_F(LookInstallTest, TheDefaultLookIsWhatNoSelectionMakes) {
  const struct {
    const char* what;
    std::function<VM*()> make;
    CRuntimeClass* made;
  } cases[] = {
      {"nothing selected", [] { return VM::GetInstance(); }, RUNTIME_CLASS(CKitDefaultLook)},
      {"the contract's own class selected",
       [] {
         VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager));
         return VM::GetInstance();
       },
       RUNTIME_CLASS(CKitDefaultLook)},
      {"the contract's own class created", [] { return VM::CreateVisualManager(RUNTIME_CLASS(CKitVisualManager)); },
       RUNTIME_CLASS(CKitDefaultLook)},
      {"another look selected",
       [] {
         VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
         return VM::GetInstance();
       },
       RUNTIME_CLASS(CKitVisualManager2003)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    VM* vm = c.make();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->GetRuntimeClass(), c.made);
    EXPECT_EQ(VM::GetInstance(), vm);
  }
}

// A look selected by its class name is made as the one selected by its class.
TEST_F(LookInstallTest, EveryLookIsSelectableByName) {
  for (CRuntimeClass* const* look = g_kitLooks; *look != nullptr; ++look) {
    SCOPED_TRACE((*look)->m_lpszClassName);
    CRuntimeClass* named = CRuntimeClass::FromName((*look)->m_lpszClassName);
    ASSERT_EQ(named, *look);
    VM::SetDefaultManager(named);
    EXPECT_EQ(VM::GetInstance()->GetRuntimeClass(), *look);
  }
}

TEST_F(LookInstallTest, ANewLookResetsTheDockingBarsAndAChangeOfLookTheDockingMode) {
  // Markers made in the look of the moment (asking for them makes the look,
  // which has them made again); then no look is made yet.
  kit::DockSiteHost host;
  host.manager().GetSmartDockingManager();
  ASSERT_NE(host.manager().GetSmartDockingManager(), nullptr);
  VM::DestroyInstance(FALSE);
  ASSERT_FALSE(host.manager().IsSmartDockingOutOfDate());
  CKitDockingControlBar::SetMenuButtonShown(TRUE);
  CKitAutoHideButton::m_bTextOnActiveOnly = FALSE;
  { CKitDefaultLook temporary(TRUE); }
  EXPECT_TRUE(CKitDockingControlBar::IsMenuButtonShown()) << "a temporary look tells nobody";
  EXPECT_FALSE(CKitAutoHideButton::m_bTextOnActiveOnly);
  EXPECT_FALSE(host.manager().IsSmartDockingOutOfDate());

  VM::GetInstance();
  EXPECT_FALSE(CKitDockingControlBar::IsMenuButtonShown());
  EXPECT_TRUE(CKitAutoHideButton::m_bTextOnActiveOnly);
  EXPECT_TRUE(host.manager().IsSmartDockingOutOfDate()) << "the markers are made again in the new look";

  CKitDockManager::SetDockMode(DOCK_MODE_SMART);
  VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManagerXP));
  EXPECT_EQ(CKitDockManager::GetDockMode(), DOCK_MODE_OUTLINE);
}

// The tab window of a tabbed docking bar takes what the look chosen says of
// its area: the default look leaves the area behind the tab's pane to the
// pane and frames it; the 2003 look fills it.
TEST_F(LookInstallTest, AChangeOfLookReachesTheTabbedDockingBars) {
  kit::DockSiteHost host(CSize(800, 600));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  CKitDockingControlBar panes[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(panes[i].CreateEx(0, i == 0 ? "Statistics" : "Transfer", host.get(), CRect(0, 0, 200, 150), TRUE,
                                  2001 + i, WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL));
    panes[i].SetEnabledAlignment(CBRS_ALIGN_ANY);
  }
  ASSERT_TRUE(panes[0].DockToFrameWindow(CBRS_ALIGN_LEFT));
  CKitDockingControlBar* made = nullptr;
  ASSERT_EQ(panes[1].AttachToTabWnd(&panes[0], DOCK_ON_LOAD, TRUE, &made), &panes[1]);
  auto* tabbed = DYNAMIC_DOWNCAST(CKitTabbedControlBar, made);
  ASSERT_NE(tabbed, nullptr);
  ASSERT_NE(tabbed->GetTabWnd(), nullptr);
  EXPECT_TRUE(tabbed->GetTabWnd()->m_bDrawFrame) << "the default look";
  VM::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  EXPECT_FALSE(tabbed->GetTabWnd()->m_bDrawFrame) << "the 2003 look";
  VM::SetDefaultManager(nullptr);
  EXPECT_TRUE(tabbed->GetTabWnd()->m_bDrawFrame) << "the default look again";
  for (CKitDockingControlBar& pane : panes) pane.DestroyWindow();
}

}  // namespace
