// What the framework's dialogs and sheets and the demos' sheets show on the
// screen, through the picture check: every dialog template of the framework
// opened bare; the customization sheet of a frame with every manager, page
// by page; the navigating property sheet in its four looks and the
// platform's plain sheet; the navigation pane's options with their check
// list; the docking demo's Options sheet.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dockdemosheet.h"
#include "kitcontextmenu.h"
#include "kitframekit.h"
#include "kitkeyboardmanager.h"
#include "kitlocalres.h"
#include "kitmousemanager.h"
#include "kitpicture.h"
#include "kitpropertysheet.h"
#include "kitoutlookbar.h"
#include "kittoolbarcustomize.h"
#include "kitusertools.h"
#include "kitvisualmanager.h"
#include "kitvisualmanager2003.h"
#include "kitvisualmanagerxp.h"
#include "picture_test_ids.h"

NV_TEST_SANDBOX(nv::test::Headless{1280, 1024});

namespace {

// The framework's looks: its visual managers.
const struct {
  const char* name;
  CRuntimeClass* manager;
} kLooks[] = {{"2000 look", RUNTIME_CLASS(CKitVisualManager)},
              {"XP look", RUNTIME_CLASS(CKitVisualManagerXP)},
              {"2003 look", RUNTIME_CLASS(CKitVisualManager2003)}};

// Draws in one look while it lives; the plain look again afterwards.
class LookScope {
 public:
  explicit LookScope(CRuntimeClass* manager) { CKitVisualManager::SetDefaultManager(manager); }
  ~LookScope() { CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager)); }
  LookScope(const LookScope&) = delete;
  LookScope& operator=(const LookScope&) = delete;
};

kit::Faults Named(const std::string& name, const kit::Faults& faults) {
  kit::Faults out;
  for (const std::string& f : faults) out.push_back(name + ": " + f);
  return out;
}

TEST(PictureTest, EveryFrameworkTemplateShowsItsTexts) {
  kit::Faults faults;
  int checked = 0;
  for (const std::string& name : kit::DialogTemplates(nullptr)) {
    kit::TemplateWindow shown(nullptr, name);
    ASSERT_NE(shown.Dialog(), nullptr) << name << ": " << shown.Why();
    const kit::Faults found = Named("template " + name, kit::CheckPicture(shown.Dialog()));
    faults.insert(faults.end(), found.begin(), found.end());
    ++checked;
  }
  EXPECT_GE(checked, 17);  // the framework's sixteen and the demo's page
  EXPECT_EQ(faults, kit::Faults{});
}

// A frame with a menu bar, a toolbar, accelerators and every manager the
// customization sheet has a page for.
class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard_ = std::make_unique<CKitKeyboardManager>();
    mouse_ = std::make_unique<CKitMouseManager>();
    mouse_->AddView(1, "Chart");
    mouse_->AddView(2, "Log");
    contexts_ = std::make_unique<CKitContextMenuManager>();
    tools_ = std::make_unique<CKitUserToolsManager>(ID_TOOLS_ENTRY, ID_TOOL_FIRST, ID_TOOL_LAST,
                                                    RUNTIME_CLASS(CKitUserTool));
    frame_ = std::make_unique<kit::SdiFrame>(
        kit::SdiFrame::Options{IDR_PICTURE_MENU, {ID_PICTURE_OPEN, 0, ID_PICTURE_SAVE}, {ID_SEPARATOR}});
    ASSERT_TRUE(frame_->ok());
    (*frame_)->m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_PICTURE_MENU));
    ASSERT_NE((*frame_)->m_hAccelTable, nullptr);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    if (CKitToolbarCustomize* open = CKitToolbarCustomize::GetOpenSheet()) open->DestroyWindow();
    frame_.reset();
    tools_.reset();
    contexts_.reset();
    mouse_.reset();
    keyboard_.reset();
    nv::test::RunUntilIdle();
  }

  std::unique_ptr<CKitKeyboardManager> keyboard_;
  std::unique_ptr<CKitMouseManager> mouse_;
  std::unique_ptr<CKitContextMenuManager> contexts_;
  std::unique_ptr<CKitUserToolsManager> tools_;
  std::unique_ptr<kit::SdiFrame> frame_;
};

TEST_F(FrameFixture, TheCustomizationSheetShowsEveryPageInEveryLook) {
  kit::Faults faults;
  for (const auto& look : kLooks) {
    LookScope scope(look.manager);
    auto* sheet = new CKitToolbarCustomize(frame_->get(), TRUE, 0x1F);
    ASSERT_TRUE(sheet->Create());
    int pages = 0;
    const kit::Faults found = Named(look.name, kit::CheckSheetPictures(sheet->GetSafeHwnd(), &pages));
    faults.insert(faults.end(), found.begin(), found.end());
    EXPECT_EQ(pages, 7) << look.name;  // Commands, Toolbars, Tools, Keyboard, Menu, Mouse, Options
    sheet->DestroyWindow();
    nv::test::RunUntilIdle();
  }
  EXPECT_EQ(faults, kit::Faults{});
}

// The navigation pane's options list the pane's pages by name, each with
// its box.
TEST_F(FrameFixture, TheNavigationPaneOptionsNameEveryPage) {
  CKitOutlookBar bar;
  bar.SetNavigationPaneStyle(TRUE);
  ASSERT_TRUE(bar.Create("Shortcuts", frame_->get(), CRect(0, 0, 200, 400), 3001, WS_CHILD | WS_VISIBLE | CBRS_LEFT,
                         BAR_STYLE_RESIZE));
  std::vector<std::unique_ptr<CWnd>> pages;
  for (const char* label : {"Folders", "Calendar", "Contacts"}) {
    pages.push_back(std::make_unique<CWnd>());
    ASSERT_TRUE(pages.back()->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &bar,
                                       static_cast<UINT>(200 + pages.size())));
    bar.GetOutlookWnd()->AddTab(pages.back().get(), label, static_cast<UINT>(-1), TRUE);
  }
  CKitOutlookOptionsDlg dialog(*bar.GetOutlookWnd());
  {
    CKitLocalResource framework;
    ASSERT_TRUE(dialog.Create(CKitOutlookOptionsDlg::IDD, frame_->get()));
  }
  dialog.ShowWindow(SW_SHOW);
  ASSERT_EQ(dialog.m_wndList.GetCount(), 3);
  EXPECT_EQ(kit::CheckPicture(dialog.GetSafeHwnd()), kit::Faults{});
  dialog.DestroyWindow();
  bar.DestroyWindow();
}

// A page on one of the framework's page templates, shown bare.
class BarePage : public CKitPropertyPage {
 public:
  BarePage(UINT idd, const char* title) : CKitPropertyPage(idd) {
    m_strCaption = title;
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_strCaption;
  }
};

// A sheet of three pages on the framework's page templates, navigated the
// given way, checked page by page.
kit::Faults CheckNavigatingSheet(CWnd* owner, int navigation, int* pages) {
  BarePage general(16137, "General"), toolbars(16105, "Toolbars"), keys(16136, "Keys");
  CKitPropertySheet sheet("Options");
  sheet.SetLook(navigation, 120);
  CImageList images;
  images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 3);
  for (COLORREF c : {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 200)}) {
    CWindowDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 16, 16);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 16, 16, c);
    dc.SelectObject(old);
    images.Add(&bitmap, RGB(255, 0, 255));
  }
  if (navigation != CKitPropertySheet::LookTabs) sheet.SetNavigationIcons(images.GetSafeHandle());
  if (navigation == CKitPropertySheet::LookTree) {
    CKitPropSheetCategory* basic = sheet.AddCategory("Basic", 0, 1);
    CKitPropSheetCategory* more = sheet.AddCategory("More", 0, 1);
    sheet.AddCategoryPage(basic, &general, 2, 2);
    sheet.AddCategoryPage(more, &toolbars, 2, 2);
    sheet.AddCategoryPage(more, &keys, 2, 2);
  } else {
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&general, &toolbars, &keys}) sheet.AddPage(page);
  }
  {
    CKitLocalResource framework;
    if (!sheet.Create(owner)) return {"the sheet was not made"};
  }
  kit::Faults faults = kit::CheckSheetPictures(sheet.GetSafeHwnd(), pages);
  sheet.DestroyWindow();
  nv::test::RunUntilIdle();
  return faults;
}

// Each way of going from page to page, in each of the framework's looks.
TEST_F(FrameFixture, TheNavigatingSheetShowsItsPagesInEveryLook) {
  const struct {
    int navigation;
    const char* name;
  } navigations[] = {{CKitPropertySheet::LookTabs, "tabs"},
                     {CKitPropertySheet::LookOutlookBar, "outlook bar"},
                     {CKitPropertySheet::LookTree, "tree"},
                     {CKitPropertySheet::LookTabWindow, "tab window"}};
  kit::Faults faults;
  for (const auto& look : kLooks) {
    LookScope scope(look.manager);
    for (const auto& n : navigations) {
      const std::string name = std::string(look.name) + ", " + n.name;
      int pages = 0;
      const kit::Faults found = Named(name, CheckNavigatingSheet(frame_->get(), n.navigation, &pages));
      faults.insert(faults.end(), found.begin(), found.end());
      EXPECT_EQ(pages, 3) << name;
    }
  }
  EXPECT_EQ(faults, kit::Faults{});
}

TEST_F(FrameFixture, ThePlatformSheetShowsItsPages) {
  CPropertyPage general(16137), toolbars(16105);
  CPropertySheet sheet("Options");
  sheet.AddPage(&general);
  sheet.AddPage(&toolbars);
  ASSERT_TRUE(sheet.Create(frame_->get()));
  int pages = 0;
  EXPECT_EQ(kit::CheckSheetPictures(sheet.GetSafeHwnd(), &pages), kit::Faults{});
  EXPECT_EQ(pages, 2);
  sheet.DestroyWindow();
}

TEST_F(FrameFixture, TheDockingDemoOptionsSheetShowsItsPages) {
  dockdemo::OptionsSheet sheet(frame_->get(), FALSE);
  ASSERT_TRUE(sheet.Create(frame_->get()));
  int pages = 0;
  EXPECT_EQ(kit::CheckSheetPictures(sheet.GetSafeHwnd(), &pages), kit::Faults{});
  EXPECT_EQ(pages, 3);
  sheet.DestroyWindow();
}

}  // namespace
