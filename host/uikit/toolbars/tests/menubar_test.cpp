// The menu bar: built from a frame menu, switching menus through the cache,
// the force flag, the help combo box, keyboard navigation, a maximized MDI
// child's buttons, owning no menu, and accessibility hit tests left of the
// primary monitor.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/usertest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitglobals.h"
#include "kitlocalres.h"
#include "kittoolbarkit.h"
#include "kittoolbars.h"
#include "menutestkit.h"

namespace {

using menutest::Menu;
using menutest::MenuFrame;
using menutest::Texts;

MSG KeyMsg(CWnd* wnd, UINT vk) {
  MSG msg{};
  msg.hwnd = wnd->GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  return msg;
}

HMENU FrameMenu() {
  return Menu({{(UINT)-1, "&File"}, {100, "&Open"}, {101, "&Save"}, {0, nullptr}, {0, "-"}, {120, "&Help"}});
}

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    frame_ = new MenuFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    menu_ = FrameMenu();
    ::SetMenu(frame_->GetSafeHwnd(), menu_);
    bar_ = new CKitMenuBar;
    ASSERT_TRUE(bar_->Create(frame_));
    bar_->SetWindowPos(nullptr, 0, 0, 600, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    if (bar_) {
      bar_->DestroyWindow();
      delete bar_;
    }
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    ::DestroyMenu(menu_);  // the frame's menu: its owner destroys it
    NvClockSetManual(FALSE);
  }
  BOOL Press(UINT vk) {
    MSG msg = KeyMsg(bar_, vk);
    const BOOL used = bar_->PreTranslateMessage(&msg);
    nv::test::RunUntilIdle();
    return used;
  }
  MenuFrame* frame_ = nullptr;
  CKitMenuBar* bar_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(MenuBarTest, BuiltFromTheFrameMenu) {
  EXPECT_EQ(::GetMenu(frame_->GetSafeHwnd()), nullptr) << "the bar stands in for the frame's menu";
  EXPECT_EQ(bar_->GetDefaultMenu(), menu_);
  EXPECT_EQ(bar_->GetCurrentMenu(), menu_);
  EXPECT_EQ(Texts(*bar_), (std::vector<std::string>{"&File", "-", "&Help"}));
  auto* file = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, bar_->GetButton(0));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetCommands().GetCount(), 2);
  CKitToolbarButton* help = bar_->GetButton(2);
  EXPECT_FALSE(help->IsKindOf(RUNTIME_CLASS(CKitToolbarMenuButton))) << "a command is a plain text button";
  EXPECT_TRUE(help->m_bShowText);
  EXPECT_FALSE(help->m_bShowImage);
  CKitToolbarButton* found = nullptr;
  EXPECT_TRUE(bar_->m_mapMnemonics.Lookup('F', found) && found == file);
  EXPECT_TRUE(bar_->m_mapMnemonics.Lookup('H', found) && found == help);
  CString text;
  EXPECT_TRUE(CKitMenuBar::FindMenuItemText(menu_, 101, text));
  EXPECT_EQ(std::string(text), "&Save");
}

// Customizing the bar: a menu title is edited as a menu item (its image and
// text choices greyed, its text kept on); a command put on the bar is edited
// as a button, which may show an image.
TEST_F(MenuBarTest, CustomizingEditsTitlesAsMenuItemsAndCommandsAsButtons) {
  CKitToolbarButton* file = bar_->GetButton(0);
  CKitToolbarButton* help = bar_->GetButton(2);
  EXPECT_TRUE(bar_->IsMenuMode(file));
  EXPECT_FALSE(bar_->IsMenuMode(help));
  constexpr UINT kImage = 16914, kText = 16915, kImageAndText = 16916;
  for (CKitToolbarButton* button : {file, help}) {
    SCOPED_TRACE(std::string(button->m_strText));
    CMenu menu;
    {
      CKitLocalResource framework;
      ASSERT_TRUE(menu.LoadMenu(16102));
    }
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(bar_->PrepareCustomizeMenu(button, popup));
    const bool greyed = button == file;
    for (UINT id : {kImage, kText, kImageAndText})
      EXPECT_EQ((popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0, greyed) << id;
  }
  // The menu bar is not offered in the frame's menu of bars.
  EXPECT_FALSE(bar_->CanShowOnBarMenu());
}

TEST_F(MenuBarTest, TheHelpComboStandsLastAtTheRightEdge) {
  EXPECT_EQ(bar_->FindHelpComboBox(), nullptr);
  bar_->SetHelpComboBox(130, "Type a question", 0);
  EXPECT_EQ(bar_->FindHelpComboBox(), nullptr) << "it comes with the next build";
  bar_->CreateFromMenu(menu_, FALSE, TRUE);
  CHelpComboBoxButton* help = bar_->FindHelpComboBox();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(bar_->ButtonToIndex(help), 3) << "after the last menu item";
  EXPECT_STREQ(help->GetPromptText(), "Type a question");
  bar_->CreateFromMenu(menu_, FALSE, TRUE);
  help = bar_->FindHelpComboBox();
  EXPECT_EQ(bar_->GetCount(), 4) << "a rebuild adds no second one";

  bar_->PositionButtons();
  CRect client;
  bar_->GetClientRect(client);
  EXPECT_EQ(help->Rect().right, client.right) << "at the right edge";
  EXPECT_EQ(help->Rect().Width(), 150) << "width 0 is the combo box default";
  EXPECT_TRUE(help->GetEditWindow()->IsWindowVisible());

  // Nothing is dropped after it, wherever the point.
  CRect mark;
  const int y = help->Rect().CenterPoint().y;
  for (int x : {help->Rect().left + 2, help->Rect().right - 2, bar_->GetButton(2)->Rect().right + 1})
    EXPECT_EQ(bar_->FindDropIndex(CPoint(x, y), mark), 3) << x;
  EXPECT_EQ(bar_->FindDropIndex(CPoint(1, y), mark), 0);

  // On a vertical bar it has no room.
  bar_->SetBarAlignment(CBRS_ALIGN_LEFT);
  bar_->PositionButtons();
  EXPECT_TRUE(help->Rect().IsRectEmpty());
}

TEST_F(MenuBarTest, SwitchingMenusKeepsEachMenusButtons) {
  HMENU other = Menu({{(UINT)-1, "&Edit"}, {110, "&Cut"}, {0, nullptr}, {(UINT)-1, "&View"}, {111, "&Zoom"}, {0, nullptr}});
  bar_->GetButton(2)->m_strText = "Custom &Help";  // a customization of menu A
  bar_->CreateFromMenu(other, FALSE, FALSE);
  EXPECT_EQ(Texts(*bar_), (std::vector<std::string>{"&Edit", "&View"}));
  bar_->CreateFromMenu(menu_, FALSE, FALSE);
  EXPECT_EQ(Texts(*bar_), (std::vector<std::string>{"&File", "-", "Custom &Help"})) << "from the cache, not rebuilt";

  // The same menu again changes nothing; the force flag rebuilds it.
  bar_->CreateFromMenu(menu_, FALSE, FALSE);
  EXPECT_EQ(Texts(*bar_)[2], "Custom &Help");
  bar_->CreateFromMenu(menu_, FALSE, TRUE);
  EXPECT_EQ(Texts(*bar_)[2], "&Help");
  ::DestroyMenu(other);
}

TEST_F(MenuBarTest, KeyboardMovesWrapsAndOpens) {
  bar_->SetFocus();
  nv::test::RunUntilIdle();
  EXPECT_EQ(bar_->m_iHotButton, 0) << "the first title is hot with the focus";
  Press(VK_LEFT);
  EXPECT_EQ(bar_->m_iHotButton, 2) << "Left from the first wraps to the last";
  Press(VK_RIGHT);
  EXPECT_EQ(bar_->m_iHotButton, 0);

  // Enter on a command title sends its command.
  bar_->m_iHotButton = 2;
  EXPECT_TRUE(Press(VK_RETURN));
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{120}));

  // Enter on a menu title opens it; its keys then go to the popup.
  bar_->m_iHotButton = 0;
  EXPECT_TRUE(Press(VK_RETURN));
  auto* file = static_cast<CKitToolbarMenuButton*>(bar_->GetButton(0));
  ASSERT_NE(file->GetPopupMenu(), nullptr);
  EXPECT_EQ(bar_->GetOpenPopupChainEnd(), file->GetPopupMenu());
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{120, 101}));
  EXPECT_EQ(file->GetPopupMenu(), nullptr) << "the command closed the menu";

  // Right to left: Left moves right.
  bar_->ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  bar_->m_iHotButton = 0;
  Press(VK_LEFT);
  EXPECT_EQ(bar_->m_iHotButton, 1);
  bar_->ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
}

// With the focus on the bar, a title's letter opens it; Ctrl with that
// letter is an accelerator and opens nothing.
TEST_F(MenuBarTest, ALettersTitleOpensUnlessCtrlIsHeld) {
  bar_->SetFocus();
  nv::test::RunUntilIdle();
  auto* file = static_cast<CKitToolbarMenuButton*>(bar_->GetButton(0));
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  Press('F');
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
  EXPECT_EQ(file->GetPopupMenu(), nullptr);
  EXPECT_TRUE(frame_->commands.empty());

  EXPECT_TRUE(Press('F'));
  ASSERT_NE(file->GetPopupMenu(), nullptr);
  file->GetPopupMenu()->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

TEST_F(MenuBarTest, TheBarOwnsNoMenu) {
  // Fault: the bar destroyed the frame's menu with itself, and the frame
  // destroyed it again.
  bar_->DestroyWindow();
  delete bar_;
  bar_ = nullptr;
  EXPECT_TRUE(::IsMenu(menu_)) << "the frame's menu outlives the bar";

  // The other order: the owner destroys its menu while the bar still shows it.
  HMENU second = FrameMenu();
  bar_ = new CKitMenuBar;
  ASSERT_TRUE(bar_->Create(frame_));
  bar_->CreateFromMenu(second, TRUE, FALSE);
  ::DestroyMenu(second);
  bar_->DestroyWindow();
  delete bar_;
  bar_ = nullptr;
  EXPECT_FALSE(::IsMenu(second));
}

TEST_F(MenuBarTest, AccessibilityHitTestsLeftOfThePrimaryMonitor) {
  // Fault: the point was unpacked unsigned, and points left of or above the
  // primary monitor hit the wrong item.
  const RECT monitors[] = {{0, 0, 800, 600}, {-800, -200, 0, 600}};
  ASSERT_TRUE(NvUserSetMonitors(2, monitors, nullptr));
  frame_->SetWindowPos(nullptr, -700, -150, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  nv::test::RunUntilIdle();
  const UINT message = ::RegisterWindowMessage("KITM_ACCHITTEST");
  for (int index : {0, 2}) {
    CPoint at = bar_->GetButton(index)->Rect().CenterPoint();
    bar_->ClientToScreen(&at);
    ASSERT_LT(at.x, 0);
    ASSERT_LT(at.y, 0);
    EXPECT_EQ(bar_->SendMessage(message, 0, MAKELPARAM(at.x, at.y)), index);
  }
  // The same for a popup menu.
  auto* popup = new CKitPopupMenu;
  ASSERT_TRUE(popup->Create(frame_, -500, -100, Menu({{100, "One"}, {101, "Two"}})));
  CPoint at = popup->GetMenuBar()->GetButton(1)->Rect().CenterPoint();
  popup->GetMenuBar()->ClientToScreen(&at);
  EXPECT_EQ(popup->SendMessage(message, 0, MAKELPARAM(at.x, at.y)), 1);
  EXPECT_EQ(popup->SendMessage(::RegisterWindowMessage("KITM_ACCGETSTATE"), 5, 0), -1);
  EXPECT_EQ(popup->SendMessage(::RegisterWindowMessage("KITM_ACCGETSTATE"), 1, 0), 0);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
  const RECT screen{0, 0, 800, 600};
  NvUserSetMonitors(1, &screen, nullptr);
}

// What the accessibility service was last asked for.
struct AccRequest {
  DWORD bar, wParam, lParam, one, menu;
};
AccRequest g_accRequest{};
LPARAM g_accObject = 0;
int g_accCalls = 0;
LRESULT RecordAccRequest(void* pRequest, LPARAM value) {
  ++g_accCalls;
  g_accRequest = *static_cast<AccRequest*>(pRequest);
  g_accObject = value;
  return 0x5A5A;
}

// WM_GETOBJECT for the client area asks the accessibility service with the
// bar's request and its accessible object; any other object, or no
// service, gets 0.
TEST_F(MenuBarTest, AccessibleObjectRequestsGoToTheService) {
  int object = 0;
  bar_->m_pAccObject = &object;
  EXPECT_EQ(bar_->SendMessage(WM_GETOBJECT, 7, static_cast<LPARAM>(OBJID_CLIENT)), 0) << "no service";
  globalData.pfnGetAccObjectLresult = RecordAccRequest;
  g_accCalls = 0;
  EXPECT_EQ(bar_->SendMessage(WM_GETOBJECT, 7, static_cast<LPARAM>(OBJID_CLIENT - 1)), 0);
  EXPECT_EQ(g_accCalls, 0);
  EXPECT_EQ(bar_->SendMessage(WM_GETOBJECT, 7, static_cast<LPARAM>(OBJID_CLIENT)), 0x5A5A);
  EXPECT_EQ(g_accCalls, 1);
  EXPECT_EQ(g_accRequest.bar, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(bar_)));
  EXPECT_EQ(g_accRequest.wParam, 7u);
  EXPECT_EQ(g_accRequest.lParam, static_cast<DWORD>(OBJID_CLIENT));
  EXPECT_EQ(g_accRequest.one, 1u);
  EXPECT_EQ(g_accRequest.menu, 0u) << "the bar window has no menu";
  EXPECT_EQ(g_accObject, reinterpret_cast<LPARAM>(&object));
  globalData.pfnGetAccObjectLresult = nullptr;
  bar_->m_pAccObject = nullptr;
}

// A new menu font lays every toolbar out again in it; a missing font
// changes nothing.
TEST_F(MenuBarTest, TheMenuFontLaysEveryToolbarOutAgain) {
  LOGFONT old{};
  ASSERT_NE(CKitMenuBar::GetMenuFont(TRUE).GetLogFont(&old), 0);
  const int height = bar_->CalcFixedLayout(FALSE, TRUE).cy;
  EXPECT_FALSE(CKitMenuBar::SetMenuFont(nullptr, TRUE));
  LOGFONT big = old;
  big.lfHeight = old.lfHeight < 0 ? old.lfHeight * 3 : -36;
  ASSERT_TRUE(CKitMenuBar::SetMenuFont(&big, TRUE));
  LOGFONT now{};
  CKitMenuBar::GetMenuFont(TRUE).GetLogFont(&now);
  EXPECT_EQ(now.lfHeight, big.lfHeight);
  EXPECT_GT(bar_->CalcFixedLayout(FALSE, TRUE).cy, height);
  EXPECT_EQ(&CKitMenuBar::GetMenuFont(FALSE), &globalData.fontVert);
  ASSERT_TRUE(CKitMenuBar::SetMenuFont(&old, TRUE));
  EXPECT_EQ(bar_->CalcFixedLayout(FALSE, TRUE).cy, height);
}

TEST(MenuBarStatics, TheDocumentTypesMenuIdIsItsResourceId) {
  CSingleDocTemplate docType(0x7F01, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView));
  EXPECT_EQ(CKitMenuBar::GetDocTemplateMenuResId(&docType), 0x7F01u);
}

// ---------------------------------------------------------------- a maximized MDI child

class MdiMenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    frame_ = new CMDIFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
    menu_ = FrameMenu();
    bar_ = new CKitMenuBar;
    ASSERT_TRUE(bar_->Create(frame_));
    bar_->CreateFromMenu(menu_, TRUE, FALSE);
    bar_->SetWindowPos(nullptr, 0, 0, 640, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    bar_->DestroyWindow();
    delete bar_;
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    ::DestroyMenu(menu_);
    NvClockSetManual(FALSE);
  }
  CMDIChildWnd* Child(DWORD style) {
    auto* child = new CMDIChildWnd;
    EXPECT_TRUE(child->Create(nullptr, "child", WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 300, 200), frame_));
    frame_->MDIMaximize(child);
    nv::test::RunUntilIdle();
    return child;
  }
  std::vector<UINT> WindowCommands() const {
    std::vector<UINT> out;
    for (int i = 0; i < bar_->GetCount(); ++i)
      if (auto* b = DYNAMIC_DOWNCAST(CKitToolbarMenuButtonsButton, bar_->GetButton(i))) out.push_back(b->m_nSystemCommand);
    return out;
  }
  CMDIFrameWnd* frame_ = nullptr;
  CKitMenuBar* bar_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(MdiMenuBarTest, ChildButtonsComeAndGo) {
  CMDIChildWnd* child = Child(WS_OVERLAPPEDWINDOW);
  bar_->SetMaximizedChild(TRUE, child);
  EXPECT_TRUE(bar_->GetButton(0)->IsKindOf(RUNTIME_CLASS(CKitToolbarSystemMenuButton)));
  EXPECT_EQ(WindowCommands(), (std::vector<UINT>{SC_MINIMIZE, SC_RESTORE, SC_CLOSE}));
  EXPECT_EQ(bar_->GetCount(), 3 + 1 + 3);
  // At the far right, one button size apart plus a pixel.
  CRect client;
  bar_->GetClientRect(client);
  const int n = bar_->GetCount();
  const CSize size = bar_->m_sizeChildButton;
  EXPECT_EQ(bar_->GetButton(n - 1)->Rect().right, client.right);
  EXPECT_EQ(bar_->GetButton(n - 2)->Rect().right, client.right - size.cx - 1);
  EXPECT_EQ(bar_->GetChildButton(SC_RESTORE, TRUE), bar_->GetButton(n - 2));
  EXPECT_EQ(bar_->GetChildButton(0, FALSE), bar_->GetButton(n - 3));
  EXPECT_EQ(bar_->GetMenuItem(0), bar_->GetButton(1)) << "the system-menu button is skipped";

  // The same menu again while maximized: the buttons come back from the
  // frame's active child at once.
  bar_->CreateFromMenu(menu_, FALSE, FALSE);
  EXPECT_EQ(WindowCommands(), (std::vector<UINT>{SC_MINIMIZE, SC_RESTORE, SC_CLOSE}));

  // Restored, with a chevron at the end: exactly the child's buttons go.
  bar_->EnableCustomizeButton(TRUE, 500, "Customize...");
  bar_->SetMaximizedChild(FALSE);
  bar_->SetMaximizedChild(TRUE, child);
  EXPECT_TRUE(bar_->GetButton(bar_->GetCount() - 1)->IsKindOf(RUNTIME_CLASS(CCustomizeButton)));
  bar_->SetMaximizedChild(FALSE);
  EXPECT_EQ(Texts(*bar_), (std::vector<std::string>{"&File", "-", "&Help", "Toolbar Options"}));
  EXPECT_TRUE(WindowCommands().empty());
}

TEST_F(MdiMenuBarTest, TheHelpComboStandsLeftOfTheChildButtons) {
  bar_->SetHelpComboBox(130, nullptr, 90);
  bar_->CreateFromMenu(menu_, FALSE, TRUE);
  CMDIChildWnd* child = Child(WS_OVERLAPPEDWINDOW);
  bar_->SetMaximizedChild(TRUE, child);
  CHelpComboBoxButton* help = bar_->FindHelpComboBox();
  ASSERT_NE(help, nullptr);
  const int n = bar_->GetCount();
  const CRect minimize = bar_->GetButton(n - 3)->Rect();
  EXPECT_EQ(help->Rect().right, minimize.left);
  EXPECT_EQ(help->Rect().Width(), 90);

  CRect mark;
  const int y = bar_->GetButton(1)->Rect().CenterPoint().y;
  EXPECT_EQ(bar_->FindDropIndex(CPoint(0, y), mark), -1) << "the system-menu icon keeps its place";
  EXPECT_EQ(bar_->FindDropIndex(CPoint(bar_->GetButton(n - 1)->Rect().right - 1, y), mark),
            bar_->ButtonToIndex(help))
      << "never among the child's buttons, never after the help combo box";
  bar_->SetMaximizedChild(FALSE);
}

TEST_F(MdiMenuBarTest, GreyCloseAndNoSystemMenu) {
  CMDIChildWnd* child = Child(WS_OVERLAPPEDWINDOW);
  ::EnableMenuItem(child->GetSystemMenu(FALSE)->GetSafeHmenu(), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  bar_->SetMaximizedChild(TRUE, child);
  CKitToolbarButton* close = bar_->GetChildButton(SC_CLOSE, TRUE);
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->m_nStyle & TBBS_DISABLED);
  // A double click on the icon does not close a child whose close is grey.
  const HWND hwnd = child->GetSafeHwnd();
  bar_->GetButton(0)->OnDblClk(bar_);
  nv::test::RunUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd));
  bar_->SetMaximizedChild(FALSE);

  CMDIChildWnd* plain = Child(WS_CAPTION);
  plain->ModifyStyle(WS_SYSMENU, 0);
  bar_->SetMaximizedChild(TRUE, plain);
  EXPECT_TRUE(WindowCommands().empty()) << "no system menu: no buttons";
  EXPECT_FALSE(bar_->GetButton(0)->IsKindOf(RUNTIME_CLASS(CKitToolbarSystemMenuButton)));
}

TEST_F(MdiMenuBarTest, WindowButtonsAndTheSystemMenuReachTheChild) {
  CMDIChildWnd* child = Child(WS_OVERLAPPEDWINDOW);
  bar_->SetMaximizedChild(TRUE, child);
  ASSERT_TRUE(::IsZoomed(child->GetSafeHwnd()));
  // The restore button: the child hears SC_RESTORE.
  EXPECT_TRUE(bar_->InterceptButtonCommand(bar_->GetChildButton(SC_RESTORE, TRUE)));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsZoomed(child->GetSafeHwnd()));
  EXPECT_FALSE(bar_->InterceptButtonCommand(bar_->GetButton(1))) << "menu items are not window buttons";

  // Maximized again: Restore chosen from the icon's system menu goes to the
  // frame as a command and on to the child through the frame's defaults.
  frame_->MDIMaximize(child);
  nv::test::RunUntilIdle();
  auto* icon = static_cast<CKitToolbarSystemMenuButton*>(bar_->GetButton(0));
  ASSERT_TRUE(icon->OpenPopupMenu(bar_));
  CKitPopupMenu* popup = icon->GetPopupMenu();
  ASSERT_NE(popup, nullptr);
  const int restore = popup->GetMenuBar()->CommandToIndex(SC_RESTORE);
  ASSERT_GE(restore, 0);
  popup->GetMenuBar()->m_iHotButton = restore;
  popup->SendMessage(WM_KEYDOWN, VK_RETURN);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(::IsZoomed(child->GetSafeHwnd()));
}

}  // namespace

namespace {

// Menus of the menu bar fold their rarely used commands away.
class RecentlyUsedTest : public MenuBarTest {
 protected:
  void SetUp() override {
    MenuBarTest::SetUp();
    usage_.Frequent({100});  // Open is used; Save is rare
    CKitToolBar::m_lstBasicCommands.AddTail(999u);
    CKitMenuBar::SetRecentlyUsedMenus(TRUE);
    CKitMenuBar::SetShowAllCommands(FALSE);
  }
  void TearDown() override {
    CKitToolBar::m_lstBasicCommands.RemoveAll();
    CKitMenuBar::SetShowAllCommands(FALSE);
    MenuBarTest::TearDown();
  }
  CKitPopupMenu* OpenFile() {
    auto* file = static_cast<CKitToolbarMenuButton*>(bar_->GetButton(0));
    bar_->m_iHotButton = 0;
    Press(VK_RETURN);
    return file->GetPopupMenu();
  }
  kit::ProgramUsage usage_;
};

TEST_F(RecentlyUsedTest, HiddenCommandsShowOnRequest) {
  CKitPopupMenu* popup = OpenFile();
  ASSERT_NE(popup, nullptr);
  CKitPopupMenuBar* items = popup->GetMenuBar();
  ASSERT_EQ(items->GetCount(), 2) << "Open and the show-all item";
  EXPECT_TRUE(items->GetButton(1)->IsKindOf(RUNTIME_CLASS(CKitShowAllButton)));
  EXPECT_FALSE(items->IsAllCommandsShown());

  // Ctrl+Down shows everything, at the same place.
  const CPoint at = popup->GetScreenPos();
  ::SetKeyboardState(nullptr);
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  popup->SendMessage(WM_KEYDOWN, VK_DOWN);
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
  nv::test::RunUntilIdle();
  EXPECT_EQ(items->GetCount(), 2) << "Open and Save";
  EXPECT_TRUE(items->IsAllCommandsShown());
  EXPECT_EQ(popup->GetScreenPos(), at);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
  CKitMenuBar::SetShowAllCommands(FALSE);

  // The mnemonic of a hidden command runs it.
  popup = OpenFile();
  ASSERT_NE(popup, nullptr);
  popup->SendMessage(WM_KEYDOWN, 'S');
  nv::test::RunUntilIdle();
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{101}));
}

TEST_F(RecentlyUsedTest, RestingOnTheTitleExpandsTheMenu) {
  auto* file = static_cast<CKitToolbarMenuButton*>(bar_->GetButton(0));
  CPoint title = file->Rect().CenterPoint();
  bar_->ClientToScreen(&title);
  nv::test::MouseMove(title.x, title.y);
  nv::test::RunUntilIdle();
  CKitPopupMenu* popup = OpenFile();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->GetMenuBar()->IsAllCommandsShown());
  nv::test::RunFor(5000, 100);
  ASSERT_EQ(file->GetPopupMenu(), popup);
  EXPECT_TRUE(popup->GetMenuBar()->IsAllCommandsShown()) << "after 5 s on the title";
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

}  // namespace
