// The framework frame on the headless display: keys and clicks routed while
// a popup menu is open, Alt and F10 to the menu bar, accelerators, the
// layout on resize, closing with a preview; user-defined and torn-off
// toolbars with their saved form.
#include <gtest/gtest.h>

#include <win/testing.h>
#include <win/testsandbox.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kitcustomizebutton.h"
#include "kitdropdowntoolbar.h"
#include "kitframekit.h"
#include "kitminiframewnd.h"
#include "kitframewnd.h"
#include "kitkeyboardmanager.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitregistrykit.h"
#include "kitregistry.h"
#include "kitstartup.h"
#include "kitvisualmanager.h"
#include "kitworkspace.h"

// A toolbar class for torn-off states, and one that is no toolbar (at file
// scope: serializable classes register by name).
class OtherBar : public CKitToolBar {
  DECLARE_SERIAL(OtherBar)
};
IMPLEMENT_SERIAL(OtherBar, CKitToolBar, 1)
class NotABar : public CObject {
  DECLARE_SERIAL(NotABar)
 public:
  NotABar() { ++made; }
  static int made;
};
IMPLEMENT_SERIAL(NotABar, CObject, 1)
int NotABar::made = 0;

namespace {

constexpr UINT kGo = 32800, kAccel = 32801, kHandled = 32802;
constexpr UINT kProbe = WM_APP + 7;

// Records what reaches it and counts full layouts.
class Frame : public CKitFrameWnd {
 public:
  void RecalcLayout(BOOL bNotify = TRUE) override {
    ++layouts;
    if (reenter) {
      reenter = FALSE;
      RecalcLayout(bNotify);
    }
    CKitFrameWnd::RecalcLayout(bNotify);
  }
  BOOL CanEnterHelpMode() override { return !refuseHelp && CKitFrameWnd::CanEnterHelpMode(); }
  BOOL OnTearOffMenu(CKitPopupMenu* /*pMenuPopup*/, CKitControlBar* /*pBar*/) override {
    ++tearOffsAsked;
    return !refuseTearOff;
  }
  std::vector<UINT> commands;
  std::vector<BOOL> helpModes;  // the toolbars' help mode at each kProbe
  int layouts = 0;
  BOOL reenter = FALSE;
  int closedPreview = 0;
  BOOL refuseTearOff = FALSE;
  int tearOffsAsked = 0;
  BOOL refuseHelp = FALSE;  // the frame's own say on help mode

 protected:
  afx_msg void OnRange(UINT id) { commands.push_back(id); }
  afx_msg LRESULT OnProbe(WPARAM, LPARAM) {
    helpModes.push_back(CKitToolBar::IsHelpMode());
    return 0;
  }
  afx_msg void OnPreviewClose() { ++closedPreview; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Frame, CKitFrameWnd)
  ON_COMMAND_RANGE(kGo, kHandled, OnRange)
  ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
  ON_MESSAGE(kProbe, OnProbe)
END_MESSAGE_MAP()

using kit::PopupLog;
using Popup = kit::LoggingPopup;

// A toolbar button with an edit control of its own.
class EditButton : public CKitToolbarButton {
 public:
  explicit EditButton(CWnd* toolbar) : CKitToolbarButton(kGo + 10, -1, "edit") {
    edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(200, 2, 260, 20), toolbar, 900);
  }
  ~EditButton() override {
    if (edit.GetSafeHwnd()) edit.DestroyWindow();
  }
  HWND GetHwnd() override { return edit.GetSafeHwnd(); }
  CWnd edit;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitToolBar::SetCustomizeMode(FALSE);
    frame_ = new Frame;
    ASSERT_TRUE(frame_->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400)));
    menuBar_ = new CKitMenuBar;
    ASSERT_TRUE(menuBar_->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE806));
    frame_->GetFrameImpl()->SetMenuBar(menuBar_);
    toolbar_ = new CKitToolBar;
    ASSERT_TRUE(toolbar_->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    toolbar_->SetOwner(frame_);
    toolbar_->AddButton(new CKitToolbarButton(kGo, -1, "&Go"));
    toolbar_->SetWindowPos(nullptr, 0, 30, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    toolbar_->PositionButtons();
    toolbar_->RebuildMnemonics();
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'K', kAccel}};
    frame_->m_hAccelTable = CreateAcceleratorTable(keys, 1);
    frame_->SetFocus();
    Pump();
  }
  void TearDown() override {
    CKitPopupMenu::m_pActiveMenu = nullptr;
    CKitToolBar::SetCustomizeMode(FALSE);
    if (frame_ != nullptr && ::IsWindow(frame_->GetSafeHwnd())) frame_->DestroyWindow();
    delete menuBar_;
    delete toolbar_;
    NvClockSetManual(FALSE);
  }
  // The application's loop: the frame sees each message first.
  void Pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (::IsWindow(frame_->GetSafeHwnd()) && frame_->PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  BOOL Pre(UINT message, WPARAM wParam, LPARAM lParam = 0, HWND hwnd = nullptr) {
    MSG msg{hwnd != nullptr ? hwnd : frame_->GetSafeHwnd(), message, wParam, lParam, 0, {0, 0}};
    return frame_->PreTranslateMessage(&msg);
  }
  Popup* OpenPopup(CRect rect = CRect(100, 100, 200, 200)) {
    log_ = PopupLog();
    auto* popup = new Popup(log_);
    popup->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, rect, frame_, 0);
    // The popup's own creation places it for its (no) items; the test wants it here.
    popup->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    CKitPopupMenu::m_pActiveMenu = popup;
    popupHwnd_ = popup->GetSafeHwnd();
    return popup;
  }
  // Destroys the popup (its object goes with the window) unless it closed.
  void Close(Popup*) {
    if (::IsWindow(popupHwnd_)) ::DestroyWindow(popupHwnd_);
    CKitPopupMenu::m_pActiveMenu = nullptr;
  }

  PopupLog log_;
  HWND popupHwnd_ = nullptr;
  Frame* frame_ = nullptr;
  CKitMenuBar* menuBar_ = nullptr;
  CKitToolBar* toolbar_ = nullptr;
};

TEST_F(FrameTest, AltAndF10MoveTheFocusToTheMenuBarAndBack) {
  struct Step {
    const char* what;
    WPARAM key;
    LPARAM lParam;
    bool altDown;  // Alt went down (WM_SYSKEYDOWN) before the release
    bool ctrl;
    bool swallowed;
    bool menuBarFocused;  // afterwards
  } steps[] = {
      {"Alt alone", VK_MENU, 0, true, false, true, true},
      {"Alt again", VK_MENU, 0, true, false, true, false},
      {"Alt after a combination", VK_MENU, 0x20000000, true, false, true, false},
      {"an Alt release whose press was never seen", VK_MENU, 0, false, false, true, false},
      {"F10", VK_F10, 0, false, false, true, true},
      {"F10 again", VK_F10, 0, false, false, true, false},
      {"Ctrl+F10", VK_F10, 0, false, true, false, false},
      {"another system key", 'X', 0x20000000, false, false, false, false},
  };
  for (const Step& s : steps) {
    if (s.ctrl) nv::test::KeyDown(VK_CONTROL);
    Pump();
    if (s.altDown) Pre(WM_SYSKEYDOWN, VK_MENU, 0x20000000);
    EXPECT_EQ(Pre(WM_SYSKEYUP, s.key, s.lParam), s.swallowed ? TRUE : FALSE) << s.what;
    EXPECT_EQ(CWnd::GetFocus() == menuBar_, s.menuBarFocused) << s.what;
    if (s.ctrl) nv::test::KeyUp(VK_CONTROL);
    Pump();
  }
  // The real keyboard: Alt pressed and released alone.
  nv::test::Key(VK_MENU);
  Pump();
  EXPECT_EQ(CWnd::GetFocus(), menuBar_);
  nv::test::Key(VK_MENU);
  Pump();
  EXPECT_EQ(CWnd::GetFocus(), frame_);
}

// Alt held for something else (a click, a drag of a toolbar button, another
// key) leaves the menu bar alone when it is released; held long enough to
// repeat, and released with nothing between, it is still Alt alone.
TEST_F(FrameTest, AltHeldForAClickADragOrAKeyLeavesTheMenuBarAlone) {
  CPoint button = toolbar_->GetButton(0)->Rect().CenterPoint();
  toolbar_->ClientToScreen(&button);
  CRect view;
  frame_->GetClientRect(view);
  frame_->ClientToScreen(view);
  const CPoint elsewhere(view.left + 40, view.bottom - 40);
  const struct {
    const char* what;
    std::function<void()> held;  // what happens while Alt is down
    bool menuBarFocused;
  } cases[] = {
      {"nothing", [] {}, true},
      // The keyboard's repeats of a held key carry the previous-state bit.
      {"Alt repeating as it is held", [&] { Pre(WM_SYSKEYDOWN, VK_MENU, 0x60000000); }, true},
      {"a click, then Alt repeating",
       [&] {
         nv::test::MouseDown(elsewhere.x, elsewhere.y);
         nv::test::MouseUp(elsewhere.x, elsewhere.y);
         Pump();
         Pre(WM_SYSKEYDOWN, VK_MENU, 0x60000000);
       },
       false},
      {"a click on a toolbar button",
       [&] {
         nv::test::MouseDown(button.x, button.y);
         nv::test::MouseUp(button.x, button.y);
       },
       false},
      {"a toolbar button dragged off its toolbar",
       [&] {
         nv::test::MouseDown(button.x, button.y);
         Pump();
         nv::test::MouseMove(button.x, button.y + 30);
         nv::test::MouseMove(elsewhere.x, elsewhere.y);
         nv::test::MouseUp(elsewhere.x, elsewhere.y);
       },
       false},
      {"a right click",
       [&] {
         nv::test::MouseDown(elsewhere.x, elsewhere.y, 1);
         nv::test::MouseUp(elsewhere.x, elsewhere.y, 1);
       },
       false},
      {"Alt+Q (no mnemonic)", [] { nv::test::Key('Q'); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame_->SetFocus();
    NvClockAdvance(1000);  // no double click with the click before
    Pump();
    ASSERT_EQ(CWnd::GetFocus(), frame_);
    nv::test::KeyDown(VK_MENU);
    Pump();
    c.held();
    Pump();
    nv::test::KeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(CWnd::GetFocus() == menuBar_, c.menuBarFocused);
    if (CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu()) popup->SendMessage(WM_CLOSE);
    Pump();
  }
}

TEST_F(FrameTest, KeysGoToAnOpenPopupAndAltClosesIt) {
  OpenPopup();
  EXPECT_TRUE(Pre(WM_KEYDOWN, VK_DOWN));
  EXPECT_TRUE(Pre(WM_KEYDOWN, 'K'));
  EXPECT_EQ(log_.keys, (std::vector<UINT>{VK_DOWN, 'K'}));
  EXPECT_TRUE(Pre(WM_SYSKEYUP, 'X')) << "swallowed while a popup is open";
  // An accelerator while the popup is open closes it (Escape) and does not run.
  EXPECT_TRUE(frame_->SendMessage(WM_COMMAND, MAKEWPARAM(kAccel, 1), 0));
  EXPECT_EQ(log_.keys.back(), static_cast<UINT>(VK_ESCAPE));
  EXPECT_TRUE(frame_->commands.empty());
  // Alt held down closes it.
  EXPECT_TRUE(Pre(WM_SYSKEYDOWN, VK_MENU));
  EXPECT_EQ(log_.closes, 1);
  CKitPopupMenu::m_pActiveMenu = nullptr;
  // Without a popup the accelerator runs.
  frame_->SendMessage(WM_COMMAND, MAKEWPARAM(kAccel, 1), 0);
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kAccel});
}

TEST_F(FrameTest, KeysAndCommandsByState) {
  // Alt+letter opens the toolbar button of that mnemonic.
  nv::test::KeyDown(VK_MENU);
  Pump();
  EXPECT_TRUE(Pre(WM_SYSKEYDOWN, 'G', 0x20000000));
  EXPECT_FALSE(Pre(WM_SYSKEYDOWN, 'Q', 0x20000000));
  nv::test::KeyUp(VK_MENU);
  Pump();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kGo});
  frame_->commands.clear();
  EXPECT_EQ(static_cast<DWORD>(frame_->SendMessage(WM_MENUCHAR, 'g', 0)), 0xFFFF0002u);
  EXPECT_NE(static_cast<DWORD>(frame_->SendMessage(WM_MENUCHAR, 'q', 0)), 0xFFFF0002u);
  Pump();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kGo});
  frame_->commands.clear();

  // An accelerator key is left to translation: Ctrl+K runs its command.
  nv::test::KeyDown(VK_CONTROL);
  Pump();
  EXPECT_TRUE(Pre(WM_KEYDOWN, 'K'));
  nv::test::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kAccel});
  frame_->commands.clear();

  // With an edit inside a toolbar focused, accelerators are not translated.
  auto* edit = new EditButton(toolbar_);
  toolbar_->AddButton(edit);
  frame_->SetFocus();
  Pump();
  edit->edit.SetFocus();
  ASSERT_TRUE(edit->HasFocus());
  nv::test::KeyDown(VK_CONTROL);
  Pump();
  EXPECT_FALSE(Pre(WM_KEYDOWN, 'K'));
  nv::test::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_TRUE(frame_->commands.empty());
  frame_->SetFocus();

  // Commands while customizing do not run.
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_FALSE(frame_->SendMessage(WM_COMMAND, kHandled, 0));
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_TRUE(frame_->commands.empty());

  // A minimized frame swallows keys and accelerator commands.
  frame_->ShowWindow(SW_MINIMIZE);
  Pump();
  EXPECT_TRUE(Pre(WM_KEYDOWN, 'A'));
  EXPECT_TRUE(Pre(WM_SYSKEYDOWN, 'A', 0x20000000));
  EXPECT_TRUE(frame_->SendMessage(WM_COMMAND, MAKEWPARAM(kAccel, 1), 0));
  EXPECT_TRUE(frame_->commands.empty());
  frame_->ShowWindow(SW_RESTORE);
  Pump();

  // Plain F1 is not pre-processed; Shift+F1 and a repeated F1 are.
  Popup* popup = OpenPopup();
  EXPECT_FALSE(Pre(WM_KEYDOWN, VK_F1));
  EXPECT_TRUE(Pre(WM_KEYDOWN, VK_F1, 1L << 30));
  nv::test::KeyDown(VK_SHIFT);
  EXPECT_TRUE(Pre(WM_KEYDOWN, VK_F1));
  nv::test::KeyUp(VK_SHIFT);
  EXPECT_EQ(log_.keys, (std::vector<UINT>{VK_F1, VK_F1}));
  Close(popup);
}

TEST_F(FrameTest, ClicksCloseAnOpenPopupTheRightWay) {
  CKitVisualManager::GetInstance()->SetMenuShadowDepth(4);
  struct Case {
    const char* what;
    CPoint at;  // screen
    bool consumed;
    bool closed;
  } cases[] = {
      {"on the menu", CPoint(120, 120), false, false},
      {"right shadow strip", CPoint(198, 120), true, true},
      {"bottom shadow strip", CPoint(120, 198), true, true},
      {"elsewhere", CPoint(300, 300), false, true},
  };
  for (const Case& c : cases) {
    Popup* popup = OpenPopup();
    const BOOL consumed = frame_->GetFrameImpl()->ProcessMouseClick(WM_LBUTTONDOWN, c.at, frame_->GetSafeHwnd());
    EXPECT_EQ(consumed, c.consumed ? TRUE : FALSE) << c.what;
    EXPECT_EQ(log_.closes, c.closed ? 1 : 0) << c.what;
    Close(popup);
  }
  // A click on the button that opened the menu closes it and is consumed.
  auto* opener = new CKitToolbarMenuButton(kGo + 5, nullptr, -1, "&Menu");
  toolbar_->AddButton(opener);
  toolbar_->PositionButtons();
  Popup* popup = OpenPopup();
  popup->m_pParentButton = opener;
  CPoint onButton = opener->Rect().CenterPoint();
  toolbar_->ClientToScreen(&onButton);
  EXPECT_TRUE(frame_->GetFrameImpl()->ProcessMouseClick(WM_LBUTTONDOWN, onButton, toolbar_->GetSafeHwnd()));
  EXPECT_EQ(log_.closes, 1);
  Close(popup);
  CKitVisualManager::GetInstance()->SetMenuShadowDepth(0);
}

TEST_F(FrameTest, MouseMovesOutsideAnOpenMenuAreSwallowed) {
  EXPECT_FALSE(frame_->GetFrameImpl()->ProcessMouseMove(CPoint(300, 300)));
  Popup* popup = OpenPopup();
  EXPECT_FALSE(frame_->GetFrameImpl()->ProcessMouseMove(CPoint(150, 150)));
  EXPECT_TRUE(frame_->GetFrameImpl()->ProcessMouseMove(CPoint(300, 300)));
  CPoint client(10, 10);
  EXPECT_TRUE(Pre(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), toolbar_->GetSafeHwnd()));
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_FALSE(frame_->GetFrameImpl()->ProcessMouseMove(CPoint(300, 300)));
  CKitToolBar::SetCustomizeMode(FALSE);
  Close(popup);
}

TEST_F(FrameTest, LayoutOnResizeRestoreAndReentry) {
  // The base frame lays out once on every size; the framework frame adds a
  // full layout only when maximized or restored from maximized.
  struct Step {
    const char* what;
    std::function<void()> act;
    int layouts;
  } steps[] = {
      {"ordinary resize", [&] { frame_->SetWindowPos(nullptr, 0, 0, 520, 410, SWP_NOZORDER | SWP_NOMOVE); }, 1},
      {"maximize", [&] { frame_->ShowWindow(SW_MAXIMIZE); }, 2},
      {"restore after maximize", [&] { frame_->ShowWindow(SW_RESTORE); }, 2},
      {"another ordinary resize", [&] { frame_->SetWindowPos(nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOMOVE); }, 1},
      {"minimize", [&] { frame_->ShowWindow(SW_MINIMIZE); }, 0},
  };
  for (const Step& step : steps) {
    frame_->layouts = 0;
    step.act();
    EXPECT_EQ(frame_->layouts, step.layouts) << step.what;
  }
  frame_->ShowWindow(SW_RESTORE);
  // Re-entered from inside itself, it returns at once.
  frame_->layouts = 0;
  frame_->reenter = TRUE;
  frame_->RecalcLayout();
  EXPECT_EQ(frame_->layouts, 2);
  EXPECT_FALSE(frame_->m_bInRecalcLayout);
}

// The View menu's bar items: checked while the bar shows; without such a
// bar the update goes on routing.
class CheckUI : public CCmdUI {
 public:
  void SetCheck(int nCheck) override { checked = nCheck; }
  void Enable(BOOL) override {}
  int checked = -1;
};

TEST_F(FrameTest, BarItemsOfTheViewMenu) {
  EXPECT_EQ(frame_->GetControlBar(0x1234), nullptr);
  CheckUI ui;
  ui.m_nID = ID_VIEW_TOOLBAR;
  ui.m_nIndexMax = 1;
  ui.DoUpdate(frame_, FALSE);
  EXPECT_EQ(ui.checked, -1) << "no toolbar with that id: routing goes on";
  CKitToolBar standard;
  ASSERT_TRUE(standard.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_VIEW_TOOLBAR));
  frame_->AddControlBar(&standard);
  ui.DoUpdate(frame_, FALSE);
  EXPECT_EQ(ui.checked, 1);
  frame_->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
  EXPECT_FALSE(standard.GetStyle() & WS_VISIBLE);
  ui.DoUpdate(frame_, FALSE);
  EXPECT_EQ(ui.checked, 0);
  frame_->RemoveControlBarFromDockManager(&standard, FALSE);
  standard.DestroyWindow();
}

// While the menu bar shows, bringing the frame's menu up to date (at once
// or at the next idle time) leaves the frame without a menu of its own;
// with the bar hidden the frame shows its menu again.
TEST_F(FrameTest, TheMenuBarKeepsTheFramesOwnMenuAway) {
  HMENU menu = ::CreateMenu();
  ::AppendMenu(menu, MF_STRING, kGo, "&Go");
  frame_->m_hMenuDefault = menu;
  frame_->DelayUpdateFrameMenu(nullptr);
  EXPECT_EQ(::GetMenu(frame_->GetSafeHwnd()), nullptr);
  frame_->SendMessage(WM_IDLEUPDATECMDUI);
  EXPECT_EQ(::GetMenu(frame_->GetSafeHwnd()), nullptr);
  frame_->OnUpdateFrameMenu(nullptr);
  EXPECT_EQ(::GetMenu(frame_->GetSafeHwnd()), nullptr);
  EXPECT_EQ(frame_->GetInPlaceActiveItem(), nullptr) << "no view, no item";

  menuBar_->ShowWindow(SW_HIDE);
  frame_->OnUpdateFrameMenu(nullptr);
  EXPECT_EQ(::GetMenu(frame_->GetSafeHwnd()), menu);
  ::SetMenu(frame_->GetSafeHwnd(), nullptr);
  frame_->m_hMenuDefault = nullptr;
  ::DestroyMenu(menu);
  menuBar_->ShowWindow(SW_SHOW);
}

// A new menu for the frame rebuilds its menu bar (from the default menu
// for none) and never reaches the window; without a menu bar nothing
// takes it.
TEST_F(FrameTest, ANewMenuRebuildsTheMenuBar) {
  HMENU fresh = ::CreateMenu();
  ::AppendMenu(fresh, MF_STRING, kGo, "&Go");
  ::AppendMenu(fresh, MF_STRING, kHandled, "&Handled");
  HMENU standard = ::CreateMenu();
  ::AppendMenu(standard, MF_STRING, kAccel, "&Default");
  frame_->GetFrameImpl()->m_hDefaultMenu = standard;

  EXPECT_TRUE(frame_->OnSetMenu(fresh));
  ASSERT_EQ(menuBar_->GetCount(), 2);
  EXPECT_EQ(menuBar_->GetButtonText(1), "&Handled");
  frame_->OnSetMenu(reinterpret_cast<WPARAM>(static_cast<HMENU>(nullptr)), 0);
  ASSERT_EQ(menuBar_->GetCount(), 1);
  EXPECT_EQ(menuBar_->GetButtonText(0), "&Default");
  frame_->OnSetMenu(reinterpret_cast<WPARAM>(fresh), 0);
  EXPECT_EQ(menuBar_->GetCount(), 2);
  EXPECT_EQ(::GetMenu(frame_->GetSafeHwnd()), nullptr);

  frame_->GetFrameImpl()->SetMenuBar(nullptr);
  EXPECT_FALSE(frame_->OnSetMenu(standard));
  frame_->GetFrameImpl()->SetMenuBar(menuBar_);
  frame_->GetFrameImpl()->m_hDefaultMenu = nullptr;
  ::DestroyMenu(fresh);
  ::DestroyMenu(standard);
}

// An object active in place is offered the room inside the docked bars,
// and any border it asks for there.
TEST_F(FrameTest, BorderSpaceIsTheRoomInsideTheDockedBars) {
  ASSERT_TRUE(frame_->EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar top;
  ASSERT_TRUE(top.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 301));
  top.AddButton(new CKitToolbarButton(kGo, -1, "&Go"));
  top.SetEnabledAlignment(CBRS_ALIGN_ANY);
  frame_->DockControlBar(&top);
  frame_->RecalcLayout();
  CRect bounds;
  frame_->GetDockManager()->GetClientAreaBounds(bounds);
  ASSERT_GT(bounds.top, 0) << "the toolbar takes the top";

  CRect border(0, 0, 0, 0);
  EXPECT_TRUE(frame_->NegotiateBorderSpace(CFrameWnd::borderGet, &border));
  EXPECT_EQ(border, bounds);
  CRect wide(0, 0, 5000, 5000);
  EXPECT_TRUE(frame_->NegotiateBorderSpace(CFrameWnd::borderRequest, &wide));
  CRect set(4, 6, 8, 10);
  EXPECT_TRUE(frame_->NegotiateBorderSpace(CFrameWnd::borderSet, &set));
  EXPECT_EQ(frame_->m_rectBorder, set);
  EXPECT_TRUE(frame_->NegotiateBorderSpace(CFrameWnd::borderSet, nullptr));
  EXPECT_TRUE(frame_->m_rectBorder.IsRectEmpty());
  frame_->RemoveControlBarFromDockManager(&top, FALSE);
  top.DestroyWindow();
}

// A bar made from a dialog template: the template's controls, the bar's id,
// its size as made, and its data handed to the controls when it starts.
class DialogBar : public CKitControlBar {
 public:
  explicit DialogBar(LPCTSTR lpszTemplate) { m_lpszDialogTemplate = lpszTemplate; }
  void DoDataExchange(CDataExchange* pDX) override {
    if (!pDX->m_bSaveAndValidate) ++exchanges;
  }
  int exchanges = 0;
};

TEST_F(FrameTest, ABarMadeFromADialogTemplate) {
  DialogBar bar(MAKEINTRESOURCE(0x7200));
  ASSERT_TRUE(bar.Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 10, 10), frame_, 0x7209));
  EXPECT_EQ(bar.GetDlgCtrlID(), 0x7209);
  EXPECT_NE(::GetDlgItem(bar.GetSafeHwnd(), 0x7201), nullptr);
  EXPECT_NE(::GetDlgItem(bar.GetSafeHwnd(), 0x7202), nullptr);
  EXPECT_EQ(bar.exchanges, 1) << "the controls got the bar's data as it started";
  CRect window;
  bar.GetWindowRect(window);
  EXPECT_EQ(bar.m_sizeDialog, window.Size());
  EXPECT_GT(bar.m_sizeDialog.cx, 0);
  EXPECT_TRUE(bar.GetStyle() & WS_CHILD);
  EXPECT_EQ(bar.GetParent(), frame_);
  bar.DestroyWindow();

  DialogBar missing(MAKEINTRESOURCE(0x7299));
  EXPECT_FALSE(missing.Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 10, 10), frame_, 0x720A));
  EXPECT_EQ(missing.GetSafeHwnd(), nullptr);
}

TEST_F(FrameTest, CloseEndsAPreviewFirstThenSavesAndCloses) {
  CWinApp app("FrameTest");
  app.SetRegistryKey("KitFrameTest");
  CKitWorkspace workspace(TRUE);
  auto* preview = new Frame;
  ASSERT_TRUE(preview->Create(nullptr, "Preview", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100)));
  frame_->SetPrintPreviewFrame(preview);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_TRUE(::IsWindow(frame_->GetSafeHwnd()));
  EXPECT_EQ(preview->closedPreview, 1);
  EXPECT_EQ(frame_->GetPrintPreviewFrame(), nullptr);
  EXPECT_FALSE(workspace.HasSavedState());
  HWND hwnd = frame_->GetSafeHwnd();
  frame_->SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(hwnd));
  frame_ = nullptr;  // it went with its window
  EXPECT_TRUE(workspace.HasSavedState());
  CRect rect;
  int flags = 0, show = 0;
  EXPECT_TRUE(workspace.LoadWindowPlacement(rect, flags, show));
  preview->DestroyWindow();
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitFrameTest");
}

// ---- user-defined and torn-off toolbars ------------------------------------------------

TEST_F(FrameTest, UserToolbarsTakeFreeIdsUpToTheLimit) {
  nv::test::ScriptedMessageBoxes boxes;
  CKitFrameImpl* impl = frame_->GetFrameImpl();
  // Off: no toolbar, and the box says so with the real limit.
  EXPECT_EQ(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>("Mine")), 0);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "You can't create more than 0 user-defined toolbars!");
  impl->LoadUserToolbars();
  EXPECT_TRUE(impl->m_listUserToolbars.IsEmpty());

  impl->InitUserToolbars("Software\\KitFrameTest\\", 100, 103);
  std::vector<CKitToolBar*> made;
  for (int i = 0; i < 4; ++i) {
    auto* bar = reinterpret_cast<CKitToolBar*>(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>("Mine")));
    ASSERT_NE(bar, nullptr);
    made.push_back(bar);
  }
  EXPECT_EQ(made[2]->GetDlgCtrlID(), 102);
  EXPECT_TRUE(frame_->IsUserDefinedToolbar(made[3]));
  EXPECT_FALSE(frame_->IsUserDefinedToolbar(toolbar_));
  CString name;
  made[0]->GetWindowText(name);
  EXPECT_STREQ(name, "Mine");
  EXPECT_TRUE(made[0]->IsFloating());
  CRect floating;
  made[0]->GetParentMiniFrame(TRUE)->GetWindowRect(floating);
  EXPECT_EQ(floating.TopLeft(), CPoint(GetSystemMetrics(SM_CXFULLSCREEN) / 2, GetSystemMetrics(SM_CYFULLSCREEN) / 2))
      << "floating at the middle of the screen";
  EXPECT_EQ(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>("Fifth")), 0);
  EXPECT_EQ(boxes.Boxes().back().text, "You can't create more than 4 user-defined toolbars!");
  // Deleting 101 frees its id for the next one.
  EXPECT_TRUE(frame_->SendMessage(DIRIRAREVI_DELETE, 0, reinterpret_cast<LPARAM>(made[1])));
  EXPECT_FALSE(frame_->SendMessage(DIRIRAREVI_DELETE, 0, reinterpret_cast<LPARAM>(toolbar_)));
  auto* again = reinterpret_cast<CKitToolBar*>(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>("Again")));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetDlgCtrlID(), 101);
  EXPECT_EQ(impl->GetUserToolbarByIndex(3), again);
  EXPECT_EQ(impl->GetUserToolbarByIndex(4), nullptr);

  // A View menu with an item per possible user toolbar: the four that
  // exist take their names, the two beyond them go, the others stay.
  made[2]->SetWindowText("Third");
  constexpr UINT kFirstView = 0x7500;
  CMenu view;
  ASSERT_TRUE(view.CreatePopupMenu());
  view.AppendMenu(MF_STRING, 0x7400, "Status Bar");
  for (UINT i = 0; i < 6; ++i) view.AppendMenu(MF_STRING, kFirstView + i, "User toolbar");
  view.AppendMenu(MF_SEPARATOR);
  view.AppendMenu(MF_STRING, 0x7401, "Customize...");
  impl->SetupUserToolbarsMenu(view, kFirstView, kFirstView + 5);
  std::vector<std::string> items;
  for (UINT i = 0; i < view.GetMenuItemCount(); ++i) {
    CString text;
    view.GetMenuString(i, text, MF_BYPOSITION);
    items.push_back(std::to_string(view.GetMenuItemID(static_cast<int>(i))) + " " + static_cast<LPCTSTR>(text));
  }
  const auto item = [](UINT id, const char* text) { return std::to_string(id) + " " + text; };
  EXPECT_EQ(items, (std::vector<std::string>{item(0x7400, "Status Bar"), item(kFirstView, "Mine"),
                                             item(kFirstView + 1, "Third"), item(kFirstView + 2, "Mine"),
                                             item(kFirstView + 3, "Again"), item(0, ""),
                                             item(0x7401, "Customize...")}));
}


TEST_F(FrameTest, TornOffToolbarsSkipHiddenOnesAndOnlyToolbarsComeBack) {
  CKitFrameImpl* impl = frame_->GetFrameImpl();
  const CString base = CKitFrameImpl::GetTearOffBase();
  std::vector<CKitToolBar*> bars;
  for (UINT id : {700u, 701u, 702u}) {
    CKitToolBar* bar = id == 702 ? new OtherBar : new CKitToolBar;
    ASSERT_TRUE(bar->Create(frame_, WS_CHILD | (id == 700 ? 0 : WS_VISIBLE) | CBRS_TOP, id));
    bar->SetWindowText(id == 701 ? "Edit" : "View");
    bar->InsertButtonCopy(CKitToolbarButton(kGo + id - 700, -1, "button"));
    bar->m_nMRUWidth = 50 + id;
    impl->AddTearOffToolbar(bar);
    bars.push_back(bar);
  }
  impl->SaveTearOffMenus();
  RegistryHolder holder(0);
  CKitRegistry& reg = holder.Create(FALSE, TRUE);
  ASSERT_TRUE(reg.Open(base + "-0"));
  int id = 0;
  EXPECT_TRUE(reg.Read("ID", id));
  EXPECT_EQ(id, 701);
  RegistryHolder rootHolder(0);
  CKitRegistry& root = rootHolder.Create(FALSE, TRUE);
  EXPECT_TRUE(root.KeyExists(base + "-1"));
  EXPECT_FALSE(root.KeyExists(base + "-2"));

  impl->LoadTearOffMenus();
  ASSERT_EQ(impl->m_listTearOffToolbars.GetCount(), 2);
  auto* first = static_cast<CKitToolBar*>(impl->m_listTearOffToolbars.GetHead());
  auto* second = static_cast<CKitToolBar*>(impl->m_listTearOffToolbars.GetTail());
  EXPECT_EQ(first->GetDlgCtrlID(), 701);
  CString name;
  first->GetWindowText(name);
  EXPECT_STREQ(name, "Edit");
  EXPECT_TRUE(second->IsKindOf(RUNTIME_CLASS(OtherBar)));
  // Each comes back with its buttons and its own bar state.
  ASSERT_EQ(first->GetCount(), 1);
  EXPECT_EQ(first->GetButton(0)->m_nID, kGo + 1);
  EXPECT_EQ(first->m_nMRUWidth, 751);
  EXPECT_EQ(second->m_nMRUWidth, 752);

  // A stored state naming a class that is no toolbar ends the load; nothing
  // of that class is made.
  {
    RegistryHolder writer(0);
    CKitRegistry& w = writer.Create(FALSE, FALSE);
    ASSERT_TRUE(w.CreateKey(base + "-1"));
    NotABar impostor;
    const CObject* state = &impostor;
    ASSERT_TRUE(w.Write("State", state));
  }
  NotABar::made = 0;
  impl->LoadTearOffMenus();
  EXPECT_EQ(NotABar::made, 0);
  ASSERT_EQ(impl->m_listTearOffToolbars.GetCount(), 1);
  EXPECT_EQ(static_cast<CKitToolBar*>(impl->m_listTearOffToolbars.GetHead())->GetDlgCtrlID(), 701);
  SHDeleteKey(HKEY_CURRENT_USER, base);
}

// A torn-off toolbar whose state does not reach the registry takes no index:
// the bars saved after it still come back.
TEST_F(FrameTest, TornOffToolbarThatCannotBeSavedLeavesNoGap) {
  CKitFrameImpl* impl = frame_->GetFrameImpl();
  const CString base = CKitFrameImpl::GetTearOffBase();
  for (UINT id : {710u, 711u}) {
    auto* bar = new CKitToolBar;
    ASSERT_TRUE(bar->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, id));
    bar->SetWindowText(id == 710 ? "Lost" : "Kept");
    impl->AddTearOffToolbar(bar);
  }
  {
    kit::RefusedValues refused({"State"}, 1);
    impl->SaveTearOffMenus();
    EXPECT_EQ(kit::RefusedValues::Refusals(), 1);
  }
  impl->LoadTearOffMenus();
  ASSERT_EQ(impl->m_listTearOffToolbars.GetCount(), 1);
  auto* back = static_cast<CKitToolBar*>(impl->m_listTearOffToolbars.GetHead());
  EXPECT_EQ(back->GetDlgCtrlID(), 711);
  CString name;
  back->GetWindowText(name);
  EXPECT_STREQ(name, "Kept");
  SHDeleteKey(HKEY_CURRENT_USER, base);
}

// Stored user toolbars come back into a fresh frame with their names and
// buttons, one per id however often the frame loads; a deleted one does not.
TEST_F(FrameTest, UserToolbarsComeBackFromTheirSavedState) {
  constexpr char kEntry[] = "Software\\KitFrameTest\\User\\";
  nv::test::ScriptedMessageBoxes boxes;
  CKitFrameImpl* impl = frame_->GetFrameImpl();
  impl->InitUserToolbars(kEntry, 100, 103);
  std::vector<CKitToolBar*> made;
  for (const char* name : {"One", "Two", "Three"})
    made.push_back(reinterpret_cast<CKitToolBar*>(frame_->SendMessage(DIRIRAREVI_CREATE, 0, reinterpret_cast<LPARAM>(name))));
  ASSERT_EQ(made.size(), 3u);
  ASSERT_NE(made[2], nullptr);
  made[0]->InsertButtonCopy(CKitToolbarButton(kGo, -1, "&Go"));
  impl->SaveUserToolbars();
  EXPECT_TRUE(frame_->SendMessage(DIRIRAREVI_DELETE, 0, reinterpret_cast<LPARAM>(made[1])));

  auto* fresh = new Frame;
  ASSERT_TRUE(fresh->Create(nullptr, "Fresh", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
  fresh->EnableDocking(CBRS_ALIGN_ANY);
  CKitFrameImpl* freshImpl = fresh->GetFrameImpl();
  freshImpl->InitUserToolbars(kEntry, 100, 103);
  for (int load = 0; load < 2; ++load) {
    freshImpl->LoadUserToolbars();
    ASSERT_EQ(freshImpl->m_listUserToolbars.GetCount(), 2) << "load " << load;
  }
  CKitToolBar* one = freshImpl->GetUserToolbarByIndex(0);
  CKitToolBar* three = freshImpl->GetUserToolbarByIndex(1);
  EXPECT_EQ(one->GetDlgCtrlID(), 100);
  EXPECT_EQ(three->GetDlgCtrlID(), 102) << "the deleted toolbar's state went with it";
  CString name;
  three->GetWindowText(name);
  EXPECT_STREQ(name, "Three");
  ASSERT_EQ(one->GetCount(), 1);
  EXPECT_EQ(one->GetButton(0)->m_nID, kGo);
  EXPECT_TRUE(fresh->IsUserDefinedToolbar(three));
  fresh->DestroyWindow();
  nv::test::RunUntilIdle();
  SHDeleteKey(HKEY_CURRENT_USER, "Software\\KitFrameTest");
}

// A bar torn off a menu joins the frame's list at once and belongs to it: a
// refused or cancelled tear-off takes it out of the list and deletes it, a
// dropped one stays listed, also once its window is gone, until the frame
// goes. The sanitizer sees any bar deleted twice or never.
TEST_F(FrameTest, TornOffBarsBelongToTheFramesList) {
  CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
  frame_->EnableDocking(CBRS_ALIGN_ANY);
  CKitFrameImpl* impl = frame_->GetFrameImpl();
  HMENU items = ::CreatePopupMenu();
  ::AppendMenu(items, MF_STRING, kGo, "&Go");
  ::AppendMenu(items, MF_STRING, kHandled, "&Handled");
  toolbar_->InsertButtonCopy(CKitToolbarMenuButton(0, items, -1, "&Tools"));
  ::DestroyMenu(items);
  auto* tools = static_cast<CKitToolbarMenuButton*>(toolbar_->GetButton(toolbar_->GetCount() - 1));
  const auto liveBarsWithId = [](UINT id) {
    int count = 0;
    for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
      auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
      if (bar != nullptr && bar->GetSafeHwnd() != nullptr && static_cast<UINT>(bar->GetDlgCtrlID()) == id) ++count;
    }
    return count;
  };
  struct Case {
    const char* what;
    UINT id;
    BOOL refuse;
    BOOL escape;  // else the button comes up: dropped
    int listed;
  } cases[] = {
      {"dropped", 777, FALSE, FALSE, 1},
      {"cancelled with Escape", 778, FALSE, TRUE, 0},
      {"refused by the frame", 779, TRUE, FALSE, 0},
  };
  for (const Case& c : cases) {
    const INT_PTR before = impl->m_listTearOffToolbars.GetCount();
    frame_->refuseTearOff = c.refuse;
    frame_->tearOffsAsked = 0;
    tools->SetTearOffId(c.id);
    tools->SetRect(CRect(0, 0, 40, 22));
    ASSERT_TRUE(tools->OpenPopupMenu(toolbar_)) << c.what;
    nv::test::RunUntilIdle();
    CKitPopupMenu* popup = tools->GetPopupMenu();
    ASSERT_NE(popup, nullptr) << c.what;
    CRect strip = popup->m_rectTearOffStrip;
    ASSERT_FALSE(strip.IsRectEmpty()) << c.what;
    popup->ClientToScreen(strip);
    const CPoint from = strip.CenterPoint(), to = from + CPoint(60, 80);
    nv::test::MouseDown(from.x, from.y);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(to.x, to.y);
    if (c.escape) nv::test::Key(VK_ESCAPE);
    nv::test::MouseUp(to.x, to.y);
    nv::test::RunUntilIdle();
    EXPECT_EQ(frame_->tearOffsAsked, 1) << c.what;
    EXPECT_EQ(impl->m_listTearOffToolbars.GetCount(), before + c.listed) << c.what;
    EXPECT_EQ(liveBarsWithId(c.id), c.listed) << c.what;
    tools->OnCancelMode();
    nv::test::RunUntilIdle();
  }
  auto* dropped = static_cast<CKitToolBar*>(impl->m_listTearOffToolbars.GetHead());
  ASSERT_TRUE(dropped->IsFloating());
  dropped->GetParentMiniFrame(TRUE)->DestroyWindow();
  nv::test::RunUntilIdle();
  EXPECT_EQ(impl->m_listTearOffToolbars.GetCount(), 1) << "the list still holds the bar without its window";
  EXPECT_EQ(dropped->GetSafeHwnd(), nullptr);
  impl->SaveTearOffMenus();
  RegistryHolder holder(0);
  EXPECT_FALSE(holder.Create(FALSE, TRUE).KeyExists(CKitFrameImpl::GetTearOffBase() + "-0")) << "a bar without a window is not saved";
}

// The kit's SDI frame: the menu bar took the frame's menu, prompts reach the
// status bar's message pane, and the frame's state saved on close comes back
// into a fresh frame of the same build.
TEST(KitFrame, BuiltWholeWithPromptsAndStateAcrossFrames) {
  CWinApp app("KitFrameTest");
  app.SetRegistryKey("KitFrameTest");
  CKitWorkspace workspace(TRUE);
  workspace.InitKeyboardManager();
  const kit::SdiFrame::Options options{0x7100, {kGo, 0, kAccel}, {ID_SEPARATOR, ID_INDICATOR_CAPS}};
  {
    kit::SdiFrame frame(options);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->GetMenuBar(), &frame.menuBar());
    EXPECT_EQ(::GetMenu(frame->GetSafeHwnd()), nullptr) << "the menu bar stands in for the menu";
    EXPECT_NE(frame->GetFrameImpl()->m_hDefaultMenu, nullptr);
    EXPECT_EQ(frame.toolbar().GetCount(), 3);
    EXPECT_STREQ(frame.status().GetPaneText(1), "CAP");
    frame->SendMessage(WM_SETMESSAGESTRING, 0x7000);
    EXPECT_STREQ(frame.status().GetPaneText(0), "A much longer indicator text");
    EXPECT_EQ(frame->GetControlBar(kit::SdiFrame::kPaneIds[1]), &frame.pane(1));
    frame.toolbar().m_nMRUWidth = 123;
    frame.pane(1).ShowControlBar(FALSE, FALSE, FALSE);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'J', kGo}};
    frame->m_hAccelTable = CreateAcceleratorTable(keys, 1);
    frame->SendMessage(WM_CLOSE);
  }
  kit::SdiFrame again(options);
  ASSERT_TRUE(again.ok());
  ACCEL resource[] = {{FVIRTKEY, VK_F3, kGo}};  // the table a frame loads from its resource
  again->m_hAccelTable = CreateAcceleratorTable(resource, 1);
  ASSERT_TRUE(workspace.LoadState(again.get()));
  EXPECT_EQ(again.toolbar().m_nMRUWidth, 123);
  EXPECT_TRUE(again.pane(0).IsWindowVisible());
  EXPECT_FALSE(again.pane(1).IsWindowVisible()) << "the docking layout came back";
  CString text;
  EXPECT_TRUE(CKitKeyboardManager::FindDefaultAccelerator(kGo, text, again.get(), TRUE));
  EXPECT_STREQ(text, "Ctrl+J");
  SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\KitFrameTest");
}

// The "Add or Remove Buttons" list: the current buttons as present items,
// removed ones from the reset list at their places as absent ones, then a
// separator and the reset entry.
TEST(AddRemoveButtons, ListsPresentAndRemovedButtons) {
  constexpr UINT A = 0x7001, B = 0x7002, C = 0x7003, D = 0x7004;
  auto name = [](UINT id) {
    CString s;
    s.Format("cmd%X", id);
    return s;
  };
  struct Case {
    const char* what;
    std::vector<UINT> buttons;
    std::vector<UINT> reset;
    std::vector<std::pair<UINT, BOOL>> expected;  // (id, present); 0 a separator
  } cases[] = {
      {"one removed at the end", {A, B, C}, {A, B, C, D}, {{A, TRUE}, {B, TRUE}, {C, TRUE}, {D, FALSE}, {0, FALSE}}},
      {"one removed in the middle", {A, C, D}, {A, B, C, D}, {{A, TRUE}, {B, FALSE}, {C, TRUE}, {D, TRUE}, {0, FALSE}}},
      {"no command is -20", {A, static_cast<UINT>(-1)}, {}, {{A, TRUE}, {CKitFrameImpl::kNoCommand, TRUE}, {0, FALSE}}},
      {"separators and the chevron are left out", {A, 0, B}, {A, 0, B}, {{A, TRUE}, {B, TRUE}, {0, FALSE}}},
      {"all removed", {}, {A, B}, {{A, FALSE}, {B, FALSE}}},
  };
  for (const Case& c : cases) {
    CKitToolBar bar;
    for (UINT id : c.buttons) {
      auto* button = new CKitToolbarButton(id, 3, id == A ? "&Alpha" : nullptr);
      if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
      bar.AddButton(button);
    }
    if (std::string(c.what).find("chevron") != std::string::npos) bar.AddButton(new CCustomizeButton(0x7777));
    for (UINT id : c.reset) {
      auto* button = new CKitToolbarButton(id, 5);
      if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
      bar.m_lstResetItems.AddTail(button);
    }
    const std::vector<CKitFrameImpl::AddRemoveItem> items = CKitFrameImpl::ListAddRemoveButtons(&bar, name);
    ASSERT_EQ(items.size(), c.expected.size() + 1) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      if (c.expected[i].first == 0) {
        EXPECT_TRUE(items[i].bSeparator) << c.what << " #" << i;
        continue;
      }
      EXPECT_EQ(items[i].nID, c.expected[i].first) << c.what << " #" << i;
      EXPECT_EQ(items[i].bPresent, c.expected[i].second) << c.what << " #" << i;
    }
    const CKitFrameImpl::AddRemoveItem& reset = items.back();
    EXPECT_EQ(reset.nID, CKitFrameImpl::kNoCommand);
    EXPECT_EQ(reset.nIndex, CKitFrameImpl::kResetIndex);
    EXPECT_STREQ(reset.strText, "&Reset Toolbar");
    if (!c.buttons.empty() && c.buttons[0] == A) {
      EXPECT_STREQ(items[0].strText, "&Alpha") << "a button's own text";
    }
    while (!bar.m_lstResetItems.IsEmpty()) delete bar.m_lstResetItems.RemoveHead();
  }
  // A removed button's text is its command's name.
  CKitToolBar bar;
  bar.m_lstResetItems.AddTail(new CKitToolbarButton(B, 1));
  EXPECT_STREQ(CKitFrameImpl::ListAddRemoveButtons(&bar, name)[0].strText, "cmd7002");
  while (!bar.m_lstResetItems.IsEmpty()) delete bar.m_lstResetItems.RemoveHead();
  EXPECT_TRUE(CKitFrameImpl::SetCustomizeTarget(&bar));
  EXPECT_EQ(CKitFrameImpl::GetCustomizeTarget(), &bar);
  CKitFrameImpl::SetCustomizeTarget(nullptr);
}

// A group's button that shows another command of its drop-down toolbar than
// when the toolbar was loaded is listed once, under the command it shows; a
// group gone from the bar is listed as absent, to be brought back.
TEST(AddRemoveButtons, AGroupsButtonIsListedOnceAndOnceGoneAsAbsent) {
  constexpr UINT X = 0x7011, Y = 0x7012, Z = 0x7013;
  const auto name = [](UINT) { return CString("command"); };
  CKitDropDownToolBar group;
  group.AddButton(new CKitToolbarButton(X, 1));
  group.AddButton(new CKitToolbarButton(Y, 2));
  struct Case {
    const char* what;
    bool onBar;
    std::vector<std::pair<UINT, BOOL>> expected;  // (id, present) before the separator
  } cases[] = {
      {"showing another of its commands", true, {{Z, TRUE}, {Y, TRUE}}},
      {"gone from the bar", false, {{Z, TRUE}, {X, FALSE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolBar bar;
    bar.AddButton(new CKitToolbarButton(Z, 3));
    if (c.onBar) {
      auto* shown = new CKitDropDownToolbarButton("Group", &group);
      shown->m_nID = Y;
      bar.AddButton(shown);
    }
    bar.m_lstResetItems.AddTail(new CKitToolbarButton(Z, 3));
    bar.m_lstResetItems.AddTail(new CKitDropDownToolbarButton("Group", &group));
    const std::vector<CKitFrameImpl::AddRemoveItem> items = CKitFrameImpl::ListAddRemoveButtons(&bar, name);
    ASSERT_EQ(items.size(), c.expected.size() + 2) << "the buttons, a separator and the reset entry";
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(items[i].nID, c.expected[i].first) << "#" << i;
      EXPECT_EQ(items[i].bPresent, c.expected[i].second) << "#" << i;
    }
    EXPECT_TRUE(items[c.expected.size()].bSeparator);
    EXPECT_EQ(items.back().nIndex, CKitFrameImpl::kResetIndex);
    while (!bar.m_lstResetItems.IsEmpty()) delete bar.m_lstResetItems.RemoveHead();
  }
}


// Shift+F1 help turns the toolbars' help mode on while it runs, and help
// asked for without a context while it runs starts it again.
TEST_F(FrameTest, ContextHelpRunsTheToolbarsHelpMode) {
  struct Case {
    const char* what;
    BOOL alreadyInHelpMode;
    BOOL preview;
    BOOL refused;
  } cases[] = {{"plain", FALSE, FALSE, FALSE},
               {"help mode runs already", TRUE, FALSE, FALSE},
               {"over a preview", FALSE, TRUE, FALSE},
               {"the frame refuses help mode", FALSE, FALSE, TRUE}};
  for (const Case& c : cases) {
    frame_->helpModes.clear();
    frame_->m_bHelpMode = c.alreadyInHelpMode;
    frame_->m_bPreviewMode = c.preview;
    frame_->refuseHelp = c.refused;
    frame_->PostMessage(kProbe, 0, 0);
    frame_->PostMessage(WM_KEYDOWN, VK_ESCAPE);  // ends the help loop
    frame_->EnterContextHelp();
    if (c.alreadyInHelpMode) {
      EXPECT_TRUE(frame_->helpModes.empty()) << c.what << ": no second help loop";
      Pump();
    }
    ASSERT_EQ(frame_->helpModes.size(), 1u) << c.what;
    EXPECT_EQ(frame_->helpModes[0], !c.alreadyInHelpMode && !c.preview && !c.refused) << c.what;
    EXPECT_FALSE(frame_->m_bInContextHelp) << c.what;
    frame_->m_bHelpMode = FALSE;
    frame_->m_bPreviewMode = FALSE;
    frame_->refuseHelp = FALSE;
    EXPECT_FALSE(CKitToolBar::IsHelpMode()) << c.what << ": off again when the loop ends";
  }
  // Help without a context: the window's help, unless context help runs.
  frame_->helpModes.clear();
  frame_->PostMessage(kProbe, 0, 0);
  frame_->WinHelp(0);
  EXPECT_TRUE(frame_->helpModes.empty());
  Pump();
  frame_->helpModes.clear();
  frame_->m_bInContextHelp = TRUE;
  frame_->PostMessage(kProbe, 0, 0);
  frame_->PostMessage(WM_KEYDOWN, VK_ESCAPE);
  frame_->HtmlHelp(0);
  EXPECT_EQ(frame_->helpModes, std::vector<BOOL>{TRUE});
  EXPECT_FALSE(frame_->m_bInContextHelp);
}

// The list as the user opens it: the toolbar's options (the chevron's, or
// the caption button's of the floating toolbar), Add or Remove Buttons, the
// toolbar's entry. The frame fills the entry's popup when it shows.
TEST_F(FrameTest, AddOrRemoveButtonsPopupIsFilledWhenItOpens) {
  constexpr UINT A = 0x7001, B = 0x7002, C = 0x7003, D = 0x7004, X = 0x7005, Y = 0x7006;
  CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
  HMENU menu = ::CreateMenu();
  HMENU file = ::CreatePopupMenu();
  ::AppendMenu(file, MF_STRING, D, "&Delta\tCtrl+D");
  ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  frame_->GetFrameImpl()->m_hDefaultMenu = menu;

  CKitToolBar bar;
  ASSERT_TRUE(bar.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 301));
  bar.SetOwner(frame_);
  bar.SetWindowText("Standard");
  bar.AddButton(new CKitToolbarButton(A, 1, "Alpha"));
  bar.AddButton(new CKitToolbarButton(C, 3, "Gamma"));
  // A palette button showing X, one of its commands; its reset form is Y.
  auto paletteOf = [](UINT id) {
    auto* palette = new CKitToolbarMenuButton(id, nullptr, 5, "Palette");
    palette->m_lstSubItems.AddTail(new CKitToolbarButton(X, 5, "X"));
    palette->m_lstSubItems.AddTail(new CKitToolbarButton(Y, 6, "Y"));
    palette->SetSubItemsGrid(TRUE);
    return palette;
  };
  bar.AddButton(paletteOf(X));
  for (CKitToolbarButton* button : {static_cast<CKitToolbarButton*>(new CKitToolbarButton(A, 1)),
                                    new CKitToolbarButton(B, 2), new CKitToolbarButton(C, 3),
                                    static_cast<CKitToolbarButton*>(paletteOf(Y)), new CKitToolbarButton(D, 4)})
    bar.m_lstResetItems.AddTail(button);
  bar.EnableCustomizeButton(TRUE, 250, "Customize...", TRUE);
  bar.SetWindowPos(nullptr, 0, 60, 400, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  nv::test::RunUntilIdle();

  struct Expected {
    UINT id;
    const char* text;
    int index;
    BOOL bound;
  } expected[] = {
      {A, "Alpha", 0, TRUE},   {B, "", 1, FALSE},      {C, "Gamma", 1, TRUE},
      {X, "Palette", 2, TRUE}, {D, "Delta", 4, FALSE}, {0, "-", 0, FALSE},
      {CKitFrameImpl::kNoCommand, "&Reset Toolbar", CKitFrameImpl::kResetIndex, TRUE},
  };
  // Right arrow on the first item opens its sub-menu at once.
  auto openFirst = [](CKitPopupMenu* popup) {
    popup->GetMenuBar()->m_iHotButton = 0;
    popup->SendMessage(WM_KEYDOWN, VK_RIGHT);
    nv::test::RunUntilIdle();
    return popup->GetMenuItem(0)->GetPopupMenu();
  };
  auto checkList = [&](CKitPopupMenu* options, const char* what) {
    ASSERT_NE(options, nullptr) << what;
    EXPECT_EQ(options->GetMenuKind(), 1) << what;
    EXPECT_FALSE(CKitFrameImpl::IsAddRemoveButtonsPopup(options)) << what;
    CKitPopupMenu* toolbars = openFirst(options);
    ASSERT_NE(toolbars, nullptr) << what;
    EXPECT_FALSE(CKitFrameImpl::IsAddRemoveButtonsPopup(toolbars)) << what;
    CKitPopupMenu* list = openFirst(toolbars);
    ASSERT_NE(list, nullptr) << what;
    EXPECT_TRUE(CKitFrameImpl::IsAddRemoveButtonsPopup(list)) << what;
    EXPECT_EQ(CKitFrameImpl::GetCustomizeTarget(), &bar) << what;
    EXPECT_EQ(list->GetMenuKind(), 0) << what;
    ASSERT_EQ(list->GetMenuItemCount(), static_cast<int>(std::size(expected))) << what;
    for (int i = 0; i < list->GetMenuItemCount(); ++i) {
      const Expected& e = expected[i];
      if (e.id == 0) {
        EXPECT_TRUE(list->GetMenuBar()->GetButton(i)->m_nStyle & TBBS_SEPARATOR) << what << " #" << i;
        continue;
      }
      auto* item = DYNAMIC_DOWNCAST(CKitCustomizeMenuButton, list->GetMenuItem(i));
      ASSERT_NE(item, nullptr) << what << " #" << i;
      EXPECT_EQ(item->m_nID, e.id) << what << " #" << i;
      EXPECT_STREQ(item->m_strText, e.text) << what << " #" << i;
      EXPECT_EQ(item->GetItemIndex(), e.index) << what << " #" << i;
      EXPECT_EQ(item->IsBound(), e.bound) << what << " #" << i;
      EXPECT_EQ(item->IsChecked(), e.bound && e.index != CKitFrameImpl::kResetIndex) << what << " #" << i;
    }
    options->CloseMenu(FALSE);
    nv::test::RunUntilIdle();
    CKitFrameImpl::SetCustomizeTarget(nullptr);
  };

  CCustomizeButton* chevron = bar.GetCustomizeButton();
  ASSERT_NE(chevron, nullptr);
  ASSERT_TRUE(chevron->OpenPopupMenu(&bar));
  nv::test::RunUntilIdle();
  checkList(chevron->GetPopupMenu(), "chevron");

  // Floating, the toolbar offers the same list from its caption.
  ASSERT_TRUE(frame_->EnableDocking(CBRS_ALIGN_ANY));
  bar.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(bar.FloatControlBar(CRect(100, 200, 300, 240), DOCK_BY_NONE, TRUE));
  auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, bar.GetParentMiniFrame(TRUE));
  ASSERT_NE(mini, nullptr);
  EXPECT_NE(mini->FindButtonByHit(CKitMiniFrameWnd::HIT_CLOSE), nullptr);
  EXPECT_NE(mini->FindButtonByHit(CKitMiniFrameWnd::HIT_TOOLBAR_OPTIONS), nullptr);
  mini->OnCaptionButtonPressed(CKitMiniFrameWnd::HIT_TOOLBAR_OPTIONS);
  nv::test::RunUntilIdle();
  checkList(CKitPopupMenu::GetActiveMenu(), "floating");

  while (!bar.m_lstResetItems.IsEmpty()) delete bar.m_lstResetItems.RemoveHead();
  bar.DestroyWindow();
  frame_->GetFrameImpl()->m_hDefaultMenu = nullptr;
  ::DestroyMenu(menu);
}

}  // namespace
