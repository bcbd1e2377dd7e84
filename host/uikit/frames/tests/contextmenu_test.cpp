// The context menu manager: registered menus by id and name, framework popup
// menus shown at points and tracked by injected keys and clicks (the chosen
// id answered, nothing sent to the owner, a quit message left queued), and
// menus shown for an owner.
#include <gtest/gtest.h>

#include <win/testing.h>
#include <win/testsandbox.h>

#include <vector>

#include "kitcontextmenu.h"
#include "kitframewnd.h"
#include "kitpopupmenu.h"
#include "kitregistry.h"
#include "kittoolbarbutton.h"
#include "kitworkspace.h"
#include "menuhash.h"
#include "kittearoffmanager.h"
#include "kittoolbarlinks.h"

namespace {

constexpr UINT kMenu = 0x7100, kPlain = 0x7110, kFirst = 0x7101, kSecond = 0x7102, kName = 0x7104;

// Handles the menu's commands, so that its items are enabled.
class Owner : public CKitFrameWnd {
 public:
  std::vector<UINT> commands;

 protected:
  afx_msg void OnMenuCommand(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Owner, CKitFrameWnd)
  ON_COMMAND_RANGE(kFirst, kSecond + 1, OnMenuCommand)
END_MESSAGE_MAP()

class ContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    owner_ = new Owner;
    ASSERT_TRUE(owner_->Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 30, 440, 330)));
    owner_->SetFocus();
    nv::test::RunUntilIdle();
  }
  // The application's loop: each message is offered for translation first.
  void Pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (app_.PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  void TearDown() override {
    if (::IsWindow(owner_->GetSafeHwnd())) owner_->DestroyWindow();
    nv::test::RunUntilIdle();
  }
  CWinApp app_{"ContextMenuTest"};  // the thread whose loop tracks menus
  Owner* owner_ = nullptr;
  CKitContextMenuManager manager_;
};

TEST_F(ContextMenuTest, MenusRegisterByIdAndName) {
  EXPECT_EQ(KitGetFramesManagers().pContextMenuManager, &manager_);
  EXPECT_TRUE(manager_.AddMenu("Chart", kMenu));
  EXPECT_FALSE(manager_.AddMenu("Again", kMenu)) << "an id registers once";
  EXPECT_TRUE(manager_.AddMenu(kName, kPlain));
  HMENU chart = manager_.GetMenuById(kMenu);
  ASSERT_NE(chart, nullptr);
  UINT id = 77;
  EXPECT_EQ(manager_.GetMenuByName("Chart", &id), chart);
  EXPECT_EQ(id, kMenu);
  EXPECT_EQ(manager_.GetMenuByName("Chart menu"), manager_.GetMenuById(kPlain));
  id = 77;
  EXPECT_EQ(manager_.GetMenuByName("Nobody", &id), nullptr);
  EXPECT_EQ(id, 77u) << "an unknown name leaves the id alone";
  CStringList names;
  names.AddTail("stale");
  manager_.GetMenuNames(names);
  EXPECT_EQ(names.GetCount(), 2);
  EXPECT_EQ(manager_.GetMenuById(0x1234), nullptr);
}

TEST_F(ContextMenuTest, TrackedMenusAnswerTheChosenIdAndSendNothing) {
  ASSERT_TRUE(manager_.AddMenu("Chart", kMenu));
  HMENU popup = GetSubMenu(manager_.GetMenuById(kMenu), 0);
  struct Case {
    const char* what;
    std::vector<UINT> keys;
    bool clickOutside;
    UINT chosen;
  } cases[] = {
      {"first by Enter", {VK_DOWN, VK_RETURN}, false, kFirst},
      {"second by Enter", {VK_DOWN, VK_DOWN, VK_RETURN}, false, kSecond},
      {"second by its mnemonic", {'S'}, false, kSecond},
      {"dismissed", {VK_ESCAPE}, false, 0},
      {"dismissed by a click beside it", {}, true, 0},
  };
  for (const Case& c : cases) {
    for (UINT key : c.keys) nv::test::Key(key);
    if (c.clickOutside) nv::test::Click(60, 300);
    EXPECT_EQ(manager_.TrackPopupMenu(popup, 100, 100, owner_), c.chosen) << c.what;
    EXPECT_EQ(manager_.m_nLastCommand, c.chosen) << c.what;
    nv::test::RunUntilIdle();
    EXPECT_TRUE(owner_->commands.empty()) << c.what;
  }
  // A quit message ends the tracking at once and stays queued.
  PostQuitMessage(3);
  EXPECT_EQ(manager_.TrackPopupMenu(popup, 100, 100, owner_), 0u);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

// A window that hosts popup menus itself; it closes each one it is given.
class Host : public CWnd, public CKitPopupMenuHost {
 public:
  void SetActiveMenu(CKitPopupMenu* pMenu) override {
    told.push_back(pMenu != nullptr);
    if (pMenu != nullptr) pMenu->PostMessage(WM_CLOSE);
  }
  std::vector<bool> told;
};

TEST_F(ContextMenuTest, AHostAroundTheOwnerHasTheTrackedMenu) {
  ASSERT_TRUE(manager_.AddMenu("Chart", kMenu));
  HMENU popup = GetSubMenu(manager_.GetMenuById(kMenu), 0);
  Host host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(500, 100, 600, 200),
                            nullptr, 0));
  CWnd button;
  ASSERT_TRUE(button.Create("BUTTON", "menu", WS_CHILD | WS_VISIBLE, CRect(5, 5, 50, 25), &host, 7));
  EXPECT_EQ(manager_.TrackPopupMenu(popup, 520, 130, &button), 0u);
  EXPECT_EQ(host.told, (std::vector<bool>{true, false})) << "told of the menu, then of none";
  // Its own menus send to it: shown for it without that, nothing opens.
  EXPECT_EQ(manager_.ShowPopupMenu(popup, 520, 130, &host, FALSE, TRUE, FALSE), nullptr);
  button.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(ContextMenuTest, ShownMenusSendTheirCommandToTheFrame) {
  ASSERT_TRUE(manager_.AddMenu("Chart", kMenu));
  ASSERT_TRUE(manager_.AddMenu("Plain", kPlain));
  CWnd child;
  ASSERT_TRUE(child.Create("STATIC", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), owner_, 5));
  EXPECT_TRUE(manager_.ShowPopupMenu(kMenu, -1, -1, &child));
  ASSERT_NE(CKitPopupMenu::GetActiveMenu(), nullptr);
  EXPECT_EQ(CKitPopupMenu::GetActiveMenu()->GetParent(), owner_) << "shown for the child's frame";
  nv::test::Key(VK_DOWN);
  nv::test::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(owner_->commands, std::vector<UINT>{kFirst}) << "the child's frame gets it";
  EXPECT_FALSE(manager_.ShowPopupMenu(kPlain, 10, 10, owner_)) << "no sub-menu at position 0";
  EXPECT_FALSE(manager_.ShowPopupMenu(0x4321, 10, 10, owner_)) << "not registered";
}

// A menu asked for from the keyboard (no point: -1, -1) opens at its owner's
// top left, by id or by handle alike, not at the screen's corner.
TEST_F(ContextMenuTest, AMenuFromTheKeyboardOpensAtItsOwner) {
  ASSERT_TRUE(manager_.AddMenu("Chart", kMenu));
  CWnd child;
  ASSERT_TRUE(child.Create("STATIC", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), owner_, 5));
  CRect client;
  child.GetClientRect(&client);
  child.ClientToScreen(&client);
  HMENU popup = GetSubMenu(manager_.GetMenuById(kMenu), 0);
  for (const bool byHandle : {false, true}) {
    SCOPED_TRACE(byHandle ? "by handle" : "by id");
    if (byHandle) {
      ASSERT_NE(manager_.ShowPopupMenu(popup, -1, -1, &child, FALSE, TRUE, FALSE), nullptr);
    } else {
      ASSERT_TRUE(manager_.ShowPopupMenu(kMenu, -1, -1, &child));
    }
    CKitPopupMenu* open = CKitPopupMenu::GetActiveMenu();
    ASSERT_NE(open, nullptr);
    CRect shown;
    open->GetWindowRect(&shown);
    EXPECT_EQ(shown.TopLeft(), CPoint(client.left + 5, client.top + 5));
    open->SendMessage(WM_CLOSE);
    Pump();
  }
}

// Reset forgets the customized form of every registered menu.
TEST_F(ContextMenuTest, ResetBringsBackTheResourceForm) {
  ASSERT_TRUE(manager_.AddMenu("Chart", kMenu));
  HMENU sub = GetSubMenu(manager_.GetMenuById(kMenu), 0);
  CKitPopupMenuBar customized;
  ASSERT_TRUE(customized.ImportFromMenu(sub, TRUE));
  ASSERT_TRUE(g_menuHash.SaveMenuBar(sub, &customized));
  EXPECT_TRUE(manager_.ResetState());
  CKitPopupMenuBar again;
  EXPECT_FALSE(g_menuHash.LoadMenuBar(sub, &again));
}

// The customized form of a registered menu, saved and read back into an
// empty menu cache. A state that does not read in full, or that was written
// for another form of the resource, leaves the menu as it was; the original
// items taken at loading go back with the next save; a menu the
// user never customized (or that was reset) is not written.
TEST_F(ContextMenuTest, CustomizedMenusKeepTheirFormAcrossRuns) {
  constexpr char kPath[] = "Software\\KitContextMenuTest\\State\\";
  constexpr UINT kThird = 0x7103, kGone = 0x7199;
  CKitWorkspace workspace(TRUE);  // keeps the resource's items with each state
  ASSERT_TRUE(manager_.AddMenu("Chart", kMenu));
  ASSERT_TRUE(manager_.AddMenu("Plain", kPlain));  // no context menu in it: skipped
  HMENU sub = GetSubMenu(manager_.GetMenuById(kMenu), 0);
  CString key;
  key.Format("%sZIDToolBar-0%x", kPath, kMenu);
  const auto customize = [&](int drop) {
    CKitPopupMenuBar bar;
    ASSERT_TRUE(bar.ImportFromMenu(sub, TRUE));
    bar.DeleteItem(drop);
    ASSERT_TRUE(g_menuHash.SaveMenuBar(sub, &bar));
  };
  const auto cached = [&] {
    std::vector<UINT> ids;
    CKitPopupMenuBar bar;
    if (g_menuHash.LoadMenuBar(sub, &bar))
      for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetButton(i)->m_nID);
    return ids;
  };
  const auto keyExists = [&] {
    RegistryHolder holder(0);
    return holder.Create(FALSE, TRUE).KeyExists(key);
  };

  customize(1);
  ASSERT_TRUE(manager_.SaveState(kPath));
  EXPECT_TRUE(manager_.ResetState());
  EXPECT_TRUE(cached().empty());
  EXPECT_TRUE(manager_.LoadState(kPath));
  EXPECT_EQ(cached(), (std::vector<UINT>{kFirst, kThird}));

  // A cut state: the form the menu has stays.
  customize(0);
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.Open(key));
    BYTE* data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(reg.Read("Buttons", &data, &size));
    ASSERT_TRUE(reg.Write("Buttons", data, size / 2));
    delete[] data;
  }
  EXPECT_TRUE(manager_.LoadState(kPath));
  EXPECT_EQ(cached(), (std::vector<UINT>{kSecond, kThird})) << "a cut state changes nothing";

  // A state written when the resource had another item opens in the
  // resource form; the resource's items are what the next save keeps.
  ASSERT_TRUE(manager_.SaveState(kPath));
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    ASSERT_TRUE(reg.Open(key));
    CObList items;
    items.AddTail(new CKitToolbarButton(kGone, -1, "Gone"));
    ASSERT_TRUE(reg.Write("OriginalItems", items));
    while (!items.IsEmpty()) delete items.RemoveHead();
  }
  EXPECT_TRUE(manager_.ResetState());
  EXPECT_TRUE(manager_.LoadState(kPath));
  EXPECT_TRUE(cached().empty()) << "the resource form";
  customize(2);
  ASSERT_TRUE(manager_.SaveState(kPath));
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, TRUE);
    ASSERT_TRUE(reg.Open(key));
    CObList items;
    ASSERT_TRUE(reg.Read("OriginalItems", items));
    std::vector<UINT> ids;
    while (!items.IsEmpty()) {
      auto* item = static_cast<CKitToolbarButton*>(items.RemoveHead());
      ids.push_back(item->m_nID);
      delete item;
    }
    EXPECT_EQ(ids, (std::vector<UINT>{kFirst, kSecond, kThird})) << "the resource's items as loading found them";
  }

  // Reset, then saved: nothing of the menu is written.
  SHDeleteKey(HKEY_CURRENT_USER, "Software\\KitContextMenuTest");
  EXPECT_TRUE(manager_.ResetState());
  EXPECT_TRUE(manager_.SaveState(kPath));
  EXPECT_FALSE(keyExists());
}

TEST_F(ContextMenuTest, TearOffSubMenusGetIdsWhenRegistered) {
  CKitTearOffManager tearOff;
  KitGetFramesManagers().pTearOffManager = &tearOff;
  ASSERT_TRUE(tearOff.Initialize("Software\\KitContextMenuTest\\", 900, 905));
  HMENU marked = CreateMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 1, "One");
  AppendMenu(marked, MF_STRING | MF_POPUP | MF_MENUBARBREAK, reinterpret_cast<UINT_PTR>(sub), "Tear");
  EXPECT_NE(manager_.ShowPopupMenu(marked, 10, 10, owner_, TRUE, TRUE, FALSE), nullptr);
  nv::test::Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(CKitPopupMenu::GetActiveMenu(), nullptr);
  char text[32] = {0};
  GetMenuString(marked, 0, text, 31, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "\x01" "900" "\x01" "Tear");
  DestroyMenu(marked);
}

}  // namespace
