// Popup menus with the frames' managers and a framework frame: command
// delivery through the context menu manager, user tools in place of the
// Tools entry, and tear-off sub-menus that float a toolbar.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/usertest.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcontextmenu.h"
#include "kitframewnd.h"
#include "kitmenubar.h"
#include "kitcolormenubutton.h"
#include "kitcolorbar.h"
#include "kitpopupmenu.h"
#include "kittoolbarkit.h"
#include "kitusertools.h"
#include "menutestkit.h"

namespace {

using menutest::Commands;
using menutest::kFirst;
using menutest::Menu;
using menutest::MenuFrame;
using menutest::Texts;

const CRect kWork(0, 0, 800, 560);

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    const RECT screen{0, 0, 800, 600};
    ASSERT_TRUE(NvUserSetMonitors(1, &screen, &kWork));
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    CKitMenuBar::SetShowAllCommands(FALSE);
    frame_ = new MenuFrame;
    ASSERT_TRUE(frame_->Create(nullptr, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    const RECT screen{0, 0, 800, 600};
    NvUserSetMonitors(1, &screen, nullptr);
    NvClockSetManual(FALSE);
  }
  // A context menu (no parent button) at the screen point; null when it was not made.
  CKitPopupMenu* Open(HMENU menu, int x, int y, BOOL rightAligned = FALSE) {
    auto* popup = new CKitPopupMenu;
    popup->SetRightAligned(rightAligned);
    if (!popup->Create(frame_, x, y, menu)) return nullptr;
    nv::test::RunUntilIdle();
    return popup;
  }
  static CRect Window(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(r);
    return r;
  }
  static void Key(CKitPopupMenu* popup, UINT vk) {
    popup->SendMessage(WM_KEYDOWN, vk);
    nv::test::RunUntilIdle();
  }
  MenuFrame* frame_ = nullptr;
};

TEST_F(PopupTest, CommandsGoToTheCommandWindowTheTrackerOrTheOwner) {
  CFrameWnd* other = new kit::HookFrame;
  ASSERT_TRUE(other->Create(nullptr, "Other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100)));
  struct Recorder : public CWnd {
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
      commands.push_back(LOWORD(wParam));
      return TRUE;
    }
  } target;
  ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));

  auto* popup = new CKitPopupMenu;
  ASSERT_TRUE(popup->Create(&target, 50, 50, Commands(2), FALSE, TRUE)) << "the parent is the command window";
  Key(popup, VK_HOME);
  Key(popup, VK_RETURN);
  EXPECT_EQ(target.commands, (std::vector<UINT>{kFirst}));
  EXPECT_TRUE(frame_->commands.empty());

  // In the context-menu manager's tracking loop the command is its result.
  CKitContextMenuManager manager;
  popup = new CKitPopupMenu;
  popup->SetInTrackingLoop(TRUE);
  ASSERT_TRUE(popup->Create(frame_, 50, 50, Commands(2)));
  EXPECT_EQ(CKitPopupMenu::GetActiveMenu(), popup);
  nv::test::RunUntilIdle();
  Key(popup, VK_END);
  Key(popup, VK_RETURN);
  EXPECT_EQ(manager.m_nLastCommand, kFirst + 1);
  EXPECT_TRUE(frame_->commands.empty()) << "nothing posted";
  EXPECT_EQ(CKitPopupMenu::GetActiveMenu(), nullptr);

  // Otherwise to the bar's owner, the popup's parent window.
  popup = Open(Commands(2), 50, 50);
  ASSERT_NE(popup, nullptr);
  Key(popup, VK_END);
  Key(popup, VK_RETURN);
  EXPECT_EQ(frame_->commands, (std::vector<UINT>{kFirst + 1}));
  EXPECT_EQ(CKitPopupMenuBar::GetLastCommandIndex(), 1);
  target.DestroyWindow();
  other->DestroyWindow();
}

TEST_F(PopupTest, UserToolsTakeThePlaceOfTheToolsEntry) {
  CKitUserToolsManager tools(500, 600, 610);
  for (const char* label : {"Tool &A", "Tool &B"}) tools.CreateNewTool()->m_strLabel = label;
  CKitPopupMenu* popup =
      Open(Menu({{101, "&Open"}, {500, "Tools"}, {0, "-"}, {102, "E&xit"}, {500, "Tools again"}}), 50, 50);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Texts(*popup->GetMenuBar()), (std::vector<std::string>{"&Open", "-", "Tool &A", "Tool &B", "-", "E&xit"}))
      << "a separator before them, one after (not doubled), further entries removed";
  EXPECT_EQ(popup->GetMenuItem(2)->m_nID, 600u);
  popup->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
}

// A tear-off sub-menu inside a framework frame that can float bars.
class TearOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    frame_ = new CKitFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Tear", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(bar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP, 300));
    bar_.SetWindowPos(nullptr, 0, 0, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    HMENU items = Menu({{100, "&First"}, {101, "&Second"}});
    CKitToolbarMenuButton tools(0, items, -1, "&Tools");
    ::DestroyMenu(items);
    bar_.InsertButtonCopy(tools);
    button_ = static_cast<CKitToolbarMenuButton*>(bar_.GetButton(0));
    nv::test::RunUntilIdle();
    button_->SetRect(CRect(0, 0, 40, 22));
  }
  void TearDown() override {
    bar_.DestroyWindow();
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  CKitPopupMenu* OpenTools() {
    if (!button_->OpenPopupMenu(&bar_)) return nullptr;
    nv::test::RunUntilIdle();
    return button_->GetPopupMenu();
  }
  // Pressed on the popup's strip and dragged out of it; the drag runs its
  // own loop, so the release is queued first. The bar it made, by its id.
  static CKitToolBar* TearOff(CKitPopupMenu* popup, UINT id) {
    CRect strip = popup->m_rectTearOffStrip;
    popup->ClientToScreen(strip);
    nv::test::MouseDown(strip.CenterPoint().x, strip.CenterPoint().y);
    nv::test::RunUntilIdle();
    nv::test::MouseMove(strip.CenterPoint().x + 60, strip.CenterPoint().y + 80);
    nv::test::MouseUp(strip.CenterPoint().x + 60, strip.CenterPoint().y + 80);
    nv::test::RunUntilIdle();
    CKitToolBar* torn = nullptr;
    for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos;) {
      auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
      if (bar && static_cast<UINT>(bar->GetDlgCtrlID()) == id) torn = bar;
    }
    return torn;
  }
  // Its window goes (with the mini frame that holds it, if any).
  static void CloseTornOff(CKitToolBar* torn) {
    if (CWnd* mini = torn->GetParentMiniFrame(TRUE))
      mini->DestroyWindow();
    else
      torn->DestroyWindow();
    nv::test::RunUntilIdle();
  }

  CKitFrameWnd* frame_ = nullptr;
  CKitToolBar bar_;
  CKitToolbarMenuButton* button_ = nullptr;
};

TEST_F(TearOffTest, TheStripAddsTenPixelsAndFloatsAToolbar) {
  CKitPopupMenu* plain = OpenTools();
  ASSERT_NE(plain, nullptr);
  const int plainHeight = plain->GetFinalSize().cy;
  EXPECT_TRUE(plain->m_rectTearOffStrip.IsRectEmpty());
  button_->OnCancelMode();
  nv::test::RunUntilIdle();

  button_->SetTearOffId(777);
  CKitPopupMenu* popup = OpenTools();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetFinalSize().cy, plainHeight + 10);
  CRect strip = popup->m_rectTearOffStrip;
  ASSERT_FALSE(strip.IsRectEmpty());
  EXPECT_NE(popup->m_wndToolTip.GetSafeHwnd(), nullptr) << "the strip has its tooltip";
  popup->ClientToScreen(strip);
  EXPECT_EQ(popup->HitTestPoint(strip.CenterPoint()), CKitPopupMenu::AreaTearOffStrip);

  // Pressed on the strip and dragged out of it: a floating toolbar named
  // after the item.
  CKitToolBar* torn = TearOff(popup, 777);
  ASSERT_NE(torn, nullptr);
  CString name;
  torn->GetWindowText(name);
  EXPECT_EQ(std::string(name), "Tools");
  EXPECT_EQ(torn->GetCount(), 2);
  EXPECT_TRUE(torn->IsFloating());
  // The frame listed the bar and deletes it when it goes; its window may go
  // first (its mini frame takes it along).
  EXPECT_NE(frame_->GetFrameImpl()->m_listTearOffToolbars.Find(torn), nullptr);
  CloseTornOff(torn);
}

// A colour popup torn off in a framework frame: the frame lists the colour
// bar and owns it, so the bar's window going does not delete it (the frame
// does, once, when it goes).
TEST_F(TearOffTest, AColourBarTornOffIsDeletedOnceByItsFrame) {
  auto* colour = new CKitColorMenuButton(5000, "Fill");
  colour->EnableTearOff(779, 3, 2);
  bar_.InsertButton(colour);
  colour->SetRect(CRect(50, 0, 90, 22));
  nv::test::RunUntilIdle();
  ASSERT_TRUE(colour->OpenPopupMenu(&bar_));
  nv::test::RunUntilIdle();
  CKitPopupMenu* popup = colour->GetPopupMenu();
  ASSERT_NE(popup, nullptr);
  ASSERT_FALSE(popup->m_rectTearOffStrip.IsRectEmpty());
  CKitToolBar* torn = TearOff(popup, 779);
  ASSERT_NE(torn, nullptr);
  EXPECT_NE(DYNAMIC_DOWNCAST(CKitColorBar, torn), nullptr);
  EXPECT_NE(frame_->GetFrameImpl()->m_listTearOffToolbars.Find(torn), nullptr);
  CloseTornOff(torn);
  // Still the frame's, with no window: the frame deletes it in the tear-down.
  EXPECT_NE(frame_->GetFrameImpl()->m_listTearOffToolbars.Find(torn), nullptr);
  EXPECT_EQ(torn->GetSafeHwnd(), nullptr);
}

// Fault: a tear-off cancelled with Escape destroyed the new toolbar's window,
// which deletes the toolbar, and then deleted the toolbar once more.
TEST_F(TearOffTest, EscapeDuringTheDragLeavesNoToolbar) {
  button_->SetTearOffId(778);
  CKitPopupMenu* popup = OpenTools();
  ASSERT_NE(popup, nullptr);
  CRect strip = popup->m_rectTearOffStrip;
  popup->ClientToScreen(strip);
  nv::test::MouseDown(strip.CenterPoint().x, strip.CenterPoint().y);
  nv::test::RunUntilIdle();
  nv::test::MouseMove(strip.CenterPoint().x + 60, strip.CenterPoint().y + 80);
  nv::test::Key(VK_ESCAPE);
  nv::test::RunUntilIdle();
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos;) {
    auto* bar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    EXPECT_FALSE(bar != nullptr && bar->GetDlgCtrlID() == 778) << "the torn-off toolbar went";
  }
  nv::test::MouseUp(strip.CenterPoint().x + 60, strip.CenterPoint().y + 80);
  nv::test::RunUntilIdle();
  button_->OnCancelMode();
  nv::test::RunUntilIdle();
}

}  // namespace
