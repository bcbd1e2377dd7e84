// The control-bar menu: its items, toolbars first, and its commands and
// check marks through the frame's routing; a right click on a toolbar or the
// menu bar brings it, never a bar's own Floating / Docking / Auto Hide / Hide
// menu, and neither the menu bar nor the bar of a popup menu's items is among
// its items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenubar.h"
#include "kittoolbar.h"

namespace {

using Items = std::vector<kit::ScriptedMenus::Item>;

class ControlBarMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    for (CKitControlBar* bar : {static_cast<CKitControlBar*>(&tool1_), static_cast<CKitControlBar*>(&tool2_),
                                static_cast<CKitControlBar*>(&pane_), static_cast<CKitControlBar*>(&hidden_),
                                static_cast<CKitControlBar*>(&popupItems_)}) {
      ASSERT_TRUE(bar->CWnd::Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), host_.get(),
                                    next_++));
      ASSERT_TRUE(host_.manager().AddControlBar(bar));
    }
    tool1_.SetWindowText("Standard");
    tool2_.SetWindowText("Format");
    pane_.SetWindowText("Output");
    hidden_.SetWindowText("Status");
    popupItems_.SetWindowText("Menu items");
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

  kit::DockSiteHost host_{CSize(400, 300)};
  kit::ScriptedMenus menus_;
  CKitToolBar tool1_, tool2_;
  CKitControlBar pane_;
  Unlisted hidden_;
  // The toolbar that holds a popup menu's items, among the frame's bars.
  CKitPopupMenuBar popupItems_;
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

}  // namespace

namespace {

// Bars that may float and dock anywhere, as Zerovid's toolbars and menu bar.
TEST_F(ControlBarMenuTest, ARightClickOnAToolbarOrTheMenuBarBringsTheBarsMenu) {
  host_.manager().EnableControlBarContextMenu(TRUE, 0, nullptr, FALSE);
  CKitMenuBar menuBar;
  ASSERT_TRUE(menuBar.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 600));
  ASSERT_TRUE(host_.manager().AddControlBar(&menuBar));
  for (CKitControlBar* bar : {static_cast<CKitControlBar*>(&tool1_), static_cast<CKitControlBar*>(&menuBar)})
    bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  const struct {
    const char* name;
    CKitControlBar* bar;
  } cases[] = {{"toolbar", &tool1_}, {"menu bar", &menuBar}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = menus_.menus.size();
    CPoint at(5, 5);
    c.bar->ClientToScreen(&at);
    c.bar->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.bar->GetSafeHwnd()), MAKELPARAM(at.x, at.y));
    ASSERT_EQ(menus_.menus.size(), before + 1) << "one menu";
    // The frame's menu of bars, the menu bar left out of it.
    EXPECT_EQ(Texts(menus_.menus.back()), (std::vector<std::string>{"Standard", "Format", "-", "Output"}));
  }
}

}  // namespace
