// The customization sheet's Menu page: the frame menus it lists and loads
// into the menu bar, edits kept per menu through the menu cache and the
// shown menu back at the close, frame menu resets, context menus edited in
// a captioned popup, and the animation and shadow settings.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <string>
#include <vector>

#include "kitcontextmenu.h"
#include "kitmenubar.h"
#include "kitmenupage.h"
#include "kitpopupmenu.h"
#include "kittoolbarcustomize.h"
#include "menuhash.h"

namespace {

// Opens the customization sheet on its Menu page over a real frame and menu bar, and works its
// controls through the notifications a user's actions would send. Choosing a frame menu swaps the
// contents of the menu bar, and button texts edited there are expected back when that menu is
// chosen again. The tests change those texts directly to stand for user edits. Popup settings and
// the menu cache are shared by the whole process, so the fixture saves or clears them around each
// test. Document types and context menus have to be registered before the page opens, because its
// lists are read right after that.
enum : int {
  kFrameMenus = 16621,
  kContextMenus = 16622,
  kResetContext = 16623,
  kResetFrame = 16624,
  kAnimations = 16625,
  kShadows = 16626,
  kAnimationsLabel = 16543,
  kDescription = 16506,
};
constexpr UINT kFrameMenu = 400, kSketchMenu = 402, kChartMenu = 420, kGridMenu = 421;

std::vector<std::string> Texts(const CKitToolBar& bar) {
  std::vector<std::string> out;
  for (int i = 0; i < bar.GetCount(); ++i) out.emplace_back(bar.GetButton(i)->m_strText);
  return out;
}

class MenuPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings are static and outlive the test, so they are kept here and put back in
    // TearDown().
    animation_ = CKitPopupMenu::GetAnimationType();
    shadows_ = CKitPopupMenu::AreMenuShadowsOn();
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    contexts_ = new CKitContextMenuManager;
    // A CFrameWnd deletes itself once its window is destroyed, which is why TearDown() destroys it
    // without a delete, unlike the menu bar.
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    ::SetMenu(frame_->GetSafeHwnd(), ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(kFrameMenu)));
    bar_ = new CKitMenuBar;
    ASSERT_TRUE(bar_->Create(frame_));
    bar_->SetDefaultMenuResId(kFrameMenu);
    bar_->SetWindowPos(nullptr, 0, 0, 600, 24, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may have left the sheet open; it must close while
    // the menu bar and the frame still exist.
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) CKitToolbarCustomize::GetOpenSheet()->DestroyWindow();
    nv::test::RunUntilIdle();
    // Read before the bar is deleted. It is null when a test has already removed the bar.
    HMENU menu = bar_ ? bar_->GetDefaultMenu() : nullptr;
    if (bar_) {
      bar_->DestroyWindow();
      delete bar_;
    }
    // The frame forgets its default menu so that its own teardown does not touch a handle that is
    // destroyed separately below.
    frame_->m_hMenuDefault = nullptr;
    frame_->DestroyWindow();
    nv::test::RunUntilIdle();
    if (menu && ::IsMenu(menu)) ::DestroyMenu(menu);
    delete contexts_;
    // The cache is global; edits left in it could show up in a later test.
    g_menuHash.CleanUp();
    CKitPopupMenu::SetAnimationType(animation_);
    CKitPopupMenu::EnableMenuShadows(shadows_);
  }
  void OpenPage(UINT flags = 0x1F) {
    // The flags reach the sheet unchanged; they decide, among other things, whether the animation
    // and shadow controls are shown.
    sheet_ = new CKitToolbarCustomize(frame_, TRUE, flags);
    ASSERT_TRUE(sheet_->Create());
    nv::test::RunUntilIdle();
    // The Commands and Toolbars pages come first.
    for (int i = 0; i < sheet_->GetPageCount(); ++i)
      if (dynamic_cast<CKitMenuPage*>(sheet_->GetPage(i)) != nullptr) sheet_->SetActivePage(i);
    nv::test::RunUntilIdle();
    page_ = sheet_->GetActivePage();
    ASSERT_NE(page_, nullptr);
    // This check is what makes the plain static_cast in Page() valid.
    ASSERT_TRUE(page_->IsKindOf(RUNTIME_CLASS(CKitMenuPage)));
  }
  CKitMenuPage* Page() const { return static_cast<CKitMenuPage*>(page_); }
  CComboBox* Box(int id) const { return reinterpret_cast<CComboBox*>(page_->GetDlgItem(id)); }
  std::vector<std::string> Entries(int id) const {
    std::vector<std::string> out;
    CComboBox* box = Box(id);
    for (int i = 0; i < box->GetCount(); ++i) {
      CString text;
      box->GetLBText(i, text);
      out.emplace_back(text);
    }
    return out;
  }
  void Choose(int id, int index) {
    CComboBox* box = Box(id);
    // Setting the selection from code sends no CBN_SELCHANGE, so the notification follows by hand.
    // Without it the page would not react.
    box->SetCurSel(index);
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
    nv::test::RunUntilIdle();
  }
  void Click(int id) {
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page_->GetDlgItem(id)->m_hWnd));
    nv::test::RunUntilIdle();
  }
  std::string Text(int id) const {
    CString text;
    page_->GetDlgItem(id)->GetWindowText(text);
    return std::string(text);
  }
  // Ends the sheet through Cancel and drops both pointers, so the page must not be used again
  // before another OpenPage().
  void Close() {
    sheet_->SendMessage(WM_COMMAND, IDCANCEL, 0);
    nv::test::RunUntilIdle();
    sheet_ = nullptr;
    page_ = nullptr;
  }
  // A document type with a menu of its own.
  CMultiDocTemplate* AddSketchType() {
    // The application object owns the manager and, through it, the template; the test has nothing
    // to delete.
    app_.m_pDocManager = new CDocManager;
    auto* sketch =
        new CMultiDocTemplate(kSketchMenu, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView));
    // Adding the template makes it load its shared menu, the handle that the tests read from it.
    app_.m_pDocManager->AddDocTemplate(sketch);
    return sketch;
  }

  CWinApp app_{"MenuPageTest"};
  // Answers message boxes from a plan, so the answer has to be set before the click that brings
  // the box up.
  nv::test::ScriptedMessageBoxes boxes_;
  CKitContextMenuManager* contexts_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CKitMenuBar* bar_ = nullptr;
  CKitToolbarCustomize* sheet_ = nullptr;
  CPropertyPage* page_ = nullptr;
  CKitPopupMenu::ANIMATION_TYPE animation_ = CKitPopupMenu::AnimationNone;
  BOOL shadows_ = TRUE;
};

TEST_F(MenuPageTest, ASingleDocumentFrameOffersItsDefaultMenu) {
  OpenPage();
  EXPECT_EQ(Entries(kFrameMenus), std::vector<std::string>{"Default Menu"});
  EXPECT_EQ(Box(kFrameMenus)->GetCurSel(), 0);
  EXPECT_EQ(Page()->GetSelectedMenu(), bar_->GetDefaultMenu());
  EXPECT_EQ(Text(kDescription), "Default application menu. Appears when no documents are open.");
  // The bar knows its page just while the sheet is open; after the close the link must be null
  // again.
  EXPECT_EQ(bar_->GetMenuPage(), Page());
  // No context menus registered: only the dashes, and the box is off.
  ASSERT_EQ(Entries(kContextMenus).size(), 1u);
  EXPECT_EQ(Entries(kContextMenus)[0], std::string(91, '-'));
  EXPECT_FALSE(Box(kContextMenus)->IsWindowEnabled());
  Close();
  EXPECT_EQ(bar_->GetMenuPage(), nullptr);
}

TEST_F(MenuPageTest, EachFrameMenuKeepsItsEditsAndTheShownMenuComesBack) {
  CMultiDocTemplate* sketch = AddSketchType();
  OpenPage();
  EXPECT_EQ(Entries(kFrameMenus), (std::vector<std::string>{"Sketch", "Default Menu"}));
  EXPECT_EQ(Box(kFrameMenus)->GetCurSel(), 1) << "the bar shows the default menu";
  // Kept to check that closing the sheet returns to exactly this menu.
  HMENU shown = bar_->GetCurrentMenu();
  bar_->GetButton(0)->m_strText = "&Document";  // an edit of the default menu

  Choose(kFrameMenus, 0);
  // The bar works on the template's own handle, not on a copy, so edits can be found again by that
  // handle.
  EXPECT_EQ(bar_->GetCurrentMenu(), sketch->m_hMenuShared);
  EXPECT_EQ(Texts(*bar_), (std::vector<std::string>{"&Sketch", "&Window"}));
  EXPECT_EQ(Text(kDescription), "Sketch drawing");
  bar_->GetButton(1)->m_strText = "&Panes";  // an edit of the sketch menu

  Choose(kFrameMenus, 1);
  EXPECT_EQ(Texts(*bar_)[0], "&Document") << "the default menu's edit is back";
  Choose(kFrameMenus, 0);
  EXPECT_EQ(Texts(*bar_)[1], "&Panes");

  // Closing shows the default menu again; both edits stay in the cache.
  Close();
  EXPECT_EQ(bar_->GetCurrentMenu(), shown);
  EXPECT_EQ(Texts(*bar_)[0], "&Document");
  // Loading the menu without the page brings the edit back, which shows that it lives in the cache
  // and not in the closed page.
  bar_->CreateFromMenu(sketch->m_hMenuShared, FALSE, FALSE);
  EXPECT_EQ(Texts(*bar_)[1], "&Panes");
  bar_->CreateFromMenu(shown, FALSE, FALSE);
}

TEST_F(MenuPageTest, ResettingAFrameMenuAsksAndReplacesItsHandle) {
  CMultiDocTemplate* sketch = AddSketchType();
  OpenPage();
  Choose(kFrameMenus, 0);
  bar_->GetButton(0)->m_strText = "&Drawing";
  // Kept because a reset replaces the template's handle instead of refilling the old menu.
  HMENU old = sketch->m_hMenuShared;

  // Answering No must leave both the handle and the edited text alone.
  boxes_.Plan(IDNO);
  Click(kResetFrame);
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "All your changes will be lost! Do you really want to reset the menu 'Sketch'?");
  EXPECT_EQ(sketch->m_hMenuShared, old);
  EXPECT_EQ(Texts(*bar_)[0], "&Drawing");

  boxes_.Plan(IDYES);
  Click(kResetFrame);
  EXPECT_NE(sketch->m_hMenuShared, old);
  EXPECT_FALSE(::IsMenu(old)) << "the old menu is destroyed";
  // Windows can reuse a handle value, so an entry left behind could later be taken for a different
  // menu's state.
  EXPECT_FALSE(g_menuHash.HasMenu(old)) << "after leaving the cache";
  EXPECT_EQ(bar_->GetCurrentMenu(), sketch->m_hMenuShared);
  EXPECT_EQ(Texts(*bar_)[0], "&Sketch");
  Close();
}

TEST_F(MenuPageTest, AMenuBarResetShowsItsFreshMenuOnThePage) {
  OpenPage();
  HMENU old = bar_->GetDefaultMenu();
  bar_->GetButton(0)->m_strText = "&Document";
  // Resets through the bar itself, behind the page's back: the default menu gets a new handle
  // while the page is still showing the old one.
  ASSERT_TRUE(bar_->RestoreOriginalState());
  HMENU fresh = bar_->GetDefaultMenu();
  EXPECT_NE(fresh, old);
  EXPECT_EQ(Page()->GetSelectedMenu(), fresh) << "the page follows the bar to its new menu";
  EXPECT_EQ(Texts(*bar_)[0], "&File");
  // The page puts back the menu that is shown now, not the destroyed one.
  Close();
  EXPECT_EQ(bar_->GetCurrentMenu(), fresh);
  EXPECT_TRUE(::IsMenu(bar_->GetCurrentMenu()));
}

TEST_F(MenuPageTest, ContextMenusAreEditedInACaptionedPopup) {
  // Registered in reverse alphabetical order, so finding Chart ahead of Grid shows that the box
  // sorts its names.
  ASSERT_TRUE(contexts_->AddMenu("Grid", kGridMenu));
  ASSERT_TRUE(contexts_->AddMenu("Chart", kChartMenu));
  OpenPage();
  const std::vector<std::string> entries = Entries(kContextMenus);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1], "Chart") << "sorted after the dashes";
  EXPECT_TRUE(Box(kContextMenus)->IsWindowEnabled());
  // With the dashes selected there is no context menu to reset.
  EXPECT_FALSE(page_->GetDlgItem(kResetContext)->IsWindowEnabled());

  Choose(kContextMenus, 1);
  CKitPopupMenu* popup = Page()->GetContextMenu();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->GetStyle() & WS_CAPTION);
  CString caption;
  popup->GetWindowText(caption);
  EXPECT_STREQ(caption, "Chart");
  EXPECT_TRUE(page_->GetDlgItem(kResetContext)->IsWindowEnabled());
  // The manager's handle is a container; the items shown in the popup are in its first submenu.
  HMENU chart = ::GetSubMenu(contexts_->GetMenuByName("Chart"), 0);
  EXPECT_EQ(popup->m_hMenu, chart);

  // An edit survives the dashes entry, which closes the popup and opens none.
  popup->GetMenuBar()->GetButton(0)->m_strText = "&Slice";
  // The window handle is taken beforehand, because the popup object cannot be relied on once it
  // has closed.
  const HWND hwnd = popup->GetSafeHwnd();
  Choose(kContextMenus, 0);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(Page()->GetContextMenu(), nullptr);
  EXPECT_TRUE(::IsMenu(chart)) << "the manager's menu stays";
  Choose(kContextMenus, 1);
  popup = Page()->GetContextMenu();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Texts(*popup->GetMenuBar())[0], "&Slice");

  // Reset asks, then the popup shows the menu's own items.
  boxes_.Plan(IDYES);
  Click(kResetContext);
  // Fetched again because a reset may put a new popup in place of the old one.
  popup = Page()->GetContextMenu();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Texts(*popup->GetMenuBar())[0], "Cu&t");

  // Closed by other means: the box goes back to the dashes.
  popup->SendMessage(WM_CLOSE);
  nv::test::RunUntilIdle();
  EXPECT_EQ(Page()->GetContextMenu(), nullptr);
  EXPECT_EQ(Box(kContextMenus)->GetCurSel(), 0);
  EXPECT_FALSE(page_->GetDlgItem(kResetContext)->IsWindowEnabled());

  // The sheet's close takes an open popup with it.
  Choose(kContextMenus, 2);
  // Entry 2 is Grid: the dashes come first, then Chart, then Grid.
  ASSERT_NE(Page()->GetContextMenu(), nullptr);
  const HWND grid = Page()->GetContextMenu()->GetSafeHwnd();
  Close();
  EXPECT_FALSE(::IsWindow(grid));
}

TEST_F(MenuPageTest, AnimationAndShadowsApplyWhenThePageCloses) {
  struct Case {
    UINT flags;
    bool shadowsShown, animationsShown;
    int animation;
    BOOL shadows;
  } cases[] = {
      {0x1F, true, true, CKitPopupMenu::AnimationFade, FALSE},
      {0x1F, true, true, CKitPopupMenu::AnimationSlide, TRUE},
      {0x16, false, false, CKitPopupMenu::AnimationNone, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Both settings go back to a known start for each row; otherwise the second would begin with
    // the Fade and the missing shadows of the first.
    CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone);
    CKitPopupMenu::EnableMenuShadows(TRUE);
    OpenPage(c.flags);
    EXPECT_EQ(page_->GetDlgItem(kShadows)->IsWindowVisible() != FALSE, c.shadowsShown);
    EXPECT_EQ(page_->GetDlgItem(kAnimations)->IsWindowVisible() != FALSE, c.animationsShown);
    EXPECT_EQ(page_->GetDlgItem(kAnimationsLabel)->IsWindowVisible() != FALSE, c.animationsShown);
    EXPECT_EQ(Entries(kAnimations), (std::vector<std::string>{"None", "Unfold", "Slide", "Fade"}));
    // The enum value doubles as the list index, so the box's order None, Unfold, Slide, Fade has
    // to match the enum's.
    Box(kAnimations)->SetCurSel(c.animation);
    static_cast<CButton*>(page_->GetDlgItem(kShadows))->SetCheck(c.shadows);
    EXPECT_EQ(CKitPopupMenu::GetAnimationType(), CKitPopupMenu::AnimationNone) << "not before the close";
    Close();
    EXPECT_EQ(CKitPopupMenu::GetAnimationType(), c.animation);
    EXPECT_EQ(CKitPopupMenu::AreMenuShadowsOn(), c.shadows);
  }
}

TEST_F(MenuPageTest, WithoutAMenuBarFrameMenusCannotBeCustomized) {
  bar_->DestroyWindow();
  delete bar_;
  // Cleared so that TearDown() skips the bar. The bar is removed before the sheet opens, so the
  // page finds none from the start.
  bar_ = nullptr;
  OpenPage();
  EXPECT_FALSE(Box(kFrameMenus)->IsWindowEnabled());
  EXPECT_FALSE(page_->GetDlgItem(kResetFrame)->IsWindowEnabled());
  EXPECT_EQ(Text(kDescription), "Can't customize menues!");
  Close();
}

}  // namespace
