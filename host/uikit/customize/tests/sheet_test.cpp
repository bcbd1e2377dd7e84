// The customization sheet's window and its Mouse page: customize mode and
// the open sheet while the window lives, and the page editing the mouse
// manager's double-click commands.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>

#include "kitmousemanager.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarcustomizepages.h"
#include "kittoolbars.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

enum : UINT { ID_OPEN = 500, ID_CUT = 510, ID_COPY = 511 };
enum : int { kViews = 16631, kNoDblClick = 16632, kUseDblClick = 16633, kCommands = 16634, kDescription = 16514 };

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse_ = new CKitMouseManager;
    ASSERT_EQ(g_pMouseManager, mouse_);
    mouse_->AddView(1, "Zeta");
    mouse_->AddView(2, "alpha");
    mouse_->AddView(3, "Beta");
    mouse_->SetCommandForDblClick(3, ID_CUT);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    frame_->m_hMenuDefault = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(400));
    ASSERT_TRUE(pane_.Create("pane", WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 100), frame_, 42));
  }
  void TearDown() override {
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) CKitToolbarCustomize::GetOpenSheet()->DestroyWindow();
    ::DestroyMenu(frame_->m_hMenuDefault);
    frame_->m_hMenuDefault = nullptr;
    frame_->DestroyWindow();
    delete mouse_;
  }
  CKitToolbarCustomize* Open() {
    auto* sheet = new CKitToolbarCustomize(frame_, TRUE, 0x1F);
    EXPECT_TRUE(sheet->Create());
    nv::test::RunUntilIdle();
    return sheet;
  }

  CKitMouseManager* mouse_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CStatic pane_;
};

TEST_F(SheetTest, CustomizeModeLastsWhileTheWindowLives) {
  {
    // Only a catalogue: no window, no mode, no open sheet.
    CKitToolbarCustomize catalogue(frame_, TRUE, 0x100);
    EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), nullptr);
  }
  EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag());

  CKitToolbarCustomize* sheet = Open();
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), sheet);
  EXPECT_TRUE(CKitToolBar::GetCustomizeModeFlag());
  EXPECT_FALSE(pane_.IsWindowEnabled());
  CString close;
  sheet->GetDlgItem(IDCANCEL)->GetWindowText(close);
  EXPECT_STREQ(close, "Close");
  EXPECT_FALSE(sheet->GetDlgItem(IDOK)->IsWindowVisible());

  sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
  nv::test::RunUntilIdle();
  EXPECT_EQ(CKitToolbarCustomize::GetOpenSheet(), nullptr);
  EXPECT_FALSE(CKitToolBar::GetCustomizeModeFlag());
  EXPECT_TRUE(pane_.IsWindowEnabled());
}

class MousePageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    sheet_ = Open();
    page_ = sheet_->GetActivePage();
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(page_->IsKindOf(RUNTIME_CLASS(CKitMousePage)));
    views_ = reinterpret_cast<CListCtrl*>(page_->GetDlgItem(kViews));
    commands_ = reinterpret_cast<CListBox*>(page_->GetDlgItem(kCommands));
  }
  std::string Views() {
    std::string out;
    for (int i = 0; i < views_->GetItemCount(); ++i) out += std::string(views_->GetItemText(i, 0)) + ";";
    return out;
  }
  void SelectView(int item) {
    views_->SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    nv::test::RunUntilIdle();
  }
  void Click(int id) {
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
  }
  void ChooseCommand(UINT cmd) {
    for (int i = 0; i < commands_->GetCount(); ++i)
      if (commands_->GetItemData(i) == cmd) commands_->SetCurSel(i);
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(kCommands, LBN_SELCHANGE), reinterpret_cast<LPARAM>(commands_->m_hWnd));
  }
  UINT SelectedCommand() {
    const int sel = commands_->GetCurSel();
    return sel < 0 ? 0 : static_cast<UINT>(commands_->GetItemData(sel));
  }

  CKitToolbarCustomize* sheet_ = nullptr;
  CPropertyPage* page_ = nullptr;
  CListCtrl* views_ = nullptr;
  CListBox* commands_ = nullptr;
};

TEST_F(MousePageTest, ViewsSortedAndTheirCommandsShown) {
  EXPECT_EQ(Views(), "Beta;Zeta;alpha;");  // case by case
  // Beta, selected first, runs Cut.
  EXPECT_EQ(page_->IsDlgButtonChecked(kUseDblClick), BST_CHECKED);
  EXPECT_EQ(SelectedCommand(), ID_CUT);
  EXPECT_TRUE(commands_->IsWindowEnabled());

  SelectView(1);  // Zeta: nothing
  EXPECT_EQ(page_->IsDlgButtonChecked(kNoDblClick), BST_CHECKED);
  EXPECT_FALSE(commands_->IsWindowEnabled());
  EXPECT_EQ(commands_->GetCurSel(), -1);

  Click(kUseDblClick);
  ChooseCommand(ID_COPY);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(1), ID_COPY);
  Click(kNoDblClick);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(1), 0u);

  // "Associate" on a view that had a command clears it until one is chosen.
  SelectView(0);
  Click(kUseDblClick);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(3), 0u);
  ChooseCommand(ID_OPEN);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(3), ID_OPEN);
}

// A selection change that leaves nothing selected names no view: the page
// keeps the one it had.
TEST_F(MousePageTest, NothingSelectedKeepsTheCurrentView) {
  SelectView(1);  // Zeta, view 1
  views_->SetItemState(-1, 0, LVIS_SELECTED);
  nv::test::RunUntilIdle();
  ASSERT_EQ(views_->GetNextItem(-1, LVNI_SELECTED), -1);
  EXPECT_EQ(page_->IsDlgButtonChecked(kNoDblClick), BST_CHECKED);
  Click(kUseDblClick);
  ChooseCommand(ID_CUT);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(1), ID_CUT);
  EXPECT_EQ(mouse_->GetViewDblClickCommand(3), ID_CUT);  // untouched
}

}  // namespace
