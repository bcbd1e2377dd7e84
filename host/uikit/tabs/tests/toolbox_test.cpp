// The toolbox: labels split at newlines, the page layout in list and icon
// mode with hidden rows and scrolling, the selection, the tooltips, and the
// outlook-style toolbox with its pages as tabs and the click posted to the
// owner, and a page that no menu takes out of its toolbox.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitglobals.h"
#include "kittabs.h"
#include "tabtestkit.h"

namespace {

constexpr UINT kTools = 401;  // five 16 x 16 tools

// A window that records the commands posted to it.
class Owner : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  // The tool the toolbox reported when the command came.
  CKitToolBox* toolbox = nullptr;
  // One entry is added for each WM_COMMAND that arrives while `toolbox` is set. The toolbox is
  // asked inside the handler, so the entry shows what was selected at that moment, which a query
  // after the click could not prove.
  std::vector<int> clicked;

 protected:
  // Commands end here with 0 and do not reach CWnd. `toolbox` is a plain pointer that this window
  // does not own, so a test must clear it before the toolbox goes away.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      commands.emplace_back(wParam, lParam);
      if (toolbox != nullptr) clicked.push_back(toolbox->GetLastClickedTool(toolbox->GetActivePage()));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Copies the list into a vector that EXPECT_EQ can compare and print. GetNext returns the current
// label and moves `pos` on. An empty list has a null head position, so it gives an empty vector.
std::vector<std::string> Split(const char* text) {
  CStringList list;
  CKitToolBox::SplitLabels(text, list);
  std::vector<std::string> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.emplace_back(static_cast<LPCTSTR>(list.GetNext(pos)));
  return out;
}

class ToolBoxTest : public tabkit::TabFixture {
 protected:
  void SetUp() override {
    // The manual clock is on before the base fixture sets up and goes off only after it has torn
    // down, so no part of a test runs on real time.
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 400),
                                &parent(), 77));
  }
  void TearDown() override {
    // The handle is null if SetUp failed before the window was created. Destroying the owner also
    // destroys the child pages that a test left open, and must happen while the fixture's parent
    // still exists.
    if (owner_.GetSafeHwnd() != nullptr) owner_.DestroyWindow();
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  // A page of the five tools in the owner window; it deletes itself with
  // its window.
  CKitToolBoxPage* Page(CSize size, int mode, const char* labels = "Line\nBox\nCircle\nText\nFill") {
    auto* page = new CKitToolBoxPage;
    EXPECT_TRUE(page->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &owner_, 0, 9));
    CStringList list;
    CKitToolBox::SplitLabels(labels, list);
    EXPECT_TRUE(page->InitPage(kTools, 16, list, RUNTIME_CLASS(CKitToolBoxButton)));
    page->SetMode(mode);
    // Sizing comes last, once the tools, labels and mode are in place, so the rectangles the tests
    // read belong to the final mode and size.
    page->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return page;
  }
  // The row height the tests expect of list mode: the taller of the 16-pixel image and a line of
  // text, plus 4. A text height of 13 gives 20, one of 18 gives 22. The expectations are built on
  // this because the font decides the result.
  static int RowHeight() { return std::max(16, globalData.GetTextHeight()) + 4; }

  Owner owner_;
};

TEST_F(ToolBoxTest, LabelsSplitAtNewlines) {
  // A newline ends a label rather than separating two. So a trailing newline adds nothing, a lone
  // newline gives one empty label, and an empty text gives none.
  const struct {
    const char* text;
    std::vector<std::string> labels;
  } cases[] = {
      {"Line\nBox", {"Line", "Box"}},
      {"Line\nBox\n", {"Line", "Box"}},
      {"Line\n\nBox", {"Line", "", "Box"}},
      {"", {}},
      {"\n", {""}},
      {"Only", {"Only"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.labels) << c.text;
}

TEST_F(ToolBoxTest, PageFillsFromTheStrip) {
  CKitToolBoxPage* page = Page(CSize(150, 200), CKitToolBoxPage::PageModeList, "Line\nBox");
  ASSERT_EQ(page->GetButtonCount(), 5) << "80 pixels of 16-pixel tools";
  EXPECT_EQ(page->GetButton(1)->GetLabel(), "Box");
  EXPECT_EQ(page->GetButton(2)->GetLabel(), "") << "labels beyond the list stay empty";
  EXPECT_EQ(page->GetSelected(), 0) << "the first tool starts selected";
  EXPECT_TRUE(page->GetButton(0)->IsChecked());
  page->DestroyWindow();

  auto* wide = new CKitToolBoxPage;
  ASSERT_TRUE(wide->Create(nullptr, WS_CHILD, CRect(0, 0, 0, 0), &owner_, 0, 9));
  // This must be set before InitPage, which otherwise selects the first tool, as the page above
  // shows.
  wide->m_bCheckFirstButton = FALSE;
  CStringList many;
  for (int i = 0; i < 9; ++i) many.AddTail("x");
  ASSERT_TRUE(wide->InitPage(kTools, 32, many, RUNTIME_CLASS(CKitToolBoxButton)));
  EXPECT_EQ(wide->GetButtonCount(), 2) << "80 / 32; extra labels ignored";
  EXPECT_EQ(wide->GetSelected(), -1);
  EXPECT_FALSE(wide->InitPage(9999, 16, many, RUNTIME_CLASS(CKitToolBoxButton))) << "no such bitmap";
  wide->DestroyWindow();
}

TEST_F(ToolBoxTest, ListLayoutCountsHiddenRows) {
  const int h = RowHeight();
  // With h = 20 the heights are 105, 104 and 64. The count includes the slot after the last tool,
  // which starts at 4 + 5 * 20 = 104. At 105 that slot is still inside. At 104 it counts as hidden
  // although all five tools show. At 64 the slots starting at 64, 84 and 104 are hidden, which
  // makes 3.
  const struct {
    int height;
    int hiddenRows;
    int lastShown;
  } cases[] = {
      {4 + 5 * h + 1, 0, 4},
      {4 + 5 * h, 1, 4},  // the row after the last starts at the bottom edge
      {4 + 3 * h, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    CKitToolBoxPage* page = Page(CSize(150, c.height), CKitToolBoxPage::PageModeList);
    EXPECT_EQ(page->m_nHiddenRows, c.hiddenRows);
    for (int i = 0; i < 5; ++i) {
      if (i <= c.lastShown)
        EXPECT_EQ(page->GetButton(i)->GetRect(), CRect(0, 4 + i * h, 150, 4 + (i + 1) * h)) << i;
      else
        EXPECT_TRUE(page->GetButton(i)->GetRect().IsRectEmpty()) << i << " is not wholly visible";
    }
    // The full height does not depend on the page's current size: five rows and 8 pixels of
    // margin, 108 for h = 20.
    EXPECT_EQ(page->GetMaxHeight(), 5 * h + 8);
    page->DestroyWindow();
  }

  CKitToolBoxPage* page = Page(CSize(150, 4 + 3 * h), CKitToolBoxPage::PageModeList);
  // The argument is in pixels but m_nScrollValue counts rows, rounded up: 21 pixels with 20-pixel
  // rows become 2.
  page->SetScrollValue(h + 1);  // more than a row: two rows go
  EXPECT_EQ(page->m_nScrollValue, 2);
  EXPECT_TRUE(page->GetButton(1)->GetRect().IsRectEmpty());
  EXPECT_EQ(page->GetButton(2)->GetRect().top, 4);
  // Rows scrolled off the top are not counted. Tools 2 to 4 now fill the page down to its bottom
  // edge, so just the slot after the last one is left.
  EXPECT_EQ(page->m_nHiddenRows, 1);
  // Two more pixels make no room for another row, so it is the size change alone that resets the
  // scrolling.
  page->SetWindowPos(nullptr, 0, 0, 150, 4 + 3 * h + 2, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(page->m_nScrollValue, 0) << "a resize scrolls back to the top";
  page->DestroyWindow();
}

TEST_F(ToolBoxTest, IconLayoutIsAGrid) {
  // Cells are 28 pixels square. A width of 60 holds 60 / 28 = 2 of them, so five tools take 3
  // rows. A width of 20 holds none, yet one per row is still placed. A maxHeight of -1 skips that
  // check.
  const struct {
    int width;
    int perRow;
    int maxHeight;
  } cases[] = {
      {60, 2, 3 * 28 + 8},
      {150, 5, 28 + 8},
      {20, 1, -1},  // narrower than a cell: one per row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    CKitToolBoxPage* page = Page(CSize(c.width, 400), CKitToolBoxPage::PageModeIcons);
    for (int i = 0; i < 5; ++i) {
      const CRect rect = page->GetButton(i)->GetRect();
      EXPECT_EQ(rect.Size(), CSize(28, 28));
      // At width 60, tool 3 is in column 1 of row 1: left 28, top 4 + 28 = 32.
      EXPECT_EQ(rect.left, (i % c.perRow) * 28) << i;
      EXPECT_EQ(rect.top, 4 + (i / c.perRow) * 28) << i;
    }
    if (c.maxHeight >= 0) {
      EXPECT_EQ(page->GetMaxHeight(), c.maxHeight);
    }
    CString tip;
    // Tooltip numbers start at 1, unlike button indexes: 3 is the button at index 2, and 6 lies
    // past the five tools.
    EXPECT_TRUE(page->GetToolTipText(3, tip));
    EXPECT_EQ(tip, "Circle");
    EXPECT_FALSE(page->GetToolTipText(6, tip));
    page->SetMode(CKitToolBoxPage::PageModeList);
    EXPECT_FALSE(page->GetToolTipText(3, tip)) << "no tooltips in list mode";
    page->DestroyWindow();
  }
}

// A page belongs to its toolbox: it offers no window position menu (so
// "Floating" cannot take it out) and is not listed among the frame's bars.
TEST_F(ToolBoxTest, APageOffersNoPositionMenuAndIsNoBarOfTheFrame) {
  kit::ScriptedMenus menus;
  CKitToolBoxPage* page = Page(CSize(150, 200), CKitToolBoxPage::PageModeList);
  EXPECT_FALSE(page->OnShowPositionMenu(CPoint(20, 20)));
  // The return value alone would not show that no menu was opened on the way.
  EXPECT_TRUE(menus.menus.empty());
  EXPECT_FALSE(page->CanShowOnBarMenu());
}

TEST_F(ToolBoxTest, OutlookToolBoxKeepsASelectionPerPageAndPostsClicks) {
  auto* toolbox = new CKitToolBox;
  ASSERT_TRUE(toolbox->CreateEx(0, "Toolbox", &owner_, CRect(0, 0, 200, 300), FALSE, 3100,
                                WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
  toolbox->SetWindowPos(nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(toolbox->AddToolsPage("Shapes", kTools, 16, "Line\nBox\nCircle\nText\nFill"));
  ASSERT_TRUE(toolbox->AddToolsPage("Colours", kTools, 16, "Red\nGrey\nBlue\nYellow\nBlack"));
  ASSERT_TRUE(toolbox->AddToolsPage("More", kTools, 16, "A\nB\nC\nD\nE"));
  EXPECT_EQ(toolbox->GetActivePage(), 2) << "the last page added is active";
  CKitToolBoxPage* page = toolbox->GetPage(2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(toolbox->GetPageNumber(page), 2);
  EXPECT_EQ(toolbox->GetPageNumber(nullptr), -1);
  EXPECT_EQ(toolbox->GetPage(3), nullptr);
  // Pending messages have to run before the state of the arrows is read.
  nv::test::RunUntilIdle();
  EXPECT_EQ(toolbox->GetOutlookWnd()->m_bScrollButtons, TRUE) << "the tab's arrows follow the page";

  CRect rect = page->GetButton(3)->GetRect();
  // An empty rectangle would mean that the tool is not shown, and the click below would land on
  // something else.
  ASSERT_FALSE(rect.IsRectEmpty());
  CPoint at = rect.CenterPoint();
  // Button rectangles are in the page's client coordinates, while the mouse helpers are given
  // screen coordinates.
  page->ClientToScreen(&at);
  owner_.toolbox = toolbox;
  nv::test::MouseMove(at.x, at.y);
  nv::test::MouseDown(at.x, at.y);
  nv::test::RunUntilIdle();
  // The button is still held here, so the press alone selects the tool and sends the command. The
  // single command counted after the release shows that letting go adds no second one.
  EXPECT_EQ(owner_.clicked, std::vector<int>{3}) << "selected before the owner hears";
  nv::test::MouseUp(at.x, at.y);
  nv::test::RunUntilIdle();
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(LOWORD(owner_.commands[0].first), 3100);
  EXPECT_EQ(HIWORD(owner_.commands[0].first), 0);
  EXPECT_EQ(owner_.commands[0].second, reinterpret_cast<LPARAM>(toolbox->GetSafeHwnd()));
  EXPECT_EQ(toolbox->GetLastClickedTool(0), 0) << "other pages keep their selection";
  EXPECT_EQ(toolbox->GetLastClickedTool(1), 0);

  // The same tool again selects it again and tells the owner again.
  nv::test::RunFor(1000);
  // A second has passed since the last release, more than the usual double-click time of 500 ms,
  // so this counts as a click of its own.
  nv::test::Click(at.x, at.y);
  nv::test::RunUntilIdle();
  EXPECT_EQ(owner_.commands.size(), 2u);
  // The owner outlives the toolbox, and a command arriving during or after its destruction would
  // otherwise be answered through a dangling pointer.
  owner_.toolbox = nullptr;
  toolbox->DestroyWindow();
  delete toolbox;
}

TEST_F(ToolBoxTest, TasksPaneToolBoxKeepsOneSelectionAndGrowsItsPages) {
  auto toolbox = std::make_unique<CKitToolBoxEx>();
  ASSERT_TRUE(toolbox->CreateEx(0, "Toolbox", &owner_, CRect(0, 0, 200, 380), FALSE, 3200,
                                WS_CHILD | WS_VISIBLE | CBRS_LEFT, 0, BAR_STYLE_RESIZE));
  toolbox->SetWindowPos(nullptr, 0, 0, 200, 380, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(toolbox->AddToolsPage("Shapes", kTools, 16, "Line\nBox\nCircle\nText\nFill"));
  ASSERT_TRUE(toolbox->AddToolsPage("Colours", kTools, 16, "Red\nGrey\nBlue\nYellow\nBlack"));
  ASSERT_EQ(toolbox->GetPageCount(), 2);
  CKitToolBoxPage* shapes = toolbox->GetPage(0);
  CKitToolBoxPage* colours = toolbox->GetPage(1);
  ASSERT_NE(shapes, nullptr);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(toolbox->GetPageNumber(colours), 1);
  int page = 0;
  // `page` is an output here: the call overwrites the 0 with the number of the page that holds the
  // selection, or with -1 if there is none.
  EXPECT_EQ(toolbox->GetLastClickedTool(page), -1) << "pages start without a selection";
  EXPECT_EQ(page, -1);

  // SetSelected leaves the other pages alone, so both pages now have a selection, and page 0 is
  // the one reported. Clearing the others is the work of OnClickTool.
  colours->SetSelected(2);
  shapes->SetSelected(4);
  EXPECT_EQ(toolbox->GetLastClickedTool(page), 4) << "the first page with a selection";
  EXPECT_EQ(page, 0);
  toolbox->OnClickTool(1, 2);
  EXPECT_EQ(shapes->GetSelected(), -1) << "a click clears the other pages";
  EXPECT_EQ(colours->GetSelected(), 2);
  nv::test::RunUntilIdle();
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(LOWORD(owner_.commands[0].first), 3200);

  shapes->SetMode(CKitToolBoxPage::PageModeIcons);
  toolbox->SetWindowPos(nullptr, 0, 0, 200, 380, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The size is still 200 x 380, so the message is sent by hand to lay out the pages for the new
  // icon mode.
  toolbox->SendMessage(WM_SIZE, 0, MAKELPARAM(200, 380));
  const int wide = toolbox->GetTask(0, 0)->m_nWindowHeight;
  // At 28 pixels a cell, 70 pixels hold at most two tools in a row, so the five need at least
  // three rows.
  toolbox->SetWindowPos(nullptr, 0, 0, 70, 380, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_GT(toolbox->GetTask(0, 0)->m_nWindowHeight, wide) << "narrower: more rows";
  toolbox.reset();
}

}  // namespace
