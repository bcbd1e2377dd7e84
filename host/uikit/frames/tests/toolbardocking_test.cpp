// What the docking code learns of toolbars and menus without naming them:
// the table the toolbars fill before main, and a floating toolbar's frame
// built from the bar's own answers (its style, its caption buttons, the
// options menu its drop button opens, and the customize mode that shuts it).
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <string>

#include "kitcustomizebutton.h"
#include "kitdockingcontrolbar.h"
#include "kitdockinglinks.h"
#include "kitdockkit.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kittoolbar.h"
#include "kittoolbarmenubutton.h"

namespace {

using Mini = CKitMiniFrameWnd;

constexpr UINT kCustomize = 250;

// This program never names the toolbars' installer: the framework's link
// options keep it, and it runs before main.
TEST(ToolbarDockingLinksTest, TheToolbarsFillTheTableBeforeMain) {
  const KitDockingLinks& links = KitGetDockingLinks();
  EXPECT_NE(links.isCustomizing, nullptr);
  EXPECT_NE(links.isMenuOpen, nullptr);
  EXPECT_NE(links.activeMenu, nullptr);
  EXPECT_NE(links.updateMenuShadows, nullptr);
  EXPECT_NE(links.showToolbarOptions, nullptr);
  EXPECT_NE(links.drawFloatingToolbarBorder, nullptr);
  EXPECT_NE(links.onMenuTornOff, nullptr);
  EXPECT_NE(links.discardTornOffToolbar, nullptr);

  EXPECT_FALSE(KitToolbarsCustomizing());
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_TRUE(KitToolbarsCustomizing());
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_FALSE(KitToolbarsCustomizing());
}

// The questions the docking code asks a bar, answered by every kind of bar.
TEST(ToolbarDockingLinksTest, EachKindOfBarAnswersWhatItIs) {
  struct Case {
    const char* what;
    std::unique_ptr<CKitBaseControlBar> bar;
    BOOL toolbar, menuBar;
  };
  Case cases[] = {
      {"control bar", std::make_unique<CKitControlBar>(), FALSE, FALSE},
      {"docking pane", std::make_unique<CKitDockingControlBar>(), FALSE, FALSE},
      {"toolbar", std::make_unique<CKitToolBar>(), TRUE, FALSE},
      {"menu bar", std::make_unique<CKitMenuBar>(), TRUE, TRUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bar->IsToolBar(), c.toolbar) << c.what;
    EXPECT_EQ(c.bar->IsMenuBar(), c.menuBar) << c.what;
    // The answers agree with the classes the code used to test for.
    EXPECT_EQ(c.bar->IsToolBar(), c.bar->IsKindOf(RUNTIME_CLASS(CKitToolBar))) << c.what;
    EXPECT_EQ(c.bar->IsMenuBar(), c.bar->IsKindOf(RUNTIME_CLASS(CKitMenuBar))) << c.what;
    EXPECT_FALSE(c.bar->HasCustomizeButton()) << c.what;
  }
}

class FloatingToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override { CKitPopupMenu::SetAnimationType(CKitPopupMenu::AnimationNone); }
  void TearDown() override {
    if (CKitPopupMenu* open = CKitPopupMenu::GetActiveMenu()) open->CloseMenu(FALSE);
    nv::test::RunUntilIdle();
  }
  // The bar made in the frame, given a chevron (with or without its Add or
  // Remove Buttons entry) and floated.
  static Mini* Float(kit::KitFrameHost& host, CKitToolBar& bar, bool chevron, BOOL quickCustomize) {
    EXPECT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
    EXPECT_TRUE(bar.Create(host.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 310));
    bar.SetOwner(host.get());
    bar.SetWindowText("Standard");
    bar.AddButton(new CKitToolbarButton(100, -1, "Alpha"));
    if (chevron) bar.EnableCustomizeButton(TRUE, kCustomize, "Customize...", quickCustomize);
    bar.SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(bar.FloatControlBar(CRect(200, 200, 360, 240), DOCK_BY_NONE, TRUE));
    nv::test::RunUntilIdle();
    return DYNAMIC_DOWNCAST(CKitMiniFrameWnd, bar.GetParentMiniFrame(TRUE));
  }
};

// A floating toolbar closes; it offers its options when its chevron lets
// buttons be added and removed. A floating menu bar offers only its options,
// whenever it has a chevron. Both float in a toolbar's frame.
TEST_F(FloatingToolbarTest, CaptionButtonsFollowTheBarsChevronAndKind) {
  struct Case {
    const char* what;
    bool menuBar, chevron;
    BOOL quickCustomize;
    bool close, options;
  } cases[] = {
      {"toolbar without chevron", false, false, FALSE, true, false},
      {"toolbar with chevron", false, true, TRUE, true, true},
      {"toolbar with a chevron that adds nothing", false, true, FALSE, true, false},
      {"menu bar with chevron", true, true, TRUE, false, true},
      {"menu bar with a chevron that adds nothing", true, true, FALSE, false, true},
  };
  for (const Case& c : cases) {
    // A frame has one menu bar: each case has a frame of its own.
    kit::KitFrameHost host(CSize(500, 400));
    std::unique_ptr<CKitToolBar> bar(c.menuBar ? new CKitMenuBar : new CKitToolBar);
    Mini* mini = Float(host, *bar, c.chevron, c.quickCustomize);
    ASSERT_NE(mini, nullptr) << c.what;
    EXPECT_TRUE(mini->m_bToolBarFrame) << c.what;
    EXPECT_EQ(mini->FindButtonByHit(Mini::HIT_CLOSE) != nullptr, c.close) << c.what;
    EXPECT_EQ(mini->FindButtonByHit(Mini::HIT_TOOLBAR_OPTIONS) != nullptr, c.options) << c.what;
    bar->DestroyWindow();
    nv::test::RunUntilIdle();
  }
}

// The drop button opens the options menu at the button, owned by the frame;
// while toolbars are customized it opens nothing.
TEST_F(FloatingToolbarTest, TheOptionsButtonOpensTheMenuUnlessCustomizing) {
  kit::KitFrameHost host(CSize(500, 400));
  CKitToolBar bar;
  Mini* mini = Float(host, bar, true, TRUE);
  ASSERT_NE(mini, nullptr);
  CKitCaptionButton* button = mini->FindButtonByHit(Mini::HIT_TOOLBAR_OPTIONS);
  ASSERT_NE(button, nullptr);

  CKitToolBar::SetCustomizeMode(TRUE);
  mini->OnCaptionButtonPressed(Mini::HIT_TOOLBAR_OPTIONS);
  nv::test::RunUntilIdle();
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_EQ(CKitPopupMenu::GetActiveMenu(), nullptr);
  EXPECT_FALSE(button->m_bPushed);

  mini->OnCaptionButtonPressed(Mini::HIT_TOOLBAR_OPTIONS);
  nv::test::RunUntilIdle();
  CKitPopupMenu* options = CKitPopupMenu::GetActiveMenu();
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(KitMenuOpen());
  EXPECT_EQ(options->GetOwner(), mini);
  EXPECT_EQ(options->GetMenuKind(), 1);
  ASSERT_EQ(options->GetMenuItemCount(), 1);
  EXPECT_TRUE(options->GetMenuItem(0)->IsToolBarOptions());
  EXPECT_TRUE(button->m_bPushed);
  CRect at;
  options->GetWindowRect(at);
  CPoint corner = button->GetRect().TopLeft();
  mini->ClientToScreen(&corner);
  EXPECT_EQ(at.TopLeft(), corner + CPoint(-2, -9));
  options->CloseMenu(FALSE);
  nv::test::RunUntilIdle();
  EXPECT_FALSE(KitMenuOpen());
  bar.DestroyWindow();
}

// A click on a floating frame ends the popup menu that is open.
TEST_F(FloatingToolbarTest, AClickOnTheFrameClosesAnOpenMenu) {
  kit::KitFrameHost host(CSize(500, 400));
  CKitToolBar bar;
  Mini* mini = Float(host, bar, true, TRUE);
  ASSERT_NE(mini, nullptr);
  mini->OnCaptionButtonPressed(Mini::HIT_TOOLBAR_OPTIONS);
  nv::test::RunUntilIdle();
  ASSERT_TRUE(KitMenuOpen());
  CRect caption;
  mini->GetCaptionRect(caption);
  mini->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(caption.left + 4, 2));
  mini->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(caption.left + 4, 2));
  nv::test::RunUntilIdle();
  EXPECT_FALSE(KitMenuOpen());
  bar.DestroyWindow();
}

// While toolbars are customized a frame of panes is neither grabbed nor
// sized anywhere, while a floating toolbar's frame still is.
TEST_F(FloatingToolbarTest, WhileCustomizingOnlyToolbarFramesAnswerTheMouse) {
  kit::KitFrameHost host(CSize(600, 500));
  CKitToolBar bar;
  Mini* toolbarFrame = Float(host, bar, false, FALSE);
  ASSERT_NE(toolbarFrame, nullptr);
  CKitDockingControlBar pane;
  ASSERT_TRUE(pane.CreateEx(0, "Output", host.get(), CRect(0, 0, 200, 150), TRUE, 311,
                            WS_VISIBLE | CBRS_ALIGN_LEFT, 0, BAR_STYLE_ALL));
  pane.SetEnabledAlignment(CBRS_ALIGN_ANY);
  ASSERT_TRUE(pane.FloatControlBar(CRect(100, 250, 300, 400), DOCK_BY_NONE, TRUE));
  nv::test::RunUntilIdle();
  auto* paneFrame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, pane.GetParentMiniFrame(TRUE));
  ASSERT_NE(paneFrame, nullptr);
  auto caption = [](Mini* mini) {
    CRect window, inner;
    mini->GetWindowRect(window);
    mini->GetCaptionRect(inner);
    return CPoint(window.left + inner.left + 4, window.top + inner.CenterPoint().y);
  };
  auto leftEdge = [](Mini* mini) {
    CRect window;
    mini->GetWindowRect(window);
    return CPoint(window.left + 1, window.CenterPoint().y);
  };
  CKitToolBar::SetCustomizeMode(TRUE);
  EXPECT_EQ(paneFrame->HitTest(caption(paneFrame), TRUE), static_cast<UINT>(HTNOWHERE));
  EXPECT_EQ(paneFrame->HitTest(leftEdge(paneFrame), FALSE), static_cast<UINT>(HTNOWHERE));
  EXPECT_EQ(toolbarFrame->HitTest(caption(toolbarFrame), TRUE), static_cast<UINT>(HTCAPTION));
  EXPECT_EQ(toolbarFrame->HitTest(leftEdge(toolbarFrame), FALSE), static_cast<UINT>(HTLEFT));
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_EQ(paneFrame->HitTest(caption(paneFrame), TRUE), static_cast<UINT>(HTCAPTION));
  EXPECT_EQ(paneFrame->HitTest(leftEdge(paneFrame), FALSE), static_cast<UINT>(HTLEFT));
  pane.DestroyWindow();
  bar.DestroyWindow();
}

}  // namespace
