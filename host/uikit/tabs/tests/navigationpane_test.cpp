// The navigation pane inside an outlook bar: the classic and the navigation
// pane layouts under fixed sizes, the splitter, the page button commands,
// the bottom toolbar and its chevron, page changes with and without
// animation.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kitcustomizebutton.h"
#include "kitglobals.h"
#include "kitlocalres.h"
#include "kitoutlookbar.h"
#include "kitstartup.h"
#include "tabtestkit.h"

namespace {

// A page that remembers the heights it was given.
class RecordingPage : public CWnd {
 public:
  // WM_SIZE carries the new client height in the high word of lParam. Ordinary layout is recorded
  // too, so a test clears the list before the step it measures.
  std::vector<int> heights;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE) heights.push_back(HIWORD(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class NavigationTest : public tabkit::TabFixture {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
  }
  void TearDown() override {
    // The bar goes before the pages, so the page objects still exist while the bar is torn down.
    // The animation switch and the manual clock outlast a single test and are put back here even
    // when a test stops at a failed ASSERT.
    bar_.reset();
    pages_.clear();
    CKitOutlookWnd::EnableAnimation(FALSE);
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  // An outlook bar in the test's parent window with n plain pages
  // "Page 0" ..; the bar cannot float.
  CKitOutlookWnd& Make(bool navigation, int n, CSize size = CSize(200, 400)) {
    // A second call replaces the bar, so references to the earlier pane are dead from here on.
    // pages_ is not cleared: after two calls pages_[0] is still the first bar's page.
    bar_ = std::make_unique<CKitOutlookBar>();
    bar_->SetNavigationPaneStyle(navigation);
    EXPECT_TRUE(bar_->Create("Shortcuts", &parent(), CRect(CPoint(0, 0), size), 3001,
                             WS_CHILD | WS_VISIBLE | CBRS_LEFT, BAR_STYLE_RESIZE));
    for (int i = 0; i < n; ++i) {
      auto page = std::make_unique<RecordingPage>();
      EXPECT_TRUE(page->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                                 bar_.get(), 200 + i));
      CString label;
      label.Format("Page %d", i);
      Pane().AddTab(page.get(), label, static_cast<UINT>(-1), TRUE);
      pages_.push_back(std::move(page));
    }
    // The tests compute their rectangles from this exact size, so it is set once more after the
    // pages are in.
    bar_->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    nv::test::RunUntilIdle();
    return Pane();
  }
  CKitOutlookWnd& Pane() { return *bar_->GetOutlookWnd(); }
  CRect TabRect(int i) {
    CRect rect;
    Pane().GetTabRect(i, rect);
    return rect;
  }
  CPoint Screen(CWnd& wnd, CPoint point) {
    wnd.ClientToScreen(&point);
    return point;
  }
  // Takes a point in the client coordinates of wnd. The queue is drained after each step so that
  // hover, press and release are handled one by one.
  void Click(CWnd& wnd, CPoint point) {
    const CPoint at = Screen(wnd, point);
    nv::test::MouseMove(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::MouseDown(at.x, at.y);
    nv::test::RunUntilIdle();
    nv::test::MouseUp(at.x, at.y);
    nv::test::RunUntilIdle();
  }

  std::unique_ptr<CKitOutlookBar> bar_;
  std::vector<std::unique_ptr<RecordingPage>> pages_;
};

TEST_F(NavigationTest, ClassicLayoutStacksButtonsAroundTheActivePage) {
  const int H = 400, W = 200;
  CKitOutlookWnd& pane = Make(false, 3);
  const int h = pane.GetTabsHeight();
  ASSERT_GT(h, 0);
  // The buttons up to and including the active page's stack from the top, the others stand at the
  // bottom, and the page gets what is between. With h 20 and page 1 active the tops are 1, 21 and
  // 380, and the page runs from 41 to 379.
  const struct {
    int active;
    std::vector<int> tops;
    CRect page;
  } cases[] = {
      {0, {1, H - 2 * h, H - h}, CRect(1, 1 + h, W - 1, H - 1 - 2 * h)},
      {1, {1, 1 + h, H - h}, CRect(1, 1 + 2 * h, W - 1, H - 1 - h)},
      {2, {1, 1 + h, 1 + 2 * h}, CRect(1, 1 + 3 * h, W - 1, H - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active);
    ASSERT_TRUE(pane.SetActiveTab(c.active));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(TabRect(i).top, c.tops[i]) << i;
      EXPECT_EQ(TabRect(i).Height(), h);
      EXPECT_EQ(TabRect(i).left, 1);
      EXPECT_EQ(TabRect(i).right, W) << "one past the inner edge";
    }
    EXPECT_EQ(pane.GetPageArea(), c.page);
    CRect placed;
    pane.GetActiveWnd()->GetWindowRect(placed);
    pane.ScreenToClient(placed);
    EXPECT_EQ(placed, c.page) << "the active page fills the area";
    EXPECT_TRUE(pane.GetCaptionRect().IsRectEmpty());
    EXPECT_TRUE(pane.GetSplitterRect().IsRectEmpty());
    EXPECT_FALSE(pane.GetToolBar().IsWindowVisible()) << "no toolbar in the classic look";
  }
  // A single page with single tabs hidden: no button, the page takes it all.
  Make(false, 1);
  // Reached through Pane(), because Make has just replaced the bar that the reference pane belongs
  // to.
  Pane().HideSingleTab(TRUE);
  Pane().RecalcLayout();
  EXPECT_TRUE(TabRect(0).IsRectEmpty());
  EXPECT_EQ(Pane().GetPageArea(), CRect(1, 1, W - 1, H - 1));
}

TEST_F(NavigationTest, NavigationLayoutSharesRoomBetweenStackAndToolbar) {
  const int W = 200;
  int h = 0;
  {
    // The sizes below are built from the button height, so a throwaway pane is made to learn it.
    // The block keeps its reference from being used after the next Make destroys the pane.
    CKitOutlookWnd& probe = Make(true, 4);
    h = probe.GetTabsHeight();
  }
  const int t = 16 + 12;
  // Heights that leave room for k buttons in the stack.
  const struct {
    int k;
    // The smaller of k and the four pages: room for 6 still shows 4.
    int shown;
  } cases[] = {{4, 4}, {6, 4}, {2, 2}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    // Each button adds 2 * h, its own height and as much again for the area above the splitter.
    // With h 20 and k 2 this is 2 + 20 + 28 + 80 + 1 = 131.
    const int H = 2 + h + t + 2 * h * c.k + 1;
    CKitOutlookWnd& pane = Make(true, 4, CSize(W, H));
    EXPECT_EQ(pane.GetMaxVisiblePageButtons(), c.shown);
    const int bottom = H - 1;
    // Upwards from the bottom edge come the toolbar, the stack and the 8 pixel splitter. With h
    // 20, k 2 and H 131, bottom is 130, the splitter ends at 130 - (40 + 28) = 62 and starts at
    // 54, the buttons start at 62 and 82, and the toolbar fills 102 to 130.
    const int splitterBottom = bottom - (h * c.shown + t);
    EXPECT_EQ(pane.GetSplitterRect(), CRect(1, splitterBottom - 8, W - 1, splitterBottom));
    EXPECT_FALSE(pane.GetCaptionRect().IsRectEmpty());
    EXPECT_EQ(pane.GetPageArea().top, pane.GetCaptionRect().bottom);
    EXPECT_EQ(pane.GetPageArea().bottom, splitterBottom - 8);
    for (int i = 0; i < 4; ++i) {
      if (i < c.shown)
        EXPECT_EQ(TabRect(i), CRect(1, splitterBottom + i * h, W, splitterBottom + (i + 1) * h)) << i;
      else
        EXPECT_TRUE(TabRect(i).IsRectEmpty()) << i << " went to the toolbar";
    }
    CKitOutlookBarToolBar& toolbar = pane.GetToolBar();
    EXPECT_TRUE(toolbar.IsWindowVisible());
    CRect strip;
    toolbar.GetWindowRect(strip);
    pane.ScreenToClient(strip);
    EXPECT_EQ(strip, CRect(1, bottom - t, W - 1, bottom));
    ASSERT_TRUE(toolbar.HasCustomizeButton());
    EXPECT_EQ(toolbar.GetCount(), 4 - c.shown + 1) << "a button per collapsed page, then the chevron";
    // Command ids count from the first collapsed page, not from page 0: with two pages in the
    // stack, kFirstPageCommand stands for Page 2 and the next id for Page 3.
    for (int n = 0; n < 4 - c.shown; ++n) {
      EXPECT_EQ(toolbar.GetButton(n)->m_nID, CKitOutlookBarToolBar::kFirstPageCommand + n);
      EXPECT_EQ(toolbar.GetButton(n)->m_strText, CString("Page ") + CString(std::to_string(c.shown + n).c_str()));
    }
  }
  CString caption;
  bar_->GetWindowText(caption);
  EXPECT_EQ(caption, "Page 0") << "the navigation pane's caption follows the page";
}

TEST_F(NavigationTest, NarrowToolbarPutsPagesNearestTheChevronIntoItsMenu) {
  int h = 0;
  {
    h = Make(true, 5).GetTabsHeight();
  }
  // No room for the stack; 78 pixels of toolbar hold two 26-pixel page
  // buttons overlapping by 2 beside the chevron.
  CKitOutlookWnd& pane = Make(true, 5, CSize(80, 2 + h + 28 + 1));
  CKitOutlookBarToolBar& toolbar = pane.GetToolBar();
  // Five pages and the chevron. Buttons without room stay in the toolbar and in its count; they
  // keep their index but get an empty rectangle, as the last check shows.
  ASSERT_EQ(toolbar.GetCount(), 6);
  const CObList& hidden = toolbar.GetCustomizeButton()->GetHiddenButtons();
  // Two of the five pages fit, so Pages 2, 3 and 4 are left over, listed in page order.
  ASSERT_EQ(hidden.GetCount(), 3);
  EXPECT_EQ(static_cast<CKitToolbarButton*>(hidden.GetHead())->m_strText, "Page 2");
  EXPECT_EQ(static_cast<CKitToolbarButton*>(hidden.GetTail())->m_strText, "Page 4");
  const CRect chevron = toolbar.GetCustomizeButton()->Rect();
  EXPECT_EQ(chevron.right, 78 + 2) << "at the right edge";
  EXPECT_EQ(toolbar.GetButton(1)->Rect().right, chevron.left + 2) << "overlapping by 2";
  EXPECT_TRUE(toolbar.GetButton(2)->Rect().IsRectEmpty());
}

TEST_F(NavigationTest, SplitterAndCommandsChangeTheStack) {
  int h = 0;
  {
    h = Make(true, 4).GetTabsHeight();
  }
  // Room for six buttons, so that all four pages start in the stack and the fifth, added at the
  // end, fits as well.
  CKitOutlookWnd& pane = Make(true, 4, CSize(200, 2 + h + 28 + 2 * h * 6));
  ASSERT_EQ(pane.GetVisiblePageButtons(), 4);
  // The commands go straight to the pane, which is also the command window of the chevron's menu.
  pane.SendMessage(WM_COMMAND, CKitOutlookWnd::kShowFewerButtons);
  pane.SendMessage(WM_COMMAND, CKitOutlookWnd::kShowFewerButtons);
  EXPECT_EQ(pane.GetVisiblePageButtons(), 2);
  EXPECT_TRUE(pane.CanShowMorePageButtons());
  EXPECT_EQ(pane.GetToolBar().GetCount(), 3);

  const CPoint grip = pane.GetSplitterRect().CenterPoint();
  CPoint at = Screen(pane, grip);
  nv::test::MouseMove(at.x, at.y);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  nv::test::MouseMove(at.x, at.y - h / 2);
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane.GetVisiblePageButtons(), 2) << "less than a button's height";
  // Measured from the splitter's present top rather than from the grab point: one full button
  // height above it brings in the third button.
  nv::test::MouseMove(at.x, Screen(pane, CPoint(0, pane.GetSplitterRect().top)).y - h);
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane.GetVisiblePageButtons(), 3);
  // This move and the next go far outside the pane, so the drag depends on mouse capture; the
  // check after the release sees that it is given up.
  nv::test::MouseMove(at.x, at.y - 20 * h);
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane.GetVisiblePageButtons(), 4) << "no more than the visible pages";
  nv::test::MouseMove(at.x, at.y + 40 * h);
  nv::test::RunUntilIdle();
  EXPECT_EQ(pane.GetVisiblePageButtons(), 0);
  EXPECT_FALSE(pane.CanShowFewerPageButtons());
  nv::test::MouseUp(at.x, at.y + 40 * h);
  nv::test::RunUntilIdle();
  EXPECT_EQ(::GetCapture(), nullptr);

  pane.SendMessage(WM_COMMAND, CKitOutlookWnd::kShowMoreButtons);
  EXPECT_EQ(pane.GetVisiblePageButtons(), 1);
  // A new page resets the user's count.
  auto page = std::make_unique<RecordingPage>();
  ASSERT_TRUE(page->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10), bar_.get(), 299));
  pane.AddTab(page.get(), "Page 4", static_cast<UINT>(-1), TRUE);
  pages_.push_back(std::move(page));
  // The count had been brought down to 1; adding a page shows all five, not two.
  EXPECT_EQ(pane.GetVisiblePageButtons(), 5);
}

TEST_F(NavigationTest, ToolbarButtonsActivateTheirPages) {
  int h = 0;
  {
    h = Make(true, 4).GetTabsHeight();
  }
  // Room for two buttons: Pages 0 and 1 are in the stack, 2 and 3 on the toolbar, so toolbar
  // button 1 is Page 3.
  CKitOutlookWnd& pane = Make(true, 4, CSize(200, 2 + h + 28 + 2 * h * 2));
  CKitOutlookBarToolBar& toolbar = pane.GetToolBar();
  ASSERT_EQ(toolbar.GetCount(), 3);
  // Building the bar may already have notified the frame, so the list is emptied before the
  // notifications are counted.
  frame().heard.clear();
  Click(toolbar, toolbar.GetButton(1)->Rect().CenterPoint());
  EXPECT_EQ(pane.GetActiveTab(), 3);
  EXPECT_EQ(std::count(frame().heard.begin(), frame().heard.end(), "change 3"), 1);
  // The check marks are brought up to date by the command update, called directly here instead of
  // waiting for idle time.
  toolbar.OnUpdateCmdUI(nullptr, FALSE);
  EXPECT_TRUE(toolbar.GetButton(1)->m_nStyle & TBBS_CHECKED) << "the active page's button is checked";
  EXPECT_FALSE(toolbar.GetButton(0)->m_nStyle & TBBS_CHECKED);
  EXPECT_TRUE(toolbar.GetButton(0)->m_nStyle & TBBS_CHECKBOX);

  // The stack's buttons switch pages too, and the frame hears of it once.
  frame().heard.clear();
  Click(pane, TabRect(1).CenterPoint());
  EXPECT_EQ(pane.GetActiveTab(), 1);
  EXPECT_EQ(std::count(frame().heard.begin(), frame().heard.end(), "change 1"), 1);
  CString caption;
  bar_->GetWindowText(caption);
  EXPECT_EQ(caption, "Page 1");
}

// While the toolbars are customized the bottom toolbar takes no clicks:
// its pages stay where they are until customizing ends.
TEST_F(NavigationTest, TheToolbarRestsWhileCustomizing) {
  int h = 0;
  {
    h = Make(true, 4).GetTabsHeight();
  }
  CKitOutlookWnd& pane = Make(true, 4, CSize(200, 2 + h + 28 + 2 * h * 2));
  CKitOutlookBarToolBar& toolbar = pane.GetToolBar();
  ASSERT_EQ(toolbar.GetCount(), 3);
  ASSERT_EQ(pane.GetActiveTab(), 0);
  // The mode is static and so outlasts this pane. Nothing before the call with FALSE may leave the
  // test early, so the checks in between must stay EXPECT and not become ASSERT.
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  EXPECT_FALSE(toolbar.IsWindowEnabled());
  Click(toolbar, toolbar.GetButton(1)->Rect().CenterPoint());
  EXPECT_EQ(pane.GetActiveTab(), 0) << "no page changes while customizing";
  CKitToolBar::SetCustomizeMode(FALSE);
  EXPECT_TRUE(toolbar.IsWindowEnabled());
  nv::test::RunFor(600);  // no double click with the next one
  Click(toolbar, toolbar.GetButton(1)->Rect().CenterPoint());
  EXPECT_EQ(pane.GetActiveTab(), 3);
}

TEST_F(NavigationTest, ChevronMenuEndsWithThePaneCommands) {
  CKitOutlookWnd& pane = Make(true, 2);
  CKitOutlookBarToolBar& toolbar = pane.GetToolBar();
  ASSERT_EQ(toolbar.GetCount(), 1) << "every page in the stack: only the chevron";
  // DYNAMIC_DOWNCAST gives null for an object of another class, so the next check covers the type
  // as well.
  auto* chevron = DYNAMIC_DOWNCAST(COutlookCustomizeButton, toolbar.GetCustomizeButton());
  ASSERT_NE(chevron, nullptr);
  // The caller owns the menu it gets back.
  std::unique_ptr<CKitPopupMenu> menu(chevron->CreatePopupMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetMenuItemCount(), 3) << "no separator before the commands when no page is listed";
  CKitPopupMenuBar* items = menu->GetMenuBar();
  EXPECT_EQ(items->GetButton(0)->m_nID, CKitOutlookWnd::kShowMoreButtons);
  EXPECT_EQ(items->GetButton(1)->m_nID, CKitOutlookWnd::kShowFewerButtons);
  EXPECT_EQ(items->GetButton(2)->m_nID, CKitOutlookWnd::kShowOptions);
  EXPECT_EQ(menu->GetCommandWnd(), &pane);
}

TEST_F(NavigationTest, PageChangesAnimateOnlyWhenAsked) {
  CKitOutlookWnd& pane = Make(false, 3);
  ASSERT_EQ(pane.GetActiveTab(), 0);
  pages_[0]->heights.clear();
  Click(pane, TabRect(2).CenterPoint());
  EXPECT_EQ(pane.GetActiveTab(), 2);
  EXPECT_TRUE(pages_[0]->heights.empty()) << "without animation the old page is only hidden";

  // The animation pauses on the real clock between its steps.
  NvClockSetManual(FALSE);
  CKitOutlookWnd::EnableAnimation(TRUE);
  // The page area is equally high whichever page is active, 400 - 2 - 3 * h, so it can be read
  // before the click.
  const int height = pane.GetPageArea().Height();
  // Page 2 is now the one being left, so its heights show the shrinking.
  pages_[2]->heights.clear();
  Click(pane, TabRect(0).CenterPoint());
  EXPECT_EQ(pane.GetActiveTab(), 0);
  const std::vector<int>& steps = pages_[2]->heights;
  // One step per 30 pixels of the old page; the layout afterwards gives
  // the hidden page its full size back.
  const int n = height / 30;
  // With h 20 the height is 338 and n is 11: the steps are 308, 278 and so on down to 338 - 330 =
  // 8, and later entries must not go below that 8. The ASSERT also guards the indexing in the
  // loop.
  ASSERT_GE(static_cast<int>(steps.size()), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(steps[i], height - 30 * (i + 1)) << i;
  for (size_t i = n; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[n - 1]) << "no further shrinking";
  NvClockSetManual(TRUE);
}

TEST_F(NavigationTest, OptionsDialogReordersHidesAndResetsPages) {
  CKitOutlookWnd& pane = Make(true, 3);
  CKitOutlookOptionsDlg dialog(pane);
  {
    // The framework's resources are in force just for this block, while the dialog is created.
    // Create makes it modeless, so the test can work its controls without a modal loop.
    CKitLocalResource framework;
    ASSERT_TRUE(dialog.Create(CKitOutlookOptionsDlg::IDD, &frame()));
  }
  auto labels = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < dialog.m_wndList.GetCount(); ++i) {
      CString text;
      dialog.m_wndList.GetText(i, text);
      out.emplace_back(static_cast<LPCTSTR>(text));
    }
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Page 0", "Page 1", "Page 2"}));
  EXPECT_EQ(dialog.m_wndList.GetCheck(1), 1);
  EXPECT_FALSE(dialog.m_wndMoveUp.IsWindowEnabled()) << "the first item cannot move up";
  EXPECT_TRUE(dialog.m_wndReset.GetStyle() & WS_VISIBLE) << "the pane sits in an outlook bar";

  // The selection moves along with the item, from 2 to 1, so repeated moves carry the same page.
  dialog.m_wndList.SetCurSel(2);
  dialog.MoveSelection(-1);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Page 0", "Page 2", "Page 1"}));
  EXPECT_EQ(dialog.m_wndList.GetCurSel(), 1);
  // Page 0 is unchecked and Pages 1 and 2 are swapped; Reset has to undo both.
  dialog.m_wndList.SetCheck(0, 0);
  dialog.Reset();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Page 0", "Page 1", "Page 2"})) << "the order pages came in";
  EXPECT_EQ(dialog.m_wndList.GetCheck(0), 1) << "every page shown again";

  dialog.m_wndList.SetCurSel(0);
  // Page 0 goes down one place, giving Page 1, Page 0, Page 2, and the last of these is then
  // unchecked. The pane is examined after OK and a new layout.
  dialog.MoveSelection(1);
  dialog.m_wndList.SetCheck(2, 0);
  dialog.SendMessage(WM_COMMAND, IDOK);
  pane.RecalcLayoutFromUser();
  CString label;
  pane.GetTabLabel(0, label);
  EXPECT_EQ(label, "Page 1");
  EXPECT_FALSE(pane.IsTabVisible(2)) << "unchecked: hidden";
  EXPECT_TRUE(TabRect(2).IsRectEmpty());
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();

  // Every page unchecked: no page button at all.
  CKitOutlookOptionsDlg all(pane);
  {
    CKitLocalResource framework;
    ASSERT_TRUE(all.Create(CKitOutlookOptionsDlg::IDD, &frame()));
  }
  for (int i = 0; i < all.m_wndList.GetCount(); ++i) all.m_wndList.SetCheck(i, 0);
  all.SendMessage(WM_COMMAND, IDOK);
  pane.RecalcLayoutFromUser();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(TabRect(i).IsRectEmpty()) << i;
  if (all.GetSafeHwnd() != nullptr) all.DestroyWindow();
}

// Reset puts the pages back in the order the outlook bar kept before its
// state was loaded, pages added since after them; a kept order naming a
// page that is gone leaves the list as it is.
TEST_F(NavigationTest, ResetRestoresTheOrderKeptBeforeTheLoad) {
  CKitOutlookWnd& pane = Make(true, 3);
  // Each entry is the present position of the tab to put there, not a page number. A failed ASSERT
  // in here leaves the lambda, not the test.
  auto reorder = [&](std::initializer_list<int> order) {
    CArray<int, int> indices;
    for (int i : order) indices.Add(i);
    ASSERT_TRUE(pane.SetTabsOrder(indices));
  };
  // Pages 2, 0 and 1 when the state is loaded; page 3 comes later.
  reorder({2, 0, 1});
  bar_->StoreDefaultTabsOrder();
  auto later = std::make_unique<RecordingPage>();
  ASSERT_TRUE(later->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), bar_.get(),
                              203));
  pane.AddTab(later.get(), "Page 3", static_cast<UINT>(-1), TRUE);
  pages_.push_back(std::move(later));
  // The tabs are now Pages 2, 0, 1, 3. Taken by position 3, 2, 1, 0 they become Pages 3, 1, 0, 2.
  reorder({3, 2, 1, 0});
  CKitOutlookOptionsDlg dialog(pane);
  {
    CKitLocalResource framework;
    ASSERT_TRUE(dialog.Create(CKitOutlookOptionsDlg::IDD, &frame()));
  }
  auto labels = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < dialog.m_wndList.GetCount(); ++i) {
      CString text;
      dialog.m_wndList.GetText(i, text);
      out.emplace_back(static_cast<LPCTSTR>(text));
    }
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Page 3", "Page 1", "Page 0", "Page 2"}));
  // The kept order 2, 0, 1 comes first, and Page 3, which it does not name, goes to the end.
  dialog.Reset();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Page 2", "Page 0", "Page 1", "Page 3"}));

  // Page 3 moves from position 3 to 2, so the list differs from what a working Reset would
  // restore; without this the last check could not tell a refused reset from a completed one.
  dialog.m_wndList.SetCurSel(3);
  dialog.MoveSelection(-1);
  // No page matches this entry, and one such entry is enough to turn down the whole kept order.
  bar_->m_arDefaultTabsOrder.Add(12345);
  dialog.Reset();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Page 2", "Page 0", "Page 3", "Page 1"})) << "nothing changed";
  dialog.DestroyWindow();
}

}  // namespace
