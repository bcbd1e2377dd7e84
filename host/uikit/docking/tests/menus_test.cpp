// The bars' menus: the position menu's enabled and checked items, the
// control-bar menu's items, commands and check marks through the frame's
// routing, and the caption menu button drawn pushed while its menu is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitdockkit.h"
#include "kitdockmanager.h"
#include "kitframes.h"
#include "kittoolbar.h"

namespace {

using Items = std::vector<kit::ScriptedMenuManager::Item>;

// A bar whose answers the position menu reads can be set.
class PositionBar : public kit::SizedBar {
 public:
  PositionBar() : kit::SizedBar(CSize(100, 24)) {}
  BOOL IsAutoHideMode() const override { return autoHide; }
  BOOL autoHide = FALSE;
};

std::string Flags(const Items& items) {
  // Per item: E enabled or - disabled, then C when checked.
  std::string out;
  for (const auto& item : items) {
    out += item.enabled ? 'E' : '-';
    if (item.checked) out += 'C';
    out += ' ';
  }
  return out;
}

TEST(PositionMenuTest, EnabledAndCheckedItemsFollowTheBarsState) {
  kit::KitFrameHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::ScriptedMenuManager menus;
  struct Case {
    const char* what;
    DWORD kitStyle;
    DWORD sides;
    BOOL autoHide;
    BOOL floating;
    std::string flags;  // Floating, Docking, Auto Hide, Hide
  } cases[] = {
      {"docked, may float and close", BAR_STYLE_FLOAT | BAR_STYLE_CLOSE, CBRS_ALIGN_ANY, FALSE, FALSE, "E EC - E "},
      {"docked, may not float", BAR_STYLE_CLOSE, CBRS_ALIGN_ANY, FALSE, FALSE, "- EC - E "},
      {"may auto-hide", BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE, CBRS_ALIGN_ANY, FALSE, FALSE, "E EC E - "},
      {"in auto-hide mode", BAR_STYLE_ALL, CBRS_ALIGN_ANY, TRUE, FALSE, "- - EC - "},
      {"floating", BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE | BAR_STYLE_CLOSE, CBRS_ALIGN_ANY, FALSE, TRUE, "EC E - E "},
      {"docks nowhere but floats", BAR_STYLE_FLOAT, 0, FALSE, FALSE, "E -C - - "},
  };
  UINT id = 300;
  for (const Case& c : cases) {
    PositionBar bar;
    bar.recordFloats = false;
    ASSERT_TRUE(bar.Create(host.get(), id++));
    bar.SetControlBarStyle(c.kitStyle | BAR_STYLE_FLOAT);
    host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    if (c.floating) {
      ASSERT_TRUE(bar.FloatControlBar(CRect(100, 100, 200, 130), DOCK_BY_NONE, TRUE));
    }
    bar.SetControlBarStyle(c.kitStyle);
    bar.SetEnabledAlignment(c.sides);
    bar.autoHide = c.autoHide;
    menus.menus.clear();
    EXPECT_TRUE(bar.OnShowPositionMenu(CPoint(50, 50))) << c.what;
    ASSERT_EQ(menus.menus.size(), 1u) << c.what;
    const Items& items = menus.menus[0];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "&Floating");
    EXPECT_EQ(items[3].text, "&Hide");
    EXPECT_EQ(Flags(items), c.flags) << c.what;
    // The menu is gone once the choice is made.
    EXPECT_FALSE(::IsMenu(menus.handles[0])) << c.what;
    if (c.floating) bar.DestroyWindow();
  }

  // A bar that docks nowhere and cannot float shows no menu.
  PositionBar stuck;
  ASSERT_TRUE(stuck.Create(host.get(), 399));
  stuck.SetControlBarStyle(0);
  stuck.SetEnabledAlignment(0);
  menus.menus.clear();
  EXPECT_FALSE(stuck.OnShowPositionMenu(CPoint(50, 50)));
  EXPECT_TRUE(menus.menus.empty());
}

TEST(PositionMenuTest, ChoosingFloatingFloatsAtTheRecentPlace) {
  kit::KitFrameHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::ScriptedMenuManager menus;
  PositionBar bar;
  bar.recordFloats = false;
  ASSERT_TRUE(bar.Create(host.get(), 310));
  host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  bar.GetRecentDockInfo().m_rectRecentFloatingRect = CRect(200, 150, 330, 200);
  menus.answer = static_cast<UINT>(-102);
  ASSERT_TRUE(bar.OnShowPositionMenu(CPoint(10, 10)));
  ASSERT_TRUE(bar.IsFloating());
  CRect frame;
  bar.GetParentMiniFrame(TRUE)->GetWindowRect(frame);
  EXPECT_EQ(frame.TopLeft(), CPoint(200, 150));
  // And "&Docking" puts it back.
  menus.answer = static_cast<UINT>(-103);
  ASSERT_TRUE(bar.OnShowPositionMenu(CPoint(10, 10)));
  EXPECT_TRUE(bar.IsDocked());
}

class ControlBarMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    for (CKitControlBar* bar : {static_cast<CKitControlBar*>(&tool1_), static_cast<CKitControlBar*>(&tool2_),
                                static_cast<CKitControlBar*>(&pane_), static_cast<CKitControlBar*>(&hidden_)}) {
      ASSERT_TRUE(bar->CWnd::Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), host_.get(),
                                    next_++));
      ASSERT_TRUE(host_.manager().AddControlBar(bar));
    }
    tool1_.SetWindowText("Standard");
    tool2_.SetWindowText("Format");
    pane_.SetWindowText("Output");
    hidden_.SetWindowText("Status");
  }
  std::vector<std::string> Texts(const Items& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.separator ? "-" : item.text);
    return out;
  }

  class Unlisted : public CKitControlBar {
   public:
    BOOL CanShowOnBarMenu() const override { return FALSE; }
  };

  kit::KitFrameHost host_{CSize(400, 300)};
  kit::ScriptedMenuManager menus_;
  CKitToolBar tool1_, tool2_;
  CKitControlBar pane_;
  Unlisted hidden_;
  UINT next_ = 500;
};

TEST_F(ControlBarMenuTest, ItemsListToolbarsFirstThenTheOtherBars) {
  // Disabled (the initial state): nothing shows and no command is taken.
  host_.manager().OnControlBarContextMenu(CPoint(20, 20));
  EXPECT_TRUE(menus_.menus.empty());
  EXPECT_FALSE(host_.manager().ProcessControlBarContextMenuCommand(500, 0, nullptr, nullptr));

  struct Case {
    UINT customize;
    BOOL toolbarsOnly;
    std::vector<std::string> texts;
  } cases[] = {
      {0, FALSE, {"Standard", "Format", "-", "Output"}},
      {0, TRUE, {"Standard", "Format"}},
      {900, FALSE, {"Standard", "Format", "-", "Output", "-", "Customize..."}},
  };
  for (const Case& c : cases) {
    host_.manager().EnableControlBarContextMenu(TRUE, c.customize, "Customize...", c.toolbarsOnly);
    CMenu menu;
    menu.CreatePopupMenu();
    host_.manager().BuildControlBarsMenu(menu, c.toolbarsOnly);
    menus_.TrackPopupMenu(menu.GetSafeHmenu(), 0, 0, host_.get());
    EXPECT_EQ(Texts(menus_.menus.back()), c.texts);
  }

  // Without toolbars there is no separator before the first other bar; a
  // destroyed bar is left out.
  tool1_.DestroyWindow();
  tool2_.DestroyWindow();
  host_.manager().EnableControlBarContextMenu(TRUE, 0, nullptr, FALSE);
  CMenu menu;
  menu.CreatePopupMenu();
  host_.manager().BuildControlBarsMenu(menu, FALSE);
  menus_.TrackPopupMenu(menu.GetSafeHmenu(), 0, 0, host_.get());
  EXPECT_EQ(Texts(menus_.menus.back()), std::vector<std::string>{"Output"});
}

TEST_F(ControlBarMenuTest, CommandsToggleBarsThroughTheFramesRouting) {
  host_.manager().EnableControlBarContextMenu(TRUE, 0, nullptr, FALSE);
  const UINT paneId = static_cast<UINT>(pane_.GetDlgCtrlID());
  pane_.ShowWindow(SW_HIDE);
  // While the menu is open, the items' check marks follow the bars.
  struct Check : CCmdUI {
    int checked = -1;
    void SetCheck(int nCheck) override { checked = nCheck; }
  };
  int toolChecked = -1, paneChecked = -1;
  menus_.whileOpen = [&] {
    Check tool, pane;
    tool.m_nID = static_cast<UINT>(tool1_.GetDlgCtrlID());
    pane.m_nID = paneId;
    host_->OnCmdMsg(tool.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &tool, nullptr);
    host_->OnCmdMsg(paneId, static_cast<int>(CN_UPDATE_COMMAND_UI), &pane, nullptr);
    toolChecked = tool.checked;
    paneChecked = pane.checked;
  };
  menus_.answer = paneId;

  CPoint at(30, 30);
  pane_.ClientToScreen(&at);
  pane_.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane_.GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  ASSERT_EQ(menus_.menus.size(), 1u);
  EXPECT_EQ(toolChecked, 1);
  EXPECT_EQ(paneChecked, 0);
  // The menu closed and its handle went with it; no update is answered now.
  EXPECT_FALSE(host_.manager().IsContextMenuOpen());
  EXPECT_FALSE(::IsMenu(menus_.handles[0]));
  Check late;
  EXPECT_FALSE(host_->OnCmdMsg(paneId, static_cast<int>(CN_UPDATE_COMMAND_UI), &late, nullptr));

  // The chosen command arrives through the frame and shows the bar.
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  EXPECT_TRUE(pane_.IsWindowVisible());
  // A second command for it finds the map used up.
  EXPECT_FALSE(host_->OnCmdMsg(paneId, 0, nullptr, nullptr));
  EXPECT_TRUE(pane_.IsWindowVisible());

  // A frame that refuses the menu gets none.
  host_->refuseMenu = true;
  pane_.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane_.GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  EXPECT_EQ(menus_.menus.size(), 1u);
}

TEST(CaptionMenuButtonTest, PushedWhileItsMenuIsOpen) {
  kit::KitFrameHost host(CSize(300, 200));
  kit::ScriptedMenuManager menus;
  CKitCaptionMenuButton button(CKitMiniFrameWnd::HIT_TOOLBAR_OPTIONS, FALSE);
  button.m_bSystemTracking = FALSE;
  button.m_ptOrg = CPoint(40, 4);
  bool pushedWhileOpen = false, droppedWhileOpen = false;
  menus.whileOpen = [&] {
    pushedWhileOpen = button.IsPushed();
    droppedWhileOpen = button.IsDroppedDown();
  };
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 42, "Item");
  menus.answer = 42;
  button.ShowMenu(menu.GetSafeHmenu(), host.get());
  EXPECT_TRUE(pushedWhileOpen);
  EXPECT_TRUE(droppedWhileOpen);
  EXPECT_EQ(button.m_nLastCommand, 42u);
  EXPECT_FALSE(button.IsPushed());
  // Below the button's bottom-right corner on the screen.
  CRect window;
  host->GetWindowRect(window);
  EXPECT_EQ(menus.points.back(), window.TopLeft() + CPoint(40, 4) + CKitCaptionButton::GetSize());

  menus.answer = 0;  // dismissed
  button.ShowMenu(menu.GetSafeHmenu(), host.get());
  EXPECT_EQ(button.m_nLastCommand, 0u);
  EXPECT_FALSE(button.IsDroppedDown());
}

}  // namespace
