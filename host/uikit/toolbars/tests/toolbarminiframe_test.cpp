// A toolbar's floating frame: mouse activation on its caption, the pin and
// customize mode, snapping to the toolbar's wraps, the focus given back after
// a move, the menu a right click opens, and a toolbar torn off that follows
// the mouse.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <set>
#include <string>

#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kittoolbarkit.h"

namespace {

using Mini = CKitMiniFrameWnd;

class MiniFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    bar_.recordFloats = false;
    bar_.SetControlBarStyle(BAR_STYLE_FLOAT | BAR_STYLE_CLOSE);
    ASSERT_TRUE(bar_.Create(host_.get(), 130));
    host_->DockControlBar(&bar_, AFX_IDW_DOCKBAR_TOP);
  }
  void TearDown() override { NvClockSetManual(FALSE); }

  Mini* Float(CRect rect = CRect(300, 300, 500, 360)) {
    EXPECT_TRUE(bar_.FloatControlBar(rect, DOCK_BY_DOUBLE_CLICK, TRUE));
    nv::test::RunUntilIdle();
    return static_cast<Mini*>(bar_.GetParentMiniFrame(TRUE));
  }
  static CRect ButtonRect(Mini* mini, UINT hit) {
    CKitCaptionButton* button = mini->FindButtonByHit(hit);
    return button != nullptr ? button->GetRect() : CRect(0, 0, 0, 0);
  }

  kit::DockSiteHost host_{CSize(500, 400)};
  kit::SizedBar bar_{CSize(200, 40), CSize(40, 200), CSize(40, 20)};
};

// A click on a floating toolbar's caption or border brings its frame to the
// front and leaves the owner frame active; the toolbar's buttons and the
// caption of a pane's frame activate as usual.
TEST_F(MiniFrameTest, MouseActivationOnAToolbarsCaptionDoesNotActivate) {
  kit::WrapToolBar toolbar({CSize(200, 24)});
  ASSERT_TRUE(toolbar.Create(host_.get(), 142));
  host_->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(toolbar.FloatControlBar(CRect(100, 100, 300, 160), DOCK_BY_DOUBLE_CLICK, TRUE));
  auto* frame = static_cast<Mini*>(toolbar.GetParentMiniFrame(TRUE));
  ASSERT_NE(frame, nullptr);
  Mini* pane = Float(CRect(400, 300, 600, 360));
  ASSERT_NE(pane, nullptr);
  nv::test::RunUntilIdle();

  auto captionPoint = [](Mini* mini) {
    CRect w, caption;
    mini->GetWindowRect(w);
    mini->GetCaptionRect(caption);
    return CPoint(w.left + caption.left + 3, w.top + caption.CenterPoint().y);
  };
  auto clientPoint = [](Mini* mini) {
    CRect client;
    mini->GetClientRect(client);
    mini->ClientToScreen(client);
    return client.CenterPoint();
  };
  CRect toolbarWindow;
  frame->GetWindowRect(toolbarWindow);
  const struct {
    const char* what;
    Mini* mini;
    CPoint pt;
    bool noActivate;
  } cases[] = {
      {"toolbar caption", frame, captionPoint(frame), true},
      {"toolbar border", frame, CPoint(toolbarWindow.CenterPoint().x, toolbarWindow.bottom - 1), true},
      {"toolbar buttons", frame, clientPoint(frame), false},
      {"pane caption", pane, captionPoint(pane), false},
  };
  for (const auto& c : cases) {
    nv::test::MouseMove(c.pt.x, c.pt.y);
    nv::test::RunUntilIdle();
    const LRESULT answer =
        c.mini->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(c.mini->GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(answer == MA_NOACTIVATE, c.noActivate) << c.what;
  }

  // A real click on the toolbar's caption while the pane's frame lies
  // above it: the toolbar's frame comes to the front, the owner stays active.
  host_->SetActiveWindow();
  pane->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  nv::test::RunUntilIdle();
  ASSERT_EQ(CWnd::GetActiveWindow(), host_.get());
  const CPoint at = captionPoint(frame);
  nv::test::MouseMove(at.x, at.y);
  nv::test::RunUntilIdle();
  nv::test::Click(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(CWnd::GetActiveWindow(), host_.get());
  HWND above = nullptr;
  for (HWND h = ::GetTopWindow(nullptr); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    if (h == frame->GetSafeHwnd() || h == pane->GetSafeHwnd()) {
      above = h;
      break;
    }
  EXPECT_EQ(above, frame->GetSafeHwnd());
  toolbar.DestroyWindow();
}

// The roll-up timer brings the pin and takes it away again; a button may
// change its hit code; while toolbars are customized only the close button
// stays usable on a frame's caption.
// A right click on a toolbar, docked or on its floating frame's caption,
// opens the frame's menu of bars: a toolbar has no window position menu.
TEST_F(MiniFrameTest, ARightClickOnAToolbarOpensTheMenuOfBars) {
  kit::ScriptedMenus menus;
  kit::WrapToolBar toolbar({CSize(200, 24)});
  ASSERT_TRUE(toolbar.Create(host_.get(), 143));
  host_->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  auto rightClick = [](CWnd* wnd, CPoint at) {
    wnd->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd->GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  };
  CRect docked;
  toolbar.GetWindowRect(docked);
  rightClick(&toolbar, docked.CenterPoint());
  EXPECT_TRUE(menus.menus.empty()) << "docked: no position menu";
  ASSERT_EQ(host_->menuAsked.size(), 1u) << "docked: the menu of bars";

  ASSERT_TRUE(toolbar.FloatControlBar(CRect(100, 100, 300, 160), DOCK_BY_DOUBLE_CLICK, TRUE));
  auto* frame = static_cast<Mini*>(toolbar.GetParentMiniFrame(TRUE));
  ASSERT_NE(frame, nullptr);
  CRect w, caption;
  frame->GetWindowRect(w);
  frame->GetCaptionRect(caption);
  rightClick(frame, CPoint(w.left + caption.left + 5, w.top + caption.CenterPoint().y));
  EXPECT_TRUE(menus.menus.empty()) << "floating: no position menu";
  ASSERT_EQ(host_->menuAsked.size(), 2u) << "floating caption: the menu of bars";
  EXPECT_EQ(host_->menuAsked[1], &toolbar);
}

TEST_F(MiniFrameTest, PinFollowsTheRollUpTimerAndCustomizingLeavesOnlyClose) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  ASSERT_EQ(mini->FindButtonByHit(Mini::HIT_PIN), nullptr);
  mini->StartRollUpTimer();
  EXPECT_NE(mini->FindButtonByHit(Mini::HIT_PIN), nullptr);
  mini->StopRollUpTimer();
  EXPECT_EQ(mini->FindButtonByHit(Mini::HIT_PIN), nullptr);
  // Without the roll-up style the timer stays off.
  mini->SetRollUpTimer();
  EXPECT_EQ(mini->FindButtonByHit(Mini::HIT_PIN), nullptr);

  mini->SetCaptionButtons(Mini::BUTTON_CLOSE | Mini::BUTTON_MENU);
  mini->ChangeButtonHit(Mini::HIT_MENU, Mini::HIT_TOOLBAR_OPTIONS);
  EXPECT_EQ(mini->FindButtonByHit(Mini::HIT_MENU), nullptr);
  ASSERT_NE(mini->FindButtonByHit(Mini::HIT_TOOLBAR_OPTIONS), nullptr);

  CKitToolBar::SetCustomizeMode(TRUE);
  mini->SendMessage(WM_NCPAINT);
  EXPECT_TRUE(mini->FindButtonByHit(Mini::HIT_CLOSE)->m_bEnabled);
  EXPECT_FALSE(mini->FindButtonByHit(Mini::HIT_TOOLBAR_OPTIONS)->m_bEnabled);
  CKitToolBar::SetCustomizeMode(FALSE);
}

// A toolbar's frame, which takes the focus when it is moved or sized, gives
// it back once the move or size ends.
TEST_F(MiniFrameTest, AToolbarFrameGivesTheFocusBackAfterItsMove) {
  kit::WrapToolBar toolbar({CSize(200, 24)});
  ASSERT_TRUE(toolbar.Create(host_.get(), 141));
  host_->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(toolbar.FloatControlBar(CRect(100, 100, 300, 160), DOCK_BY_DOUBLE_CLICK, TRUE));
  auto* frame = static_cast<Mini*>(toolbar.GetParentMiniFrame(TRUE));
  ASSERT_NE(frame, nullptr);
  bar_.SetFocus();
  frame->SetFocus();
  nv::test::RunUntilIdle();
  EXPECT_EQ(CWnd::GetFocus(), frame);
  frame->SendMessage(WM_EXITSIZEMOVE);
  EXPECT_EQ(CWnd::GetFocus(), &bar_);
  toolbar.DestroyWindow();
}

TEST(MiniFrameSnapTest, AFloatingToolbarSnapsToItsWrappedSizes) {
  kit::DockSiteHost host(CSize(500, 400));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::WrapToolBar bar({CSize(300, 24), CSize(150, 48), CSize(100, 72)});
  ASSERT_TRUE(bar.Create(host.get(), 140));
  host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(bar.FloatControlBar(CRect(100, 100, 400, 160), DOCK_BY_DOUBLE_CLICK, TRUE));
  auto* mini = static_cast<Mini*>(bar.GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  CRect w;
  mini->GetWindowRect(w);
  CRect client;
  mini->GetClientRect(client);
  ASSERT_EQ(client.Size(), CSize(300, 24));

  // Narrower by 100: the 150-wide wrap, two rows high.
  CRect proposed(w.left, w.top, w.right - 100, w.bottom);
  mini->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(static_cast<RECT*>(&proposed)));
  EXPECT_EQ(proposed, CRect(w.left, w.top, w.right - 150, w.bottom + 24));
  mini->SetWindowPos(nullptr, proposed.left, proposed.top, proposed.Width(), proposed.Height(), SWP_NOZORDER);
  mini->GetClientRect(client);
  EXPECT_EQ(client.Size(), CSize(150, 48));
  CRect barRect;
  bar.GetWindowRect(barRect);
  EXPECT_EQ(barRect.Size(), CSize(150, 48));

  // A little wider keeps the same wrap: the frame stays as it is.
  mini->GetWindowRect(w);
  proposed = CRect(w.left, w.top, w.right + 5, w.bottom);
  mini->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(static_cast<RECT*>(&proposed)));
  EXPECT_EQ(proposed, w);
  bar.DestroyWindow();
}

TEST(MiniFrameFocusTest, AToolbarsFrameGivesTheFocusBackAfterAMove) {
  kit::DockSiteHost host(CSize(500, 400));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::SizedBar pane(CSize(200, 40));
  pane.recordFloats = false;
  ASSERT_TRUE(pane.Create(host.get(), 150));
  host->DockControlBar(&pane, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(pane.FloatControlBar(CRect(100, 100, 300, 140), DOCK_BY_DOUBLE_CLICK, TRUE));
  auto* paneFrame = static_cast<Mini*>(pane.GetParentMiniFrame(TRUE));
  ASSERT_NE(paneFrame, nullptr);
  // Only a toolbar's frame remembers where the focus was.
  host->SetFocus();
  paneFrame->SetFocus();
  EXPECT_EQ(paneFrame->m_hLastFocus, nullptr);
  paneFrame->SendMessage(WM_EXITSIZEMOVE);
  EXPECT_EQ(CWnd::GetFocus(), paneFrame);

  // The frame of a toolbar remembers who had the focus until a move or
  // size of the frame ends.
  kit::WrapToolBar bar({CSize(300, 24)});
  ASSERT_TRUE(bar.Create(host.get(), 151));
  host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(bar.FloatControlBar(CRect(100, 200, 400, 224), DOCK_BY_DOUBLE_CLICK, TRUE));
  auto* barFrame = static_cast<Mini*>(bar.GetParentMiniFrame(TRUE));
  ASSERT_NE(barFrame, nullptr);
  host->SetFocus();
  barFrame->SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), barFrame);
  EXPECT_EQ(barFrame->m_hLastFocus, host->GetSafeHwnd());
  barFrame->SendMessage(WM_EXITSIZEMOVE);
  EXPECT_EQ(CWnd::GetFocus(), host.get());
  EXPECT_EQ(barFrame->m_hLastFocus, nullptr);
  // A window that went meanwhile is not given the focus.
  CWnd gone;
  ASSERT_TRUE(gone.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), host.get(), 7));
  gone.SetFocus();
  barFrame->SetFocus();
  const HWND remembered = gone.GetSafeHwnd();
  EXPECT_EQ(barFrame->m_hLastFocus, remembered);
  gone.DestroyWindow();
  barFrame->SendMessage(WM_EXITSIZEMOVE);
  EXPECT_EQ(CWnd::GetFocus(), barFrame);
  EXPECT_EQ(barFrame->m_hLastFocus, nullptr);
  bar.DestroyWindow();
  pane.DestroyWindow();
}

// A toolbar torn off a popup menu floats in a frame that follows the mouse
// until the button comes up; Escape cancels and the toolbar goes.
class TearOffTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY)); }
  Mini* TornOff(kit::WrapToolBar* bar) {
    EXPECT_TRUE(bar->Create(host_.get(), 140));
    host_->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
    EXPECT_TRUE(bar->FloatControlBar(CRect(200, 200, 300, 240), DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    return static_cast<Mini*>(bar->GetParentMiniFrame(TRUE));
  }
  static CPoint s_target;
  static void CALLBACK MoveAndRelease(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    nv::test::MouseMove(s_target.x, s_target.y);
    nv::test::MouseUp(s_target.x, s_target.y);
  }

  kit::DockSiteHost host_{CSize(500, 400)};
};
CPoint TearOffTest::s_target;

TEST_F(TearOffTest, TheFrameFollowsTheMouseUntilTheButtonComesUp) {
  auto* bar = new kit::WrapToolBar({CSize(100, 24)});
  Mini* mini = TornOff(bar);
  ASSERT_NE(mini, nullptr);
  CRect before;
  mini->GetWindowRect(before);
  s_target = CPoint(before.CenterPoint().x + 60, before.top + 5 + 40);
  // The press that started the drag was the popup menu's.
  ::SetTimer(nullptr, 0, 20, &TearOffTest::MoveAndRelease);
  EXPECT_TRUE(mini->StartTearOff(nullptr));
  CRect after;
  mini->GetWindowRect(after);
  EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(60, 40));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  bar->DestroyWindow();
  delete bar;
}

TEST_F(TearOffTest, EscapeCancelsAndTheToolbarGoes) {
  auto* bar = new kit::WrapToolBar({CSize(100, 24)});
  Mini* mini = TornOff(bar);
  ASSERT_NE(mini, nullptr);
  const HWND barWnd = bar->GetSafeHwnd(), miniWnd = mini->GetSafeHwnd();
  CWnd menu;
  ASSERT_TRUE(menu.CreateEx(0, "STATIC", "menu", WS_POPUP, CRect(10, 10, 60, 60), nullptr, 0));
  ::PostMessage(barWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(mini->StartTearOff(&menu));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(barWnd));
  EXPECT_FALSE(::IsWindow(miniWnd));
  // The menu shows again.
  EXPECT_TRUE(menu.IsWindowVisible());
  menu.DestroyWindow();
  delete bar;  // a bar that does not delete itself stays its creator's
}

}  // namespace

namespace {

// A real toolbar floated in its frame: the frame follows the buttons. A
// button added makes it wider (the row stays one row), text labels under the
// images make it grow until every button shows in its client area; the
// button taken away again, it is as before, and as large as the frame the
// toolbar floated in (no strip beside the buttons).
TEST(MiniFrameFollowsTest, AFloatingToolbarsFrameFollowsItsButtons) {
  kit::DockSiteHost host(CSize(600, 400));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(host.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, 160));
  toolbar.SetEnabledAlignment(CBRS_ALIGN_ANY);
  for (UINT id : {100u, 101u, 102u}) toolbar.InsertButton(new CKitToolbarButton(id, 0, "Some text"));
  host->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  toolbar.AdjustLayout();
  ASSERT_TRUE(toolbar.FloatControlBar(CRect(100, 100, 300, 160), DOCK_BY_DOUBLE_CLICK, TRUE));
  nv::test::RunUntilIdle();
  auto* mini = static_cast<Mini*>(toolbar.GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  auto frameSize = [&] {
    CRect r;
    mini->GetWindowRect(r);
    return r.Size();
  };
  // Every button lies in the frame's client area.
  auto allShown = [&] {
    CRect client;
    mini->GetClientRect(client);
    mini->ClientToScreen(client);
    for (int i = 0; i < toolbar.GetCount(); ++i) {
      CRect b = toolbar.GetButton(i)->Rect();
      toolbar.ClientToScreen(b);
      CRect inside;
      if (b.IsRectEmpty() || !inside.IntersectRect(b, client) || inside != b) return false;
    }
    return true;
  };
  const CSize before = frameSize();
  ASSERT_TRUE(allShown());

  toolbar.InsertButton(new CKitToolbarButton(103, 0));
  toolbar.AdjustLayout();
  const CSize grown = frameSize();

  EXPECT_GT(grown.cx, before.cx) << "a button more, the frame as wide as before";
  EXPECT_EQ(grown.cy, before.cy) << "a button more, the row wrapped in two";
  EXPECT_TRUE(allShown()) << "a button outside the frame";

  toolbar.RemoveButton(3);
  toolbar.AdjustLayout();
  EXPECT_EQ(frameSize(), before) << "the button gone, the frame keeps its larger size";

  toolbar.SetButtonTextImageMode(0, TRUE);
  toolbar.EnableTextLabels(TRUE);
  EXPECT_GT(frameSize().cy, before.cy) << "text labels under the images, the frame as high as before";
  EXPECT_TRUE(allShown()) << "a label cut off";

  toolbar.DestroyWindow();
}

// The top or bottom edge of a real toolbar's floating frame dragged: the
// buttons wrap into as many rows as the new height holds, and a bar of two
// rows whose edge moves a little stays two rows.
TEST(MiniFrameFollowsTest, AFloatingToolbarsBottomEdgeWrapsItIntoRows) {
  kit::DockSiteHost host(CSize(600, 400));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar::SetSizes(CSize(23, 22), CSize(16, 15));
  CKitToolBar toolbar;
  ASSERT_TRUE(toolbar.Create(host.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, 161));
  toolbar.SetEnabledAlignment(CBRS_ALIGN_ANY);
  for (UINT id = 100; id < 106; ++id) toolbar.InsertButton(new CKitToolbarButton(id, 0));
  host->DockControlBar(&toolbar, AFX_IDW_DOCKBAR_TOP);
  toolbar.AdjustLayout();
  ASSERT_TRUE(toolbar.FloatControlBar(CRect(100, 100, 400, 160), DOCK_BY_DOUBLE_CLICK, TRUE));
  nv::test::RunUntilIdle();
  auto* mini = static_cast<Mini*>(toolbar.GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  // The rows the buttons stand in, each button inside the frame's client area.
  auto rows = [&] {
    CRect client;
    mini->GetClientRect(client);
    mini->ClientToScreen(client);
    std::set<int> tops;
    for (int i = 0; i < toolbar.GetCount(); ++i) {
      CRect b = toolbar.GetButton(i)->Rect();
      toolbar.ClientToScreen(b);
      CRect inside;
      if (b.IsRectEmpty() || !inside.IntersectRect(b, client) || inside != b) return -1;
      tops.insert(b.top);
    }
    return static_cast<int>(tops.size());
  };
  // Sizes the frame as the window manager does during a drag: the proposal
  // goes through WM_SIZING and the frame takes what comes back.
  auto drag = [&](UINT side, int dy) {
    CRect w;
    mini->GetWindowRect(w);
    CRect proposed = w;
    (side == WMSZ_BOTTOM ? proposed.bottom : proposed.top) += dy;
    mini->SendMessage(WM_SIZING, side, reinterpret_cast<LPARAM>(static_cast<RECT*>(&proposed)));
    mini->SetWindowPos(nullptr, proposed.left, proposed.top, proposed.Width(), proposed.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
    return proposed;
  };
  ASSERT_EQ(rows(), 1);
  const int rowStep = 22 + 5;

  drag(WMSZ_BOTTOM, 2 * rowStep);
  EXPECT_EQ(rows(), 3) << "two rows more room: two buttons a row";
  CRect w;
  mini->GetWindowRect(w);
  drag(WMSZ_BOTTOM, -3);
  EXPECT_EQ(rows(), 2) << "a little less than three rows: three buttons a row";
  CRect twoRows;
  mini->GetWindowRect(twoRows);
  EXPECT_EQ(twoRows.top, w.top) << "the top edge stays where it was";

  EXPECT_EQ(drag(WMSZ_BOTTOM, 3), twoRows) << "a little more room than two rows: the frame stays";
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(drag(WMSZ_TOP, -2), twoRows) << "the top edge a little up: still two rows";
  EXPECT_EQ(rows(), 2);

  drag(WMSZ_TOP, rowStep);
  EXPECT_EQ(rows(), 1) << "room for one row only";
  CRect oneRow;
  mini->GetWindowRect(oneRow);
  EXPECT_EQ(oneRow.bottom, twoRows.bottom) << "dragged at its top, the bottom edge stays";
  toolbar.DestroyWindow();
}

}  // namespace
