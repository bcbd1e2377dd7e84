// The floating mini frame: its caption buttons, their tooltips, the hit
// test over caption, borders and corners, rolling up when the cursor leaves
// (manual clock), closing by hiding, which the frame's hook may veto, staying
// on the work area, going with its bar, and its context menus.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <string>

#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitdockinglinks.h"
#include "kitminiframewnd.h"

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

// A floating frame moved by the system's own move loop is kept on the work
// area by its frame's dock manager, as a drag keeps it.
TEST_F(MiniFrameTest, AFrameMovedByTheSystemStaysOnTheWorkArea) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  // Put off the screen as the system's move loop leaves it, unasked.
  mini->CWnd::SetWindowPos(nullptr, -1000, 300, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  CRect r;
  mini->GetWindowRect(r);
  ASSERT_EQ(r.left, -1000);
  RECT moving = r;
  mini->SendMessage(WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&moving));
  mini->GetWindowRect(r);
  EXPECT_GT(r.right, 0) << "the frame came back onto the screen: " << r.left;
  EXPECT_EQ(r.top, 300);
}

TEST_F(MiniFrameTest, CaptionButtonsLineUpFromTheRightWithTheirTooltips) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  // A closable bar gets its close button on floating.
  ASSERT_NE(mini->FindButtonByHit(Mini::HIT_CLOSE), nullptr);

  mini->SetCaptionButtons(Mini::BUTTON_CLOSE | Mini::BUTTON_PIN | Mini::BUTTON_MENU | Mini::BUTTON_TOOLBAR_OPTIONS);
  CRect caption;
  mini->GetCaptionRect(caption);
  const int w = CKitCaptionButton::GetSize().cx;
  const UINT order[] = {Mini::HIT_CLOSE, Mini::HIT_PIN, Mini::HIT_MENU, Mini::HIT_TOOLBAR_OPTIONS};
  int right = caption.right;
  for (UINT hit : order) {
    const CRect r = ButtonRect(mini, hit);
    EXPECT_EQ(r.right, right) << hit;
    EXPECT_EQ(r.Width(), w) << hit;
    EXPECT_EQ(r.top, caption.top + (caption.Height() - CKitCaptionButton::GetSize().cy) / 2) << hit;
    right = r.left - 4;
  }
  EXPECT_TRUE(mini->FindButtonByHit(Mini::HIT_TOOLBAR_OPTIONS)->IsKindOf(RUNTIME_CLASS(CKitCaptionMenuButton)));

  // Tool n is the n-th button from the head: the one added last comes first.
  struct Tip {
    UINT tool;
    BOOL found;
    const char* text;
  } tips[] = {{1, TRUE, "Toolbar Options"}, {2, TRUE, "Auto Hide"}, {3, TRUE, "Auto Hide"},
              {4, TRUE, "Close"},           {0, FALSE, ""},                {5, FALSE, ""}};
  for (const Tip& t : tips) {
    CString text;
    EXPECT_EQ(mini->GetButtonTooltip(t.tool, text), t.found) << t.tool;
    EXPECT_STREQ(text, t.text) << t.tool;
  }

  // A bar that cannot be closed gets no close button, whatever is asked.
  bar_.SetControlBarStyle(BAR_STYLE_FLOAT);
  mini->SetCaptionButtons(Mini::BUTTON_CLOSE | Mini::BUTTON_MENU);
  EXPECT_EQ(mini->FindButtonByHit(Mini::HIT_CLOSE), nullptr);
  EXPECT_EQ(ButtonRect(mini, Mini::HIT_MENU).right, caption.right);

  // Buttons that do not fit stop at the caption's left edge.
  mini->SetWindowPos(nullptr, 0, 0, 40, 80, SWP_NOMOVE | SWP_NOZORDER);
  mini->SetCaptionButtons(Mini::BUTTON_PIN | Mini::BUTTON_MENU | Mini::BUTTON_TOOLBAR_OPTIONS);
  mini->GetCaptionRect(caption);
  EXPECT_EQ(ButtonRect(mini, Mini::HIT_TOOLBAR_OPTIONS).left, caption.left);
}

// A frame takes the title and both icons of the bar it takes in.
TEST_F(MiniFrameTest, TheFrameShowsItsBarsTitleAndIcons) {
  HICON small = ::LoadIcon(nullptr, IDI_APPLICATION);
  HICON big = ::LoadIcon(nullptr, IDI_WARNING);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  bar_.SetIcon(small, FALSE);
  bar_.SetIcon(big, TRUE);
  bar_.SetWindowText("Tools");
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(mini->SendMessage(WM_GETICON, ICON_SMALL)), small);
  EXPECT_EQ(reinterpret_cast<HICON>(mini->SendMessage(WM_GETICON, ICON_BIG)), big);
  CString title;
  mini->GetWindowText(title);
  EXPECT_EQ(title, "Tools");
}

// The tooltip window asks the frame for each tool's text; tool n lies over
// the n-th button from the head, in client coordinates.
TEST_F(MiniFrameTest, TheTooltipWindowFollowsTheButtons) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  mini->SetCaptionButtons(Mini::BUTTON_CLOSE | Mini::BUTTON_PIN | Mini::BUTTON_MENU);
  ASSERT_TRUE(mini->m_ToolTip.Exists());
  EXPECT_EQ(mini->GetTooltipToolCount(), 3);
  CRect window, client;
  mini->GetWindowRect(window);
  mini->GetClientRect(client);
  mini->ClientToScreen(client);
  const CPoint offset = window.TopLeft() - client.TopLeft();
  EXPECT_EQ(mini->GetTooltipToolRect(1), ButtonRect(mini, Mini::HIT_MENU) + offset);
  EXPECT_EQ(mini->GetTooltipToolRect(3), ButtonRect(mini, Mini::HIT_CLOSE) + offset);
  auto ask = [&](UINT tool) {
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = mini->m_ToolTip.m_wnd.GetSafeHwnd();
    info.hdr.idFrom = tool;
    info.hdr.code = TTN_NEEDTEXT;
    const LRESULT answered = mini->SendMessage(WM_NOTIFY, tool, reinterpret_cast<LPARAM>(&info));
    return answered && info.lpszText != nullptr ? std::string(info.lpszText) : std::string("<none>");
  };
  EXPECT_EQ(ask(1), "Auto Hide") << "the menu button";
  EXPECT_EQ(ask(2), "Auto Hide");
  EXPECT_EQ(ask(4), "<none>");
  // Fewer buttons, fewer tools.
  mini->SetCaptionButtons(Mini::BUTTON_CLOSE);
  EXPECT_EQ(mini->GetTooltipToolCount(), 1);
  EXPECT_EQ(ask(1), "Close");
}

// The floating bars of the process, and the frame whose bar has a point
// near its edge: within the sensitivity of the edge, or anywhere with none.
TEST_F(MiniFrameTest, FloatingBarsAndTheFrameNearAPoint) {
  CObList bars;
  Mini::GetFloatingBars(bars);
  EXPECT_EQ(bars.Find(&bar_), nullptr) << "docked";
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  bars.RemoveAll();
  Mini::GetFloatingBars(bars);
  EXPECT_NE(bars.Find(&bar_), nullptr);
  bars.RemoveAll();
  Mini::GetFloatingBars(bars, RUNTIME_CLASS(CKitDockingControlBar));
  EXPECT_EQ(bars.Find(&bar_), nullptr) << "of another class";
  CRect r;
  bar_.GetWindowRect(r);
  const struct {
    CPoint pt;
    int sensitivity;
    bool found;
  } cases[] = {
      {CPoint(r.left + 2, r.CenterPoint().y), 5, true},   // near the left edge
      {CPoint(r.right - 3, r.top + 20), 5, true},         // near the right edge
      {r.CenterPoint(), 5, false},                        // deep inside
      {r.CenterPoint(), 0, true},                         // anywhere with none
      {CPoint(r.right + 2, r.CenterPoint().y), 5, false}, // outside the bar
  };
  for (const auto& c : cases)
    EXPECT_EQ(Mini::FrameFromPoint(c.pt, c.sensitivity), c.found ? mini : nullptr)
        << c.pt.x << "," << c.pt.y << " sensitivity " << c.sensitivity;
  EXPECT_EQ(Mini::FrameFromPoint(r.CenterPoint(), 0, mini), nullptr) << "the frame to ignore";
  EXPECT_EQ(Mini::FrameFromPoint(r.CenterPoint(), 0, nullptr, TRUE), nullptr) << "no bar that floats several";
  mini->ShowWindow(SW_HIDE);
  bar_.ShowWindow(SW_HIDE);
  EXPECT_EQ(Mini::FrameFromPoint(r.CenterPoint(), 0), nullptr) << "a hidden bar";
}

TEST_F(MiniFrameTest, HitTestOverCaptionBordersAndCorners) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  CRect w, border, caption;
  mini->GetWindowRect(w);
  mini->CalcBorderSize(border);
  mini->GetCaptionRect(caption);
  caption.OffsetRect(w.TopLeft());
  const CRect close = ButtonRect(mini, Mini::HIT_CLOSE) + w.TopLeft();
  const int cx = ::GetSystemMetrics(SM_CXCURSOR) / 2, cy = ::GetSystemMetrics(SM_CYCURSOR) / 2;
  const CPoint mid = w.CenterPoint();
  struct Case {
    const char* what;
    CPoint pt;
    BOOL detectCaption;
    UINT hit;
  } cases[] = {
      {"outside", CPoint(w.left - 1, mid.y), FALSE, HTNOWHERE},
      {"client", CPoint(mid.x, w.bottom - border.bottom - 2), FALSE, HTCLIENT},
      {"caption", CPoint(caption.left + 3, caption.CenterPoint().y), FALSE, HTCLIENT},
      {"caption, asked", CPoint(caption.left + 3, caption.CenterPoint().y), TRUE, HTCAPTION},
      {"close button", close.CenterPoint(), FALSE, Mini::HIT_CLOSE},
      {"top-left", CPoint(w.left, w.top), FALSE, HTTOPLEFT},
      {"top", CPoint(mid.x, w.top), FALSE, HTTOP},
      {"top-right", CPoint(w.right - 1, w.top), FALSE, HTTOPRIGHT},
      {"right", CPoint(w.right - 1, mid.y), FALSE, HTRIGHT},
      {"bottom-right", CPoint(w.right - 1, w.bottom - 1), FALSE, HTBOTTOMRIGHT},
      {"bottom", CPoint(mid.x, w.bottom - 1), FALSE, HTBOTTOM},
      {"bottom-left", CPoint(w.left, w.bottom - 1), FALSE, HTBOTTOMLEFT},
      {"left", CPoint(w.left, mid.y), FALSE, HTLEFT},
  };
  ASSERT_GT(w.Height(), 2 * cy);
  ASSERT_GT(w.Width(), 2 * cx);
  for (const Case& c : cases) EXPECT_EQ(mini->HitTest(c.pt, c.detectCaption), c.hit) << c.what;
}

TEST_F(MiniFrameTest, RollsUpWhenTheCursorLeavesAndDownWhenItReturns) {
  bar_.SetControlBarStyle(BAR_STYLE_FLOAT | BAR_STYLE_CLOSE | BAR_STYLE_ROLLUP);
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  // The roll-up style brings the pin.
  EXPECT_NE(mini->FindButtonByHit(Mini::HIT_PIN), nullptr);
  CRect w, client;
  mini->GetWindowRect(w);
  mini->GetClientRect(client);
  const int full = w.Height();

  nv::test::MouseMove(w.right + 50, w.bottom + 50);
  nv::test::RunFor(200);
  EXPECT_FALSE(mini->IsRolledUp());  // the check runs every 250 ms
  nv::test::RunFor(100);
  ASSERT_TRUE(mini->IsRolledUp());
  mini->GetWindowRect(w);
  EXPECT_EQ(w.Height(), full - client.Height());

  nv::test::MouseMove(w.left + 5, w.top + 5);
  nv::test::RunFor(300);
  EXPECT_FALSE(mini->IsRolledUp());
  mini->GetWindowRect(w);
  EXPECT_EQ(w.Height(), full);

  // A pinned frame stays down.
  mini->m_bPinned = TRUE;
  nv::test::MouseMove(w.right + 50, w.bottom + 50);
  nv::test::RunFor(600);
  EXPECT_FALSE(mini->IsRolledUp());
}

TEST_F(MiniFrameTest, ClosingHidesUnlessTheFrameVetoes) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  host_->refuseClose = true;
  mini->SendMessage(WM_CLOSE);
  EXPECT_TRUE(mini->IsWindowVisible());
  ASSERT_EQ(host_->closeMiniFrameAsked.size(), 1u);
  EXPECT_EQ(host_->closeMiniFrameAsked[0], mini);

  host_->refuseClose = false;
  // The close button: pressed and released over it.
  CRect w;
  mini->GetWindowRect(w);
  const CPoint close = (ButtonRect(mini, Mini::HIT_CLOSE) + w.TopLeft()).CenterPoint();
  nv::test::MouseMove(close.x, close.y);
  nv::test::RunUntilIdle();
  nv::test::Click(close.x, close.y);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(mini->IsWindowVisible());
  EXPECT_FALSE(bar_.IsWindowVisible());
  EXPECT_EQ(host_->closeMiniFrameAsked.size(), 2u);
  // Hidden, not destroyed: the bar still floats in it.
  EXPECT_EQ(bar_.GetParentMiniFrame(TRUE), mini);
}

TEST_F(MiniFrameTest, FollowsTheFramesActivation) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->GetStyle() & MFS_SYNCACTIVE);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(600, 600, 700, 700), nullptr, 0));
  host_->SetActiveWindow();
  nv::test::RunUntilIdle();
  EXPECT_TRUE(mini->IsActive());
  other.SetActiveWindow();
  nv::test::RunUntilIdle();
  EXPECT_FALSE(mini->IsActive());
  host_->SetActiveWindow();
  nv::test::RunUntilIdle();
  EXPECT_TRUE(mini->IsActive());
  other.DestroyWindow();

  // The owner hides and shows its floating frames.
  mini->SendMessage(WM_FLOATSTATUS, FS_HIDE);
  EXPECT_FALSE(mini->IsWindowVisible());
  mini->SendMessage(WM_FLOATSTATUS, FS_SHOW);
  EXPECT_TRUE(mini->IsWindowVisible());
  EXPECT_TRUE(mini->SendMessage(WM_FLOATSTATUS, FS_SYNCACTIVE));
}

// A frame made while its owner frame, or another of that frame's floating
// frames, is active starts with a lit caption; one made while a window of
// another program is active starts dark.
TEST_F(MiniFrameTest, AFrameMadeWhileItsOwnerIsActiveStartsLit) {
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, CRect(600, 600, 700, 700), nullptr, 0));
  Mini* palette = Float();
  ASSERT_NE(palette, nullptr);
  const struct {
    const char* what;
    CWnd* active;
    BOOL lit;
  } cases[] = {
      {"another program's window", &other, FALSE},
      {"the owner frame", host_.get(), TRUE},
      {"another floating frame of the owner", palette, TRUE},
  };
  for (const auto& c : cases) {
    c.active->SetActiveWindow();
    nv::test::RunUntilIdle();
    ASSERT_EQ(CWnd::GetActiveWindow(), c.active) << c.what;
    auto* made = new Mini;  // deletes itself with its window
    ASSERT_TRUE(made->Create("", WS_POPUP, CRect(100, 500, 200, 560), host_.get())) << c.what;
    EXPECT_EQ(made->IsActive(), c.lit) << c.what;
    made->DestroyWindow();
  }
  other.DestroyWindow();
}

// A child window that counts the idle updates it hears.
class IdleCounter : public CWnd {
 public:
  int updates = 0;
  WPARAM lastWParam = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_IDLEUPDATECMDUI) {
      ++updates;
      lastWParam = wParam;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// At idle time (the owner frame passes its idle update on to its floating
// frames) the caption is lit while the focus is in the frame, and the
// windows inside it update their commands.
TEST_F(MiniFrameTest, TheCaptionFollowsTheFocusAtIdleTime) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  IdleCounter inner;
  ASSERT_TRUE(inner.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &bar_, 9));
  const struct {
    const char* what;
    CWnd* focus;
    BOOL lit;
  } cases[] = {
      {"a window inside the frame", &inner, TRUE},
      {"the owner frame", host_.get(), FALSE},
      {"the frame itself", mini, TRUE},
  };
  for (const auto& c : cases) {
    c.focus->SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), c.focus) << c.what;
    const int before = inner.updates;
    host_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(mini->IsActive(), c.lit) << c.what;
    EXPECT_EQ(inner.updates, before + 1) << c.what;
    EXPECT_EQ(inner.lastWParam, static_cast<WPARAM>(TRUE)) << c.what;
  }
  inner.DestroyWindow();
}

// However a floating frame is moved, a caption-high strip of it stays on
// the work area, and being moved never takes the activation from the owner;
// a frame grown while it stood off the work area comes back onto it.
TEST_F(MiniFrameTest, AFrameMovedOrSizedOffTheWorkAreaKeepsAStripOnIt) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  CRect work;
  ASSERT_TRUE(::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  const int strip = mini->GetCaptionHeight();
  host_->SetActiveWindow();
  const struct {
    const char* what;
    CPoint to;
  } cases[] = {
      {"far to the left", CPoint(work.left - 3000, 200)},
      {"far to the right", CPoint(work.right + 50, 200)},
      {"below", CPoint(200, work.bottom + 50)},
      {"far above", CPoint(200, work.top - 3000)},
  };
  for (const auto& c : cases) {
    mini->CWnd::SetWindowPos(&CWnd::wndTop, c.to.x, c.to.y, 0, 0, SWP_NOSIZE);
    CRect r, on;
    mini->GetWindowRect(r);
    on.IntersectRect(r, work);
    EXPECT_GE(on.Width(), strip) << c.what << ": " << r.left << "," << r.top;
    EXPECT_GE(on.Height(), strip) << c.what << ": " << r.left << "," << r.top;
    EXPECT_EQ(::GetActiveWindow(), host_->GetSafeHwnd()) << c.what << ": the move activated the frame";
  }

  mini->CWnd::SetWindowPos(nullptr, work.right + 10, 200, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  CRect before;
  mini->GetWindowRect(before);
  mini->CWnd::SetWindowPos(nullptr, 0, 0, before.Width() + 20, before.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CRect after;
  mini->GetWindowRect(after);
  EXPECT_LT(after.left, work.right) << "sized off the work area, the frame came back";
  EXPECT_EQ(after.Width(), before.Width() + 20);
}

// A floating bar destroyed while it floats leaves no empty frame behind and
// is no longer found among the floating bars.
TEST_F(MiniFrameTest, AFloatingBarDestroyedTakesItsEmptyFrameAlong) {
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  const HWND frame = mini->GetSafeHwnd();
  ASSERT_EQ(Mini::FindFloatingBarByID(130), &bar_);
  bar_.DestroyWindow();
  nv::test::RunUntilIdle();
  EXPECT_EQ(Mini::FindFloatingBarByID(130), nullptr);
  EXPECT_FALSE(::IsWindow(frame)) << "the frame went with its bar";
}

// A right click on a floating frame: the bar's position menu where it has
// one; for a bar without one, on the caption the frame's menu of bars, and
// nothing elsewhere; nothing while a popup menu of the framework is open.
TEST_F(MiniFrameTest, ARightClickOnTheFrameOpensItsBarsMenus) {
  kit::ScriptedMenus menus;
  Mini* mini = Float();
  ASSERT_NE(mini, nullptr);
  CRect w, caption;
  mini->GetWindowRect(w);
  mini->GetCaptionRect(caption);
  const CPoint onCaption(w.left + caption.left + 10, w.top + caption.CenterPoint().y);
  auto rightClick = [&](CPoint at) {
    mini->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(mini->GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  };
  rightClick(onCaption);
  ASSERT_EQ(menus.menus.size(), 1u) << "the bar's position menu";
  ASSERT_EQ(menus.menus[0].size(), 4u);
  EXPECT_EQ(menus.menus[0][0].id, static_cast<UINT>(-102));
  EXPECT_TRUE(host_->menuAsked.empty());

  class NoPositionMenu : public kit::SizedBar {
   public:
    NoPositionMenu() : kit::SizedBar(CSize(120, 30)) {}
    BOOL OnShowPositionMenu(CPoint) override { return FALSE; }
  } tools;
  tools.recordFloats = false;
  tools.SetControlBarStyle(BAR_STYLE_FLOAT | BAR_STYLE_CLOSE);
  ASSERT_TRUE(tools.Create(host_.get(), 131));
  host_->DockControlBar(&tools, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(tools.FloatControlBar(CRect(100, 100, 220, 160), DOCK_BY_NONE, TRUE));
  auto* toolFrame = static_cast<Mini*>(tools.GetParentMiniFrame(TRUE));
  ASSERT_NE(toolFrame, nullptr);
  toolFrame->GetWindowRect(w);
  toolFrame->GetCaptionRect(caption);
  auto rightClickTools = [&](CPoint at) {
    toolFrame->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(toolFrame->GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  };
  rightClickTools(CPoint(w.left + caption.left + 5, w.top + caption.CenterPoint().y));
  ASSERT_EQ(host_->menuAsked.size(), 1u) << "on the caption: the frame's menu of bars";
  EXPECT_EQ(host_->menuAsked[0], &tools);
  rightClickTools(CPoint(w.CenterPoint().x, w.bottom - 3));
  EXPECT_EQ(host_->menuAsked.size(), 1u) << "not below the caption";

  KitDockingLinks& links = KitGetDockingLinks();
  const auto savedOpen = links.isMenuOpen;
  links.isMenuOpen = [] { return TRUE; };
  rightClick(onCaption);
  links.isMenuOpen = savedOpen;
  EXPECT_EQ(menus.menus.size(), 1u) << "a popup menu is open: the click is its";
  tools.DestroyWindow();
}

}  // namespace
