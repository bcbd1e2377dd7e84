// What every bar does with the messages of its window: the controls inside
// reach the bar's owner with what the bar leaves, the owner and its frames
// see keys first, idle-time command updates while the bar shows, help hit
// tests, the background painted by the look, and a docked bar following
// the right-to-left layout.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include <vector>

#include "kitdockbars.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kitvisualmanager.h"

namespace {

constexpr UINT kHandled = 40001, kLeft = 40002;

// The frame a bar reports to (a child's owner is its parent): records what
// reaches it and answers 7.
class Owner : public CFrameWnd {
 public:
  BOOL Make() { return Create(nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)); }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    pretranslated.push_back(pMsg->message);
    return pMsg->message == swallow;
  }
  std::vector<UINT> messages;
  std::vector<WPARAM> wParams;
  std::vector<UINT> pretranslated;
  UINT swallow = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message == WM_NOTIFY || message == WM_DRAWITEM) {
      messages.push_back(message);
      wParams.push_back(wParam);
      return 7;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override {}
};

// A bar that handles one command itself, counts its command updates and
// paints, and has one tool at the left of its client area.
class Bar : public kit::SizedBar {
 public:
  Bar() : kit::SizedBar(CSize(200, 30)) {}
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override {
    targets.push_back(pTarget);
    disables.push_back(bDisableIfNoHndler);
  }
  void DoPaint(CDC* pDC) override {
    ++paints;
    kit::SizedBar::DoPaint(pDC);
  }
  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* /*pTI*/) const override { return point.x < 20 ? 5 : -1; }
  std::vector<CFrameWnd*> targets;
  std::vector<BOOL> disables;
  int paints = 0;
  int handled = 0;

 protected:
  afx_msg void OnHandled() { ++handled; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Bar, kit::SizedBar)
  ON_COMMAND(kHandled, OnHandled)
END_MESSAGE_MAP()

// A look that records the bars whose background it fills.
class FillLook : public CKitVisualManager, public CKitDockingLook {
 public:
  FillLook() : CKitVisualManager(TRUE) {}
  void OnFillBarBackground(CDC* /*pDC*/, CKitBaseControlBar* pBar, CRect rectClient, CRect /*rectClip*/,
                           BOOL bNCArea) override {
    if (!bNCArea) filled.push_back({pBar, rectClient});
  }
  struct Fill {
    CKitBaseControlBar* bar;
    CRect client;
  };
  std::vector<Fill> filled;
};

class BarMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.Make());
    ASSERT_TRUE(bar_.Create(host_.get(), 0x123));
    ASSERT_TRUE(owned_.Create(&owner_, 0x124));
  }
  void TearDown() override {
    bar_.DestroyWindow();
    owned_.DestroyWindow();
    owner_.DestroyWindow();
  }
  kit::DockSiteHost host_{CSize(400, 300)};
  Owner owner_;
  Bar bar_;
  // A bar whose owner records.
  Bar owned_;
};

// A control's command, notification or owner-drawn item that the bar has
// no handler for goes on to the bar's owner, whose answer is the bar's; a
// command the bar handles stays with it.
TEST_F(BarMessagesTest, WhatTheBarLeavesGoesToItsOwner) {
  EXPECT_EQ(owned_.SendMessage(WM_COMMAND, MAKEWPARAM(kLeft, BN_CLICKED), 0), 7);
  EXPECT_EQ(owned_.SendMessage(WM_COMMAND, MAKEWPARAM(kHandled, BN_CLICKED), 0), 1);
  EXPECT_EQ(owned_.handled, 1);
  NMHDR header{};
  header.hwndFrom = owned_.GetSafeHwnd();
  header.idFrom = 77;
  header.code = NM_CLICK;
  EXPECT_EQ(owned_.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header)), 7);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  EXPECT_EQ(owned_.SendMessage(WM_DRAWITEM, 78, reinterpret_cast<LPARAM>(&item)), 7);
  EXPECT_EQ(owner_.messages, (std::vector<UINT>{WM_COMMAND, WM_NOTIFY, WM_DRAWITEM}));
  EXPECT_EQ(owner_.wParams[0], MAKEWPARAM(kLeft, BN_CLICKED));
}

// The owner and then the frames above it see a message before the bar's
// controls do; none of them while the top-level frame runs Shift+F1 help.
TEST_F(BarMessagesTest, TheOwnerSeesMessagesFirst) {
  owner_.swallow = WM_KEYDOWN;
  MSG key{owned_.GetSafeHwnd(), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_TRUE(owned_.PreTranslateMessage(&key));
  MSG up{owned_.GetSafeHwnd(), WM_KEYUP, 'A', 0, 0, {0, 0}};
  owned_.PreTranslateMessage(&up);
  EXPECT_EQ(owner_.pretranslated, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));

  owner_.m_bHelpMode = TRUE;
  EXPECT_FALSE(owned_.PreTranslateMessage(&key));
  owner_.m_bHelpMode = FALSE;
  EXPECT_EQ(owner_.pretranslated.size(), 2u);
}

// At idle time a shown bar updates its commands from the frame that owns
// it; a hidden bar, or one on a hidden dock bar, does not.
TEST_F(BarMessagesTest, CommandUpdatesWhileTheBarShows) {
  bar_.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  bar_.SendMessage(WM_IDLEUPDATECMDUI, FALSE);
  ASSERT_EQ(bar_.targets.size(), 2u);
  EXPECT_EQ(bar_.targets[0], host_.get());
  EXPECT_EQ(bar_.disables, (std::vector<BOOL>{TRUE, FALSE}));

  owned_.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  ASSERT_EQ(owned_.targets.size(), 1u);
  EXPECT_EQ(owned_.targets[0], &owner_);

  bar_.ShowWindow(SW_HIDE);
  bar_.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(bar_.targets.size(), 2u);
  bar_.ShowWindow(SW_SHOW);

  host_.manager().EnableDocking(CBRS_ALIGN_ANY);
  bar_.m_dwAllowedAlignment = CBRS_ALIGN_ANY;
  host_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_TOP);
  ASSERT_NE(bar_.GetParentDockBar(), nullptr);
  bar_.GetParentDockBar()->ShowWindow(SW_HIDE);
  bar_.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(bar_.targets.size(), 2u);
  bar_.GetParentDockBar()->ShowWindow(SW_SHOW);
  bar_.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(bar_.targets.size(), 3u);
  host_.manager().RemoveControlBarFromDockManager(&bar_, FALSE, FALSE, FALSE);
}

// Help asked over a bar: its tool there, else the bar itself by its id,
// else nothing.
TEST_F(BarMessagesTest, HelpHitTestsNameTheToolOrTheBar) {
  EXPECT_EQ(bar_.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(10, 5)), 0x10005);
  EXPECT_EQ(bar_.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(50, 5)), 0x50123);
  bar_.SetDlgCtrlID(0);
  EXPECT_EQ(bar_.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(50, 5)), 0);
}

// A shown bar paints its client area through the look; the background is
// never erased on its own.
TEST_F(BarMessagesTest, TheLookPaintsTheBackground) {
  bar_.UpdateWindow();
  bar_.paints = 0;
  FillLook look;
  CKitVisualManager* const before = CKitVisualManager::m_pVisManager;
  CKitVisualManager::m_pVisManager = &look;
  bar_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  CKitVisualManager::m_pVisManager = before;
  EXPECT_EQ(bar_.paints, 1);
  ASSERT_EQ(look.filled.size(), 1u);
  EXPECT_EQ(look.filled[0].bar, &bar_);
  CRect client;
  bar_.GetClientRect(client);
  EXPECT_EQ(look.filled[0].client, client);
  CClientDC dc(&bar_);
  EXPECT_EQ(bar_.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc())), TRUE);
}

// A horizontal bar in a dock bar follows a change of right-to-left layout
// to its layout rectangle; a change of another extended style, or a bar
// that floats, stays where it is.
TEST(BarStyleTest, ADockedHorizontalBarFollowsTheRightToLeftLayout) {
  kit::DockSiteHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::SizedBar bar(CSize(120, 24));
  ASSERT_TRUE(bar.Create(host.get(), 330));
  host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  const CRect placed = bar.Placed();
  const CRect layout(placed.left + 60, placed.top, placed.left + 180, placed.bottom);
  bar.SetLayoutRect(layout, FALSE);
  bar.ModifyStyleEx(0, WS_EX_TOOLWINDOW);
  EXPECT_EQ(bar.Placed(), placed) << "another style: the bar stays";
  bar.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  EXPECT_EQ(bar.Placed(), layout) << "mirrored: the bar goes to its layout rectangle";
}

}  // namespace
