// Toolbar input and messages on the headless display with the manual clock
// and a frame that records what reaches it: press, move and release scripts,
// check boxes, command UI, status prompts and mouse leave, mnemonics,
// Alt-drag, a toolbar destroyed by its own command, tooltip texts, help mode
// and the toolbar-control messages.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcommandmanager.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kittoolbar.h"
#include "kittoolbarkit.h"

namespace {

constexpr UINT kOpen = 100, kSave = 101, kCheck = 102, kUpdated = 103, kDestroy = 150;
constexpr int kButton = 23, kRow = 22;

// Records commands and prompts and what is asked of its hooks.
class Frame : public kit::HookFrame {
 public:
  std::vector<UINT> commands;
  std::vector<WPARAM> prompts;
  BOOL checkUpdated = FALSE;
  BOOL enableUpdated = TRUE;
  const char* textUpdated = nullptr;
  CKitToolBar* toDestroy = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETMESSAGESTRING) {
      prompts.push_back(wParam);
      return 0;
    }
    return kit::HookFrame::WindowProc(message, wParam, lParam);
  }
  afx_msg void OnCommandRange(UINT id) {
    commands.push_back(id);
    if (id == kDestroy && toDestroy) {
      toDestroy->DestroyWindow();
      delete toDestroy;
      toDestroy = nullptr;
    }
  }
  afx_msg void OnUpdateUpdated(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(checkUpdated);
    pCmdUI->Enable(enableUpdated);
    if (textUpdated) pCmdUI->SetText(textUpdated);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Frame, kit::HookFrame)
  ON_COMMAND_RANGE(100, 0xFF20, OnCommandRange)
  ON_UPDATE_COMMAND_UI(kUpdated, OnUpdateUpdated)
END_MESSAGE_MAP()

class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitToolBar::SetSizes(CSize(kButton, kRow), CSize(16, 15));
    CKitCommandManager::CleanUpGlobal();
    frame_ = new Frame;
    ASSERT_TRUE(frame_->Create(nullptr, "Routing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
    bar_ = new CKitToolBar;
    ASSERT_TRUE(bar_->Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    bar_->SetOwner(frame_);
    // Open, separator, Save, a check box, a button the frame updates.
    for (UINT id : {kOpen, 0u, kSave, kCheck, kUpdated}) {
      auto* button = new CKitToolbarButton(id, id ? 0 : -1);
      if (id == 0) button->m_nStyle = TBBS_SEPARATOR;
      if (id == kCheck) button->m_nStyle = TBBS_CHECKBOX;
      bar_->AddButton(button);
    }
    bar_->SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    bar_->PositionButtons();
    frame_->toDestroy = nullptr;
    nv::test::RunUntilIdle();
    frame_->prompts.clear();
  }
  void TearDown() override {
    if (bar_) {
      bar_->DestroyWindow();
      delete bar_;
    }
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  // The centre of a button, in screen coordinates.
  CPoint At(int index) const {
    CPoint p = bar_->GetButton(index)->Rect().CenterPoint();
    bar_->ClientToScreen(&p);
    return p;
  }
  CPoint Outside() const {
    CPoint p(280, 10);
    bar_->ClientToScreen(&p);
    return p;
  }
  Frame* frame_ = nullptr;
  CKitToolBar* bar_ = nullptr;
};

TEST_F(RoutingTest, PressMoveReleaseScripts) {
  enum Kind { Down, Move, Up };
  struct Step {
    Kind kind;
    int index;  // -1: outside every button
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<UINT> commands;
  } cases[] = {
      {"click", {{Down, 0}, {Up, 0}}, {kOpen}},
      {"released over another button", {{Down, 0}, {Move, 2}, {Up, 2}}, {}},
      {"released outside", {{Down, 2}, {Move, -1}, {Up, -1}}, {}},
      {"out and back", {{Down, 2}, {Move, -1}, {Move, 2}, {Up, 2}}, {kSave}},
      {"pressed on the separator", {{Down, 1}, {Up, 1}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame_->commands.clear();
    for (const Step& s : c.steps) {
      const CPoint p = s.index >= 0 ? At(s.index) : Outside();
      if (s.kind == Down) nv::test::MouseDown(p.x, p.y);
      if (s.kind == Move) nv::test::MouseMove(p.x, p.y);
      if (s.kind == Up) nv::test::MouseUp(p.x, p.y);
      nv::test::RunUntilIdle();
      if (s.kind == Move && s.index == 2 && c.steps.front().index == 2) {
        EXPECT_TRUE(bar_->GetButtonStyle(2) & TBBS_PRESSED) << "pressed again when back over it";
      }
      if (s.kind == Move && s.index != c.steps.front().index && c.steps.front().index != 1) {
        EXPECT_FALSE(bar_->GetButtonStyle(c.steps.front().index) & TBBS_PRESSED) << "not pressed while away";
      }
    }
    EXPECT_EQ(frame_->commands, c.commands);
    for (int i = 0; i < bar_->GetCount(); ++i) EXPECT_FALSE(bar_->GetButtonStyle(i) & TBBS_PRESSED) << i;
    EXPECT_EQ(::GetCapture(), nullptr);
  }

  // A disabled button is not pressed and sends nothing.
  frame_->commands.clear();
  frame_->enableUpdated = FALSE;
  nv::test::Click(At(4).x, At(4).y);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(frame_->commands.empty());
  EXPECT_TRUE(bar_->GetButtonStyle(4) & TBBS_DISABLED) << "the frame's update disabled it";
}

TEST_F(RoutingTest, CheckBoxesAndCommandUI) {
  auto click = [&](int index) {
    nv::test::Click(At(index).x, At(index).y);
    nv::test::RunUntilIdle();
  };
  click(3);
  EXPECT_TRUE(bar_->GetButtonStyle(3) & TBBS_CHECKED);
  click(3);
  EXPECT_FALSE(bar_->GetButtonStyle(3) & TBBS_CHECKED);
  bar_->SetButtonStyle(3, TBBS_CHECKBOX | TBBS_INDETERMINATE);
  click(3);
  EXPECT_EQ(bar_->GetButtonStyle(3) & (TBBS_CHECKED | TBBS_INDETERMINATE), static_cast<UINT>(TBBS_CHECKED));
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kCheck, kCheck, kCheck}));

  // The idle update asks the frame: checked, disabled, new text.
  frame_->checkUpdated = TRUE;
  frame_->enableUpdated = FALSE;
  frame_->textUpdated = "Fresh\tCtrl+F";
  bar_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(bar_->GetButtonStyle(4) & TBBS_CHECKED);
  EXPECT_TRUE(bar_->GetButtonStyle(4) & TBBS_DISABLED);
  EXPECT_EQ(bar_->GetButtonText(4), "Fresh");
}

TEST_F(RoutingTest, StatusPromptsAndMouseLeave) {
  nv::test::MouseMove(At(0).x, At(0).y);
  nv::test::RunUntilIdle();
  nv::test::MouseMove(At(2).x, At(2).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(bar_->m_iHotButton, 2);
  nv::test::MouseMove(Outside().x, Outside().y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->prompts, (std::vector<WPARAM>{kOpen, kSave, AFX_IDS_IDLEMESSAGE}));

  // Leaving the toolbar is noticed by the leave timer.
  nv::test::MouseMove(At(0).x, At(0).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(bar_->m_iHotButton, 0);
  CPoint away(350, 150);
  frame_->ClientToScreen(&away);
  nv::test::MouseMove(away.x, away.y);
  nv::test::RunFor(250);
  EXPECT_EQ(bar_->m_iHotButton, -1);
  EXPECT_FALSE(bar_->m_bMouseTracked);
  EXPECT_EQ(frame_->prompts.back(), static_cast<WPARAM>(AFX_IDS_IDLEMESSAGE));

  // Prompts of system commands and high ids.
  const struct {
    UINT id;
    WPARAM prompt;
  } prompts[] = {{(UINT)-1, AFX_IDS_IDLEMESSAGE}, {(UINT)-20, AFX_IDS_IDLEMESSAGE}, {0xF060, 0xEF06},
                 {0xF000, 0xEF00}, {0xFF00, 0xEF1F}, {kOpen, kOpen}};
  for (const auto& p : prompts) {
    frame_->prompts.clear();
    bar_->ShowCommandMessageString(p.id);
    EXPECT_EQ(frame_->prompts, std::vector<WPARAM>{p.prompt}) << p.id;
  }
}

TEST_F(RoutingTest, Mnemonics) {
  bar_->SetButtonText(0, "&Open");
  bar_->SetButtonText(2, "Sa&ve");
  bar_->SetButtonText(3, "A&&B");
  bar_->SetButtonText(4, "\xC3\x84&\xC3\xB6l");  // the mnemonic is the whole character after "&"
  bar_->RebuildMnemonics();
  EXPECT_TRUE(bar_->ProcessMnemonic('o'));
  EXPECT_TRUE(bar_->ProcessMnemonic('V'));
  EXPECT_FALSE(bar_->ProcessMnemonic('B')) << "a doubled ampersand is no mnemonic";
  EXPECT_FALSE(bar_->ProcessMnemonic('x'));
  EXPECT_TRUE(bar_->ProcessMnemonic(0xC3B6));
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kOpen, kSave, kUpdated}));
  // A removed button takes its key along; the others keep theirs.
  ASSERT_TRUE(bar_->RemoveButton(0));
  EXPECT_FALSE(bar_->ProcessMnemonic('o')) << "the removed button's key still answers";
  EXPECT_TRUE(bar_->ProcessMnemonic('v'));
}

TEST_F(RoutingTest, AltDragStartsFromTheKeyState) {
  CKitToolBar::EnableAltCustomization(TRUE);
  // Pressed and released in place with Alt: the drag never leaves the
  // button, nothing is pressed and no command runs.
  nv::test::KeyDown(VK_MENU);
  nv::test::MouseDown(At(2).x, At(2).y);
  nv::test::MouseUp(At(2).x, At(2).y);
  nv::test::RunUntilIdle();
  nv::test::KeyUp(VK_MENU);
  nv::test::RunUntilIdle();
  EXPECT_EQ(bar_->m_iPressedButton, -1);
  EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag()) << "the Alt-drag's customize mode ends with the press";
  EXPECT_FALSE(bar_->IsAltCustomizing());
  EXPECT_TRUE(frame_->commands.empty());
  // Without the key, the same press is an ordinary click.
  nv::test::Click(At(2).x, At(2).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kSave});
  CKitToolBar::EnableAltCustomization(FALSE);
}

TEST_F(RoutingTest, ToolbarDestroyedByItsOwnCommand) {
  bar_->GetButton(0)->m_nID = kDestroy;
  frame_->toDestroy = bar_;
  const CPoint p = At(0);
  bar_ = nullptr;  // the frame owns it now
  nv::test::Click(p.x, p.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands, std::vector<UINT>{kDestroy});
  EXPECT_EQ(frame_->toDestroy, nullptr);
}

TEST_F(RoutingTest, TooltipTexts) {
  kit::FakeKeyboard keyboard({{kOpen, "Ctrl+O"}});
  auto tip = [&](int index) {
    NV_TOOLHIT ti{};
    const INT_PTR id = bar_->OnToolHitTest(bar_->GetButton(index)->Rect().CenterPoint(), &ti);
    std::string text = ti.lpszText ? ti.lpszText : "";
    free(ti.lpszText);
    return std::make_pair(id, text);
  };
  EXPECT_EQ(tip(0), std::make_pair(INT_PTR(kOpen), std::string("Open (Ctrl+O)")));
  EXPECT_EQ(tip(2).second, "Save") << "the tip part of the command string, no shortcut defined";
  CKitToolBar::m_bShowShortcutKeys = FALSE;
  EXPECT_EQ(tip(0).second, "Open");
  CKitToolBar::m_bShowShortcutKeys = TRUE;

  // A user-image button with a text shows the text without markers.
  CKitToolbarButton* user = bar_->GetButton(3);
  user->m_bUserImage = TRUE;
  user->m_strText = "&Print";
  EXPECT_EQ(tip(3).second, "Print");
  // Nothing to say: no tooltip.
  user->m_bUserImage = FALSE;
  user->m_strText.Empty();
  EXPECT_EQ(tip(3).first, -1) << "command 102 has no string";

  CKitToolBar::m_bShowTooltips = FALSE;
  EXPECT_EQ(tip(0).first, -1);
  CKitToolBar::m_bShowTooltips = TRUE;
  // Without a tool info the answer is the command.
  EXPECT_EQ(bar_->OnToolHitTest(bar_->GetButton(2)->Rect().CenterPoint(), nullptr), INT_PTR(kSave));
  EXPECT_EQ(bar_->GetToolTip().GetToolCount(), 4) << "one tool per button that is no separator";
}

TEST_F(RoutingTest, FrameHooksAndUsage) {
  // The frame may give a button's tooltip text.
  frame_->tips[kSave] = "Save it all";
  NV_TOOLHIT ti{};
  EXPECT_EQ(bar_->OnToolHitTest(bar_->GetButton(2)->Rect().CenterPoint(), &ti), INT_PTR(kSave));
  EXPECT_STREQ(ti.lpszText, "Save it all");
  free(ti.lpszText);
  EXPECT_EQ(frame_->askedTips.size(), 1u);
  // Buttons ask the frame for their own tool hit.
  frame_->hitAnswer = 7;
  EXPECT_EQ(bar_->GetButton(0)->OnToolHitTest(bar_, nullptr), 7);
  EXPECT_EQ(frame_->askedHits, std::vector<const CKitToolbarButton*>{bar_->GetButton(0)});
  // User-defined toolbars are the frame's range of ids.
  EXPECT_FALSE(bar_->IsUserDefined());
  frame_->firstUserToolbar = 300;
  frame_->lastUserToolbar = 310;
  EXPECT_TRUE(bar_->IsUserDefined());

  // Every fired command is counted.
  kit::ProgramUsage usage;
  nv::test::Click(At(0).x, At(0).y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(usage->GetCount(kOpen), 1u);
  EXPECT_EQ(usage->GetTotal(), 1u);
}

// A button's tip goes when a popup menu opens (the menu covers what it
// points at) and when its bar is hidden (a floating bar closed by its
// caption), without waiting for its automatic pop.
TEST_F(RoutingTest, TheTipGoesWhenAMenuOpensOrTheBarHides) {
  CToolTipCtrl& tip = bar_->GetToolTip();
  // The mouse's messages reach the tip through the bar's pre-translation,
  // as in an application's loop.
  auto moveTo = [&](CPoint p) {
    nv::test::MouseMove(p.x, p.y);
    MSG m;
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!CWnd::WalkPreTranslateTree(frame_->GetSafeHwnd(), &m)) ::DispatchMessage(&m);
  };
  auto hover = [&](int index) {
    moveTo(Outside());
    moveTo(At(index));
    nv::test::RunFor(GetDoubleClickTime());
    return tip.IsWindowVisible() != FALSE;
  };
  ASSERT_TRUE(hover(0));
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenu(menu, MF_STRING, kSave, "&Save");
  auto* popup = new CKitPopupMenu;
  ASSERT_TRUE(popup->Create(frame_, 50, 120, menu));
  EXPECT_FALSE(tip.IsWindowVisible()) << "the menu opened";
  nv::test::RunFor(GetDoubleClickTime());
  EXPECT_FALSE(tip.IsWindowVisible()) << "and the tip stays away while the mouse stays";
  popup->DestroyWindow();
  ::DestroyMenu(menu);
  nv::test::RunUntilIdle();

  ASSERT_TRUE(hover(2));
  bar_->ShowWindow(SW_HIDE);
  nv::test::RunFor(200);
  EXPECT_FALSE(tip.IsWindowVisible()) << "the bar hid";
  bar_->ShowWindow(SW_SHOWNA);
  EXPECT_TRUE(hover(2)) << "the bar is back";
}

TEST_F(RoutingTest, HelpMode) {
  nv::test::SoundRecorder sounds;
  bar_->GetButton(2)->m_nID = 0xF060;
  CKitToolBar::SetHelpMode(TRUE);
  EXPECT_TRUE(CKitToolBar::IsHelpMode());
  frame_->prompts.clear();
  bar_->ShowCommandMessageString(kOpen);
  EXPECT_TRUE(frame_->prompts.empty()) << "no prompts in help mode";

  const CPoint empty(280, 10);
  EXPECT_EQ(bar_->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(empty.x, empty.y)), -1);
  EXPECT_EQ(sounds.Sounds().size(), 1u) << "a click beside every button beeps";
  EXPECT_TRUE(CKitToolBar::IsHelpMode());
  const CPoint system = bar_->GetButton(2)->Rect().CenterPoint();
  EXPECT_EQ(bar_->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(system.x, system.y)), 0x1EF06);
  EXPECT_FALSE(CKitToolBar::IsHelpMode()) << "a found help id ends help mode";

  // A maximized child's window buttons on a menu bar stand for their system
  // commands: minimize, restore and close.
  const struct {
    UINT command;
    LRESULT id;
  } children[] = {{SC_MINIMIZE, 0x1EF02}, {SC_RESTORE, 0x1EF12}, {SC_CLOSE, 0x1EF06}};
  const CRect place = bar_->GetButton(3)->Rect();
  for (const auto& c : children) {
    ASSERT_TRUE(bar_->RemoveButton(3));
    ASSERT_EQ(bar_->InsertButton(new CKitToolbarMenuButtonsButton(c.command), 3), 3);
    bar_->GetButton(3)->SetRect(place);
    CKitToolBar::SetHelpMode(TRUE);
    const CPoint at = place.CenterPoint();
    EXPECT_EQ(bar_->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(at.x, at.y)), c.id) << std::hex << c.command;
    CKitToolBar::SetHelpMode(FALSE);
  }
}

TEST_F(RoutingTest, ToolbarControlMessages) {
  EXPECT_EQ(bar_->SendMessage(TB_BUTTONCOUNT), 5);
  CRect rect;
  EXPECT_TRUE(bar_->SendMessage(TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect)));
  EXPECT_EQ(rect, bar_->GetButton(2)->Rect());

  const struct {
    int index;
    UINT style;
    BYTE state, fsStyle;
  } buttons[] = {
      {0, 0, TBSTATE_ENABLED, 0},
      {1, TBBS_SEPARATOR, TBSTATE_ENABLED, TBSTYLE_SEP},
      {2, TBBS_DISABLED, 0, 0},
      {3, TBBS_CHECKBOX | TBBS_CHECKED, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK},
      {4, TBBS_PRESSED | TBBS_INDETERMINATE, TBSTATE_ENABLED | TBSTATE_PRESSED | TBSTATE_INDETERMINATE, 0},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.index);
    bar_->GetButton(b.index)->m_nStyle = b.style;
    TBBUTTON info{};
    EXPECT_TRUE(bar_->SendMessage(TB_GETBUTTON, b.index, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.fsState, b.state);
    EXPECT_EQ(info.fsStyle, b.fsStyle);
    EXPECT_EQ(info.idCommand, static_cast<int>(bar_->GetItemID(b.index)));
  }

  bar_->SetButtonText(2, "Save as");
  EXPECT_EQ(bar_->SendMessage(TB_GETBUTTONTEXT, kSave, 0), 7) << "a null buffer asks for the length";
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(bar_->SendMessage(TB_GETBUTTONTEXT, kSave, reinterpret_cast<LPARAM>(buffer)), 7);
  EXPECT_STREQ(buffer, "Save as");
  EXPECT_EQ(bar_->SendMessage(TB_GETBUTTONTEXT, 4242, reinterpret_cast<LPARAM>(buffer)), -1);
}

// A button with a control window: the message handled now concerns the
// control when it was sent to it or names it as its first parameter.
class ControlButton : public CKitToolbarButton {
 public:
  HWND control = nullptr;
  HWND GetHwnd() override { return control; }
};

class Probe : public CWnd {
 public:
  CKitToolbarButton* button = nullptr;
  std::vector<BOOL> answers;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 7) {
      answers.push_back(CKitToolBar::IsButtonControlMessage(button));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(RoutingTest, MessagesOfAButtonsControl) {
  Probe control, other;
  ASSERT_TRUE(control.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10), frame_, 901));
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10), frame_, 902));
  ControlButton button;
  button.control = control.GetSafeHwnd();
  ControlButton plain;
  control.button = other.button = &button;
  control.SendMessage(WM_USER + 7);
  other.SendMessage(WM_USER + 7);
  other.SendMessage(WM_USER + 7, reinterpret_cast<WPARAM>(control.GetSafeHwnd()));
  EXPECT_EQ(control.answers, std::vector<BOOL>{TRUE});
  EXPECT_EQ(other.answers, (std::vector<BOOL>{FALSE, TRUE}));
  other.button = &plain;
  other.SendMessage(WM_USER + 7);
  EXPECT_EQ(other.answers.back(), FALSE) << "a button without a control";
  EXPECT_FALSE(CKitToolBar::IsButtonControlMessage(nullptr));
  control.DestroyWindow();
  other.DestroyWindow();
}

}  // namespace
