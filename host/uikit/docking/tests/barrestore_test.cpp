// A pane sliding out of its auto-hide strip raises the dock bars only when
// it is set to.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kitbarcontainer.h"
#include "kitdockbarrow.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"

namespace {

// Creates a left-docked pane, pins it to its auto-hide strip, puts a plain window at the top of
// the frame's z-order and slides the pane out. Whichever of that window and the top dock bar then
// comes first in the z-order shows whether the slide raised the dock bars. The whole sequence runs
// twice on a new host, with the raising flag on and then off. The fixture clears the registry tree
// and the released containers around the test.
CKitDockBar* DockBarOf(CKitDockManager& manager, DWORD side) { return manager.FindDockBarByAlignment(side, TRUE); }

class BarRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.SetRegistryKey("Norvale");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }
  void TearDown() override {
    nv::test::RunUntilIdle();
    // Waiting messages run first, so a container released by one of them is dropped here too.
    CKitReleasedContainerList::RemoveAll();
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvale");
  }

  CWinApp app_{"Zerovid"};
};

TEST_F(BarRestoreTest, APaneSlidingOutRaisesTheDockBarsOnlyWhenSetTo) {
  for (BOOL raise : {TRUE, FALSE}) {
    SCOPED_TRACE(raise ? "raising" : "not raising");
    const BOOL before = CKitDockManager::m_bRaiseBarsOnSlide;
    CKitDockManager::m_bRaiseBarsOnSlide = raise;
    kit::DockSiteHost host(CSize(800, 600));
    ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    ASSERT_TRUE(host.manager().EnableAutoHideBars(CBRS_ALIGN_ANY));
    CKitDockingControlBar pane;
    ASSERT_TRUE(pane.CreateEx(0, "Pane", host.get(), CRect(0, 0, 200, 300), TRUE, 601, WS_VISIBLE | CBRS_ALIGN_LEFT,
                              0, BAR_STYLE_ALL));
    // The class-wide flag goes back before the slide, so the slide has to follow the copy the pane
    // took when it was created.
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
    // GW_CHILD gives the highest child and GW_HWNDNEXT goes down from it, so the first of the two
    // windows met is the upper one; other children are passed over.
    auto topmost = [&] {
      for (HWND w = ::GetWindow(host->GetSafeHwnd(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (w == above.GetSafeHwnd()) return std::string("the window above");
        if (w == top->GetSafeHwnd()) return std::string("the dock bar");
      }
      return std::string("neither");
    };
    // Without this check the raising case could pass although the slide had moved nothing.
    ASSERT_EQ(topmost(), "the window above");
    pane.Slide(TRUE, TRUE);
    EXPECT_EQ(topmost(), raise ? "the dock bar" : "the window above");
    pane.SetAutoHideMode(FALSE, CBRS_ALIGN_ANY, nullptr, FALSE);
    above.DestroyWindow();
    pane.DestroyWindow();
    nv::test::RunUntilIdle();
  }
}

}  // namespace
