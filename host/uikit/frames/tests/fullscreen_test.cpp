// Full-screen mode of the SDI and MDI frames: the frame grows so that its
// view or client covers the monitor, bars hide and come back where they
// were, Escape leaves, and a mode whose toolbar cannot be made does not
// start.
#include <gtest/gtest.h>

#include <win/displaytest.h>
#include <win/testing.h>
#include <win/usertest.h>

#include <ostream>

#include "kitbarcontainer.h"
#include "kitframekit.h"
#include "kitfullscreen.h"
#include "kitworkspace.h"
#include "mditestkit.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

constexpr UINT kFullScreenCmd = 0x7400;

class FullScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    app_.SetRegistryKey("KitFullScreenTest");
    SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitFullScreenTest");
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work_, 0);
  }
  void TearDown() override {
    if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
    NvUserResetSystemParameters();
    nv::test::RunUntilIdle();
    // The side layouts the panes left while floating, kept for their way
    // back, go as a program's exit clean-up frees them.
    CKitReleasedContainerList::RemoveAll();
    NvClockSetManual(FALSE);
  }
  static CRect Monitor() {
    CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    return screen;
  }
  static CRect ClientOnScreen(CWnd* wnd) {
    CRect r;
    wnd->GetClientRect(r);
    wnd->ClientToScreen(r);
    return r;
  }
  // Refuses the full-screen toolbar's window (the frame's child with the
  // toolbar id).
  static LRESULT CALLBACK RefuseToolbar(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const auto* create = reinterpret_cast<CBT_CREATEWND*>(lParam);
      if ((create->lpcs->style & WS_CHILD) != 0 &&
          reinterpret_cast<UINT_PTR>(create->lpcs->hMenu) == AFX_IDW_TOOLBAR && create->lpcs->hwndParent == s_frame)
        return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static HWND s_frame;

  CWinApp app_{"App"};
  CKitWorkspace workspace_;
  RECT work_{};
  HHOOK hook_ = nullptr;
};
HWND FullScreenTest::s_frame = nullptr;

TEST_F(FullScreenTest, SdiFrameTogglesTwiceAndEverythingComesBack) {
  kit::SdiFrame frame({0, {0x7001}, {ID_SEPARATOR}, CSize(500, 380)});
  ASSERT_TRUE(frame.ok());
  frame->SetFullScreenCommand(kFullScreenCmd);
  // A toolbar inside a pane stays as it is.
  CKitToolBar inner;
  ASSERT_TRUE(inner.Create(&frame.pane(0), WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7402));
  // A toolbar docked on the frame's top side, beside the one the frame lays
  // out itself.
  CKitToolBar side;
  ASSERT_TRUE(side.Create(frame.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, 0x7403));
  side.InsertButtonCopy(CKitToolbarButton(0x7001, -1, "Go"));
  side.SetEnabledAlignment(CBRS_ALIGN_ANY);
  frame->DockControlBar(&side, AFX_IDW_DOCKBAR_TOP);
  side.AdjustLayout();
  frame.toolbar().AdjustLayout();
  frame->RecalcLayout();
  nv::test::RunUntilIdle();
  ASSERT_NE(side.GetParentDockBar(), nullptr);
  CRect before, toolbarBefore, paneBefore, sideBefore;
  frame->GetWindowRect(before);
  frame.toolbar().GetWindowRect(toolbarBefore);
  frame.pane(0).GetWindowRect(paneBefore);
  side.GetWindowRect(sideBefore);

  CRect pane1Before;
  frame.pane(1).GetWindowRect(pane1Before);

  frame->ShowFullScreen();
  nv::test::RunUntilIdle();
  ASSERT_TRUE(frame->IsFullScreen());
  EXPECT_FALSE(frame.toolbar().IsWindowVisible());
  EXPECT_FALSE(frame.pane(0).IsWindowVisible());
  EXPECT_TRUE(frame.menuBar().IsWindowVisible());
  // The panes and toolbars left the frame's sides for floating frames: one
  // shown again meanwhile floats over the full screen.
  EXPECT_FALSE(side.IsWindowVisible());
  EXPECT_NE(side.GetParentMiniFrame(TRUE), nullptr);
  EXPECT_NE(frame.pane(0).GetParentMiniFrame(TRUE), nullptr);
  frame->ShowControlBar(&frame.pane(1), TRUE, FALSE, TRUE);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame.pane(1).IsWindowVisible());
  EXPECT_NE(frame.pane(1).GetParentMiniFrame(TRUE), nullptr) << "shown again, it floats";
  EXPECT_EQ(inner.GetParent(), &frame.pane(0));
  EXPECT_TRUE(inner.GetStyle() & WS_VISIBLE);
  CRect full;
  frame->GetWindowRect(full);
  EXPECT_EQ(full, frame->GetFrameImpl()->m_fullScreenMgr.m_rectFullScreenWindow);
  EXPECT_GT(full.Width(), Monitor().Width()) << "the borders lie outside the monitor";
  EXPECT_TRUE(frame->IsWindowVisible()) << "drawing is on again";

  MSG escape{frame->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(frame->PreTranslateMessage(&escape)) << "Escape leaves the mode";
  nv::test::RunUntilIdle();
  EXPECT_FALSE(frame->IsFullScreen());
  CRect after, toolbarAfter, paneAfter;
  frame->GetWindowRect(after);
  frame.toolbar().GetWindowRect(toolbarAfter);
  frame.pane(0).GetWindowRect(paneAfter);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(frame.toolbar().IsWindowVisible());
  EXPECT_TRUE(frame.pane(0).IsWindowVisible());
  EXPECT_EQ(toolbarAfter, toolbarBefore);
  EXPECT_EQ(paneAfter, paneBefore);
  EXPECT_EQ(frame.pane(0).GetParentMiniFrame(TRUE), nullptr) << "docked again";
  CRect sideAfter;
  side.GetWindowRect(sideAfter);
  EXPECT_TRUE(side.IsWindowVisible());
  EXPECT_NE(side.GetParentDockBar(), nullptr) << "docked again";
  // Its place and height; its width is what any load of the layout gives a
  // docked toolbar.
  EXPECT_EQ(sideAfter.TopLeft(), sideBefore.TopLeft());
  EXPECT_EQ(sideAfter.Height(), sideBefore.Height());
  CRect pane1After;
  frame.pane(1).GetWindowRect(pane1After);
  EXPECT_EQ(pane1After, pane1Before) << "the pane shown during the mode is back on its side";
  EXPECT_EQ(frame.pane(1).GetParentMiniFrame(TRUE), nullptr);

  frame->ShowFullScreen();
  frame->ShowFullScreen();
  EXPECT_FALSE(frame->IsFullScreen()) << "the toggle";
  inner.DestroyWindow();
  side.DestroyWindow();
}

TEST_F(FullScreenTest, TheMonitorUnderTheFrameIsFilled) {
  const RECT monitors[] = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
  ASSERT_TRUE(NvUserSetMonitors(2, monitors, monitors));
  kit::SdiFrame frame({0, {}, {}, CSize(400, 300)});
  ASSERT_TRUE(frame.ok());
  frame->SetWindowPos(nullptr, 1200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  frame->SetFullScreenCommand(kFullScreenCmd);
  frame->ShowFullScreen();
  ASSERT_TRUE(frame->IsFullScreen());
  CRect full = frame->GetFrameImpl()->m_fullScreenMgr.m_rectFullScreenWindow;
  EXPECT_LT(full.left, 1024 + 1);
  EXPECT_GT(full.right, 2304 - 1);
  EXPECT_GE(full.Height(), 1024) << "the second monitor's height";
  frame->ShowFullScreen();
}

TEST_F(FullScreenTest, MdiFrameCoversTheMonitorButNotForAChildWithoutAView) {
  auto* frame = new mdikit::Frame;
  ASSERT_TRUE(frame->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 610, 410)));
  frame->SetFullScreenCommand(kFullScreenCmd);
  mdikit::Doc* doc = frame->Open("No view");
  nv::test::RunUntilIdle();
  frame->ShowFullScreen();
  EXPECT_FALSE(frame->IsFullScreen()) << "the active child has no view";
  doc->MDIDestroy();
  frame->ShowFullScreen();
  ASSERT_TRUE(frame->IsFullScreen());
  EXPECT_EQ(ClientOnScreen(frame), Monitor());
  frame->ShowFullScreen();
  CRect back;
  frame->GetWindowRect(back);
  EXPECT_EQ(back, CRect(10, 10, 610, 410));
  frame->DestroyWindow();
}

// Without its toolbar the mode would have no way back: it does not start,
// and the bars, the drawing and the place are as they were.
TEST_F(FullScreenTest, AFailedToolbarLeavesTheNormalLayout) {
  kit::SdiFrame frame({0, {0x7001}, {ID_SEPARATOR}, CSize(500, 380)});
  ASSERT_TRUE(frame.ok());
  frame->SetFullScreenCommand(kFullScreenCmd);
  nv::test::RunUntilIdle();
  CRect before;
  frame->GetWindowRect(before);
  s_frame = frame->GetSafeHwnd();
  hook_ = ::SetWindowsHookEx(WH_CBT, RefuseToolbar, nullptr, ::GetCurrentThreadId());
  frame->ShowFullScreen();
  ::UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  nv::test::RunUntilIdle();
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_TRUE(frame->IsWindowVisible()) << "drawing is on";
  EXPECT_TRUE(frame.toolbar().IsWindowVisible());
  EXPECT_TRUE(frame.pane(0).IsWindowVisible());
  EXPECT_TRUE(frame.pane(1).IsWindowVisible());
  CRect after;
  frame->GetWindowRect(after);
  EXPECT_EQ(after, before);
}

}  // namespace
