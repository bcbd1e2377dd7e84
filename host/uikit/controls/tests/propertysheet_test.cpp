// The navigating property sheet in its four looks: the navigation kept in
// step with the active page whichever side changed it, the tree's memory of
// the last page per category and its expanding and collapsing chains, the
// layout beside the navigation, and pages and categories taken away while
// the sheet is up.
#include <gtest/gtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <memory>
#include <string>
#include <vector>

#include "kitpropertysheet.h"

NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

constexpr UINT kGeneral = 600, kColours = 601, kFonts = 602;

class CTestPage : public CKitPropertyPage {
 public:
  explicit CTestPage(UINT id) : CKitPropertyPage(id) {}
  BOOL allowLeave = TRUE;
  BOOL OnKillActive() override { return allowLeave && CKitPropertyPage::OnKillActive(); }
};

// A list of n plain 16 x 16 images.
CImageList* MakeImages(int n) {
  auto* images = new CImageList;
  images->Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, n);
  CWindowDC screen(nullptr);
  CBitmap strip;
  strip.CreateCompatibleBitmap(&screen, 16 * n, 16);
  images->Add(&strip, RGB(255, 0, 255));
  return images;
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                CRect(0, 0, 800, 600), nullptr, 0));
  }
  void TearDown() override {
    sheet_.reset();
    if (owner_.GetSafeHwnd() != nullptr) owner_.DestroyWindow();
    nv::test::RunUntilIdle();
  }

  // A sheet of the three pages in the look, with an image per page.
  CKitPropertySheet& Make(int look, DWORD flags = 0) {
    sheet_ = std::make_unique<CKitPropertySheet>("Options");
    sheet_->m_psh.dwFlags |= flags;
    sheet_->SetLook(look, 120);
    std::unique_ptr<CImageList> images(MakeImages(3));
    sheet_->SetNavigationIcons(images->GetSafeHandle());
    for (CTestPage* page : {&general_, &colours_, &fonts_}) sheet_->AddPage(page);
    EXPECT_TRUE(sheet_->Create(&owner_));
    nv::test::RunUntilIdle();
    return *sheet_;
  }
  // General with Colours and Fonts under Display > Text.
  CKitPropertySheet& MakeTree() {
    sheet_ = std::make_unique<CKitPropertySheet>("Options");
    sheet_->SetLook(CKitPropertySheet::LookTree, 150);
    basic_ = sheet_->AddCategory("Basic", 0, 1);
    display_ = sheet_->AddCategory("Display", 0, -1);
    text_ = sheet_->AddCategory("Text", 2, 3, display_);
    sheet_->AddCategoryPage(basic_, &general_, 4, -1);
    sheet_->AddCategoryPage(text_, &colours_, 5, 6);
    sheet_->AddCategoryPage(text_, &fonts_, 5, 6);
    EXPECT_TRUE(sheet_->Create(&owner_));
    nv::test::RunUntilIdle();
    return *sheet_;
  }
  CRect ClientRectOf(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(r);
    sheet_->ScreenToClient(r);
    return r;
  }
  // The image the tree asks the sheet for, as it draws the item.
  int ShownImage(HTREEITEM item) {
    NMTVDISPINFO info{};
    info.hdr.hwndFrom = sheet_->GetTree().m_hWnd;
    info.hdr.idFrom = CKitPropertySheet::kTreeId;
    info.hdr.code = TVN_GETDISPINFO;
    info.item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.item.hItem = item;
    info.item.iImage = info.item.iSelectedImage = -2;
    sheet_->SendMessage(WM_NOTIFY, CKitPropertySheet::kTreeId, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.item.iImage, info.item.iSelectedImage);
    return info.item.iImage;
  }
  bool Expanded(const CKitPropSheetCategory* category) {
    return (sheet_->GetTree().GetItemState(category->GetTreeItem(), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }
  // What the navigation control shows as chosen, as a page index.
  int NavigationIndex() {
    CKitPropertySheet& s = *sheet_;
    switch (s.GetLook()) {
      case CKitPropertySheet::LookOutlookBar:
        for (int i = 0; i < s.GetPane().GetCount(); ++i)
          if (s.GetPane().GetButtonStyle(i) & TBBS_CHECKED) return i;
        return -1;
      case CKitPropertySheet::LookTree:
        for (int i = 0; i < s.GetPageCount(); ++i)
          if (static_cast<CKitPropertyPage*>(s.GetPage(i))->m_hTreeItem == s.GetTree().GetSelectedItem()) return i;
        return -1;
      case CKitPropertySheet::LookTabWindow:
        return s.GetTabWindow().GetActiveTab();
      default:
        return -2;
    }
  }
  void ClickPaneButton(int index) {
    CKitPropSheetPane& pane = sheet_->GetPane();
    CRect r;
    pane.GetItemRect(index, r);
    const LPARAM at = MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
    pane.SendMessage(WM_MOUSEMOVE, 0, at);
    pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    pane.SendMessage(WM_LBUTTONUP, 0, at);
    nv::test::RunUntilIdle();
  }

  CWnd owner_;
  CTestPage general_{kGeneral}, colours_{kColours}, fonts_{kFonts};
  CKitPropSheetCategory *basic_ = nullptr, *display_ = nullptr, *text_ = nullptr;
  std::unique_ptr<CKitPropertySheet> sheet_;
};

// The plain look is the base sheet: the tab row stays where the base puts
// it and nothing else is made.
TEST_F(PropertySheetTest, TheStandardLookLeavesTheBaseSheetAlone) {
  CPropertySheet plain("Options");
  CTestPage a(kGeneral), b(kColours), c(kFonts);
  for (CTestPage* page : {&a, &b, &c}) plain.AddPage(page);
  ASSERT_TRUE(plain.Create(&owner_));
  CRect plainWindow, plainTabs;
  plain.GetWindowRect(plainWindow);
  plain.GetTabControl()->GetWindowRect(plainTabs);
  plain.ScreenToClient(plainTabs);
  plain.DestroyWindow();

  CKitPropertySheet& sheet = Make(CKitPropertySheet::LookTabs);
  CRect window;
  sheet.GetWindowRect(window);
  EXPECT_EQ(window.Size(), plainWindow.Size());
  EXPECT_EQ(ClientRectOf(*sheet.GetTabControl()), plainTabs);
  EXPECT_TRUE(sheet.GetTabControl()->IsWindowVisible());
  EXPECT_EQ(sheet.GetOutlookBar().GetSafeHwnd(), nullptr);
  EXPECT_EQ(sheet.GetTree().GetSafeHwnd(), nullptr);
  EXPECT_EQ(sheet.GetDlgItem(CKitPropertySheet::kTabWndId), nullptr);
}

// Whichever side changes the page, the navigation shows it: the sheet's
// own SetActivePage, and the navigation control itself.
TEST_F(PropertySheetTest, TheNavigationFollowsTheActivePageInEachLook) {
  struct Row {
    const char* name;
    int look;
  };
  const Row rows[] = {{"outlook bar", CKitPropertySheet::LookOutlookBar},
                      {"tree", CKitPropertySheet::LookTree},
                      {"tab window", CKitPropertySheet::LookTabWindow}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CKitPropertySheet& sheet = Make(r.look);
    EXPECT_EQ(NavigationIndex(), 0);

    ASSERT_TRUE(sheet.SetActivePage(2));
    nv::test::RunUntilIdle();
    EXPECT_EQ(NavigationIndex(), 2);

    // From the navigation: a pane button, a tree item, a tab.
    switch (r.look) {
      case CKitPropertySheet::LookOutlookBar:
        ClickPaneButton(1);
        break;
      case CKitPropertySheet::LookTree:
        sheet.GetTree().SelectItem(colours_.m_hTreeItem);
        break;
      default:
        sheet.GetTabWindow().SetActiveTab(1);
        break;
    }
    nv::test::RunUntilIdle();
    EXPECT_EQ(sheet.GetActivePage(), &colours_);
    EXPECT_EQ(NavigationIndex(), 1);
    EXPECT_TRUE(colours_.IsWindowVisible());
    EXPECT_FALSE(fonts_.IsWindowVisible());

    // A page that will not be left keeps the sheet, and the navigation,
    // where they are.
    colours_.allowLeave = FALSE;
    if (r.look == CKitPropertySheet::LookTree) sheet.GetTree().SelectItem(general_.m_hTreeItem);
    else if (r.look == CKitPropertySheet::LookTabWindow) EXPECT_FALSE(sheet.GetTabWindow().SetActiveTab(0));
    else ClickPaneButton(0);
    EXPECT_EQ(sheet.GetActivePage(), &colours_);
    EXPECT_EQ(NavigationIndex(), 1);
    colours_.allowLeave = TRUE;
    sheet_.reset();
  }
}

// Looks 1 and 2 put the navigation on the left, the pages beside it with
// their tab row out of view, and the buttons in the bottom right corner.
TEST_F(PropertySheetTest, TheNavigationStandsLeftOfThePagesAndTheButtonsEndInTheCorner) {
  struct Row {
    const char* name;
    int look;
    DWORD flags;
    std::vector<int> moved;
  };
  const Row rows[] = {
      {"outlook bar, no apply", CKitPropertySheet::LookOutlookBar, PSH_NOAPPLYNOW, {IDOK, IDCANCEL}},
      {"tree, apply and help", CKitPropertySheet::LookTree, PSH_HASHELP, {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CKitPropertySheet& sheet = Make(r.look, r.flags);
    CRect client;
    sheet.GetClientRect(client);
    CWnd* nav = r.look == CKitPropertySheet::LookTree ? static_cast<CWnd*>(&sheet.GetTree())
                                                      : static_cast<CWnd*>(&sheet.GetOutlookBar());
    const CRect navRect = ClientRectOf(*nav);
    const CRect tabs = ClientRectOf(*sheet.GetTabControl());
    EXPECT_EQ(navRect.left, 1);
    EXPECT_EQ(navRect.top, 1);
    EXPECT_EQ(navRect.Width(), 120 - 2);
    EXPECT_EQ(navRect.bottom, tabs.bottom - 1);
    EXPECT_EQ(tabs.left, 120);
    EXPECT_LT(tabs.top, 0);  // the tab row is above the client area
    EXPECT_EQ(tabs.bottom, client.bottom - 10 + tabs.top);
    EXPECT_FALSE(sheet.GetTabControl()->GetStyle() & WS_TABSTOP);
    // The page lies in the tab control, beside the navigation.
    const CRect page = ClientRectOf(general_);
    EXPECT_GE(page.left, tabs.left);
    EXPECT_LE(page.bottom, tabs.bottom);

    int right = 0;
    for (int id : r.moved) {
      CWnd* button = sheet.GetDlgItem(id);
      ASSERT_NE(button, nullptr) << id;
      const CRect b = ClientRectOf(*button);
      EXPECT_EQ(b.bottom, client.bottom - 5) << id;
      EXPECT_GT(b.left, right) << id;
      right = b.right;
    }
    EXPECT_EQ(right, client.right - 5);
    sheet_.reset();
  }
}

// The tab window look hides the sheet's tab control and places the pages
// where the tab window shows its page.
TEST_F(PropertySheetTest, TheTabWindowTakesTheTabControlsPlace) {
  CKitPropertySheet& sheet = Make(CKitPropertySheet::LookTabWindow);
  EXPECT_FALSE(sheet.GetTabControl()->IsWindowVisible());
  CKitTabWnd& tabs = sheet.GetTabWindow();
  EXPECT_EQ(tabs.GetTabsNum(), 3);
  EXPECT_FALSE(tabs.IsTabSwapEnabled());
  EXPECT_TRUE(tabs.IsDialogControl());
  CRect tabControl = ClientRectOf(*sheet.GetTabControl());
  tabControl.InflateRect(2, 0);
  EXPECT_EQ(ClientRectOf(tabs), tabControl);
  ASSERT_TRUE(tabs.SetActiveTab(2));
  CRect expected = tabs.GetWindowArea();
  tabs.MapWindowPoints(&sheet, expected);
  EXPECT_EQ(ClientRectOf(fonts_), expected);
}

// A category chosen again shows the page last chosen beneath it, through
// nested categories; one never visited shows the first page of its first
// innermost category.
TEST_F(PropertySheetTest, ACategoryShowsThePageLastChosenBeneathIt) {
  CKitPropertySheet& sheet = MakeTree();
  CTreeCtrl& tree = sheet.GetTree();
  EXPECT_EQ(sheet.GetActivePage(), &general_);

  tree.SelectItem(display_->GetTreeItem());
  EXPECT_EQ(sheet.GetActivePage(), &colours_);  // Display > Text > Colours

  tree.SelectItem(fonts_.m_hTreeItem);
  EXPECT_EQ(text_->GetLastSelected(), fonts_.m_hTreeItem);
  EXPECT_EQ(display_->GetLastSelected(), text_->GetTreeItem());

  tree.SelectItem(general_.m_hTreeItem);
  EXPECT_EQ(sheet.GetActivePage(), &general_);
  tree.SelectItem(display_->GetTreeItem());
  EXPECT_EQ(sheet.GetActivePage(), &fonts_);

  // An empty category shows nothing new.
  CKitPropSheetCategory* empty = sheet.AddCategory("Empty", 0);
  tree.SelectItem(empty->GetTreeItem());
  EXPECT_EQ(sheet.GetActivePage(), &fonts_);
}

// Going to another category collapses the old chain and expands the new
// one; moving inside a category leaves the expansion alone. The images
// follow the active page and the expansion.
TEST_F(PropertySheetTest, TheTreeExpandsTheChainOfTheActivePage) {
  CKitPropertySheet& sheet = MakeTree();
  CTreeCtrl& tree = sheet.GetTree();

  tree.SelectItem(colours_.m_hTreeItem);
  EXPECT_TRUE(Expanded(display_));
  EXPECT_TRUE(Expanded(text_));
  EXPECT_FALSE(Expanded(basic_));
  EXPECT_EQ(ShownImage(colours_.m_hTreeItem), 6);  // active: the selected icon
  EXPECT_EQ(ShownImage(fonts_.m_hTreeItem), 5);
  EXPECT_EQ(ShownImage(text_->GetTreeItem()), 3);     // expanded
  EXPECT_EQ(ShownImage(display_->GetTreeItem()), 0);  // expanded icon -1 is the normal one
  EXPECT_EQ(ShownImage(basic_->GetTreeItem()), 0);    // collapsed

  tree.Expand(basic_->GetTreeItem(), TVE_EXPAND);
  tree.SelectItem(fonts_.m_hTreeItem);
  EXPECT_TRUE(Expanded(basic_));  // same category: nothing collapses
  EXPECT_TRUE(Expanded(text_));

  tree.SelectItem(general_.m_hTreeItem);
  EXPECT_FALSE(Expanded(display_));
  EXPECT_FALSE(Expanded(text_));
  EXPECT_TRUE(Expanded(basic_));
  EXPECT_EQ(ShownImage(general_.m_hTreeItem), -1);  // a selected icon of -1 stays -1
}

// Pages come and go while the sheet is up, in every look, and the
// navigation keeps one entry per page, showing the active one.
TEST_F(PropertySheetTest, PagesAddedAndRemovedKeepTheNavigationInStep) {
  struct Row {
    const char* name;
    int look;
  };
  const Row rows[] = {{"standard", CKitPropertySheet::LookTabs},
                      {"outlook bar", CKitPropertySheet::LookOutlookBar},
                      {"tree", CKitPropertySheet::LookTree},
                      {"tab window", CKitPropertySheet::LookTabWindow}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CKitPropertySheet& sheet = Make(r.look);
    auto entries = [&] {
      switch (r.look) {
        case CKitPropertySheet::LookOutlookBar: return sheet.GetPane().GetCount();
        case CKitPropertySheet::LookTree: return static_cast<int>(sheet.GetTree().GetCount());
        case CKitPropertySheet::LookTabWindow: return sheet.GetTabWindow().GetTabsNum();
        default: return sheet.GetPageCount();
      }
    };
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.RemovePage(&colours_);  // the active one
    nv::test::RunUntilIdle();
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(sheet.GetActivePage(), &fonts_);
    if (r.look != CKitPropertySheet::LookTabs) {
      EXPECT_EQ(NavigationIndex(), 1);
    }
    if (r.look == CKitPropertySheet::LookTabWindow) {
      for (int i = 0; i < sheet.GetTabWindow().GetTabsNum(); ++i)
        EXPECT_NE(sheet.GetTabWindow().GetTabWnd(i), &colours_);
    }

    sheet.RemovePage(0);
    nv::test::RunUntilIdle();
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(sheet.GetActivePage(), &fonts_);
    if (r.look != CKitPropertySheet::LookTabs) {
      EXPECT_EQ(NavigationIndex(), 0);
    }

    sheet.AddPage(&general_);
    nv::test::RunUntilIdle();
    EXPECT_EQ(entries(), 2);
    ASSERT_TRUE(sheet.SetActivePage(&general_));
    nv::test::RunUntilIdle();
    EXPECT_EQ(sheet.GetActivePage(), &general_);
    if (r.look != CKitPropertySheet::LookTabs) {
      EXPECT_EQ(NavigationIndex(), 1);
    }
    sheet_.reset();
  }
}

// A removed page that a category remembered: choosing the category falls
// back to its first page. A category removed with the sheet up takes its
// pages and items along (and its sub-categories).
TEST_F(PropertySheetTest, RemovedPagesAndCategoriesLeaveNothingBehindInTheTree) {
  CKitPropertySheet& sheet = MakeTree();
  CTreeCtrl& tree = sheet.GetTree();
  tree.SelectItem(fonts_.m_hTreeItem);
  tree.SelectItem(general_.m_hTreeItem);
  ASSERT_EQ(text_->GetLastSelected(), fonts_.m_hTreeItem);

  sheet.RemovePage(&fonts_);
  EXPECT_EQ(text_->GetLastSelected(), nullptr);
  EXPECT_EQ(fonts_.m_hTreeItem, nullptr);
  EXPECT_EQ(text_->GetPages().GetCount(), 1);
  tree.SelectItem(display_->GetTreeItem());
  EXPECT_EQ(sheet.GetActivePage(), &colours_);

  // Display goes with Text and Colours; the tree and the sheet keep General.
  sheet.RemoveCategory(display_);
  display_ = text_ = nullptr;
  nv::test::RunUntilIdle();
  EXPECT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetActivePage(), &general_);
  EXPECT_EQ(tree.GetCount(), 2u);  // Basic and General
  EXPECT_EQ(sheet.GetCategories().GetCount(), 1);
  tree.SelectItem(basic_->GetTreeItem());
  EXPECT_EQ(sheet.GetActivePage(), &general_);
}

}  // namespace
