// The outlook bar's page: the column layout and its scroll arrows for
// tables of sizes and counts, scrolling by steps and by the arrows' timers
// on the manual clock, the scroll-back when the page grows, label wrapping,
// the background, drops of dragged buttons and refused buttons.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <string>

#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitoutlookbarpane.h"
#include "kittesting.h"
#include "tabtestkit.h"

namespace {

// The size of the images that Add gives its buttons. With the 10 around it a button is 42 high,
// which is the scroll step behind the numbers in these tests.
constexpr int kImage = 32;
// An image-only page button: the image, 5 above it and 5 below.
constexpr int kButtonHeight = kImage + 10;

// The caller owns the returned bitmap and deletes it.
HBITMAP Bitmap(int cx, int cy, COLORREF color) {
  CWindowDC screen(nullptr);
  CDC dc;
  dc.CreateCompatibleDC(&screen);
  // Made to match the screen and not the memory DC: a new memory DC holds a monochrome bitmap, and
  // a bitmap made to match that would lose its colour.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen.GetSafeHdc(), cx, cy);
  // The old bitmap is put back before the return, since a bitmap still selected into one DC cannot
  // be selected into another or deleted.
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), bitmap);
  dc.FillSolidRect(0, 0, cx, cy, color);
  ::SelectObject(dc.GetSafeHdc(), old);
  return bitmap;
}

// Holds one page at a time. Make builds it at a given size and fills it through Add; the tests
// then scroll, resize, paint or drop on it and check the button rectangles and the first shown
// index.
class OutlookPaneTest : public tabkit::TabFixture {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
    // The button images are shared by all pages and take their size from the first one added.
    // Clearing them before and after each test keeps one test's images from deciding what the next
    // may add.
    CKitOutlookBarPane::ClearSharedImages();
  }
  void TearDown() override {
    // The page goes first, while the images it draws from and the parent window are still there.
    pane_.reset();
    CKitOutlookBarPane::ClearSharedImages();
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  // A page of the given client size with n image-only buttons, commands
  // 500 + i.
  CKitOutlookBarPane& Make(CSize size, int n) {
    // A second call destroys the page before it, so references from an earlier Make are dead after
    // this line. The shared images stay.
    pane_ = std::make_unique<CKitOutlookBarPane>();
    EXPECT_TRUE(pane_->Create(&parent(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT, 1001, 0));
    pane_->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < n; ++i) Add(500 + i);
    // Runs whatever the creation, the sizing and the new buttons left in the queue, so that a test
    // starts from a settled page.
    nv::test::RunUntilIdle();
    return *pane_;
  }
  BOOL Add(UINT id, LPCTSTR label = nullptr) {
    HBITMAP bitmap = Bitmap(kImage, kImage, RGB(0, 128, 0));
    // The bitmap belongs to this helper and is deleted whether or not the button was taken; the
    // result goes back so that a test can check a refusal.
    const BOOL added = pane_->AddButton(bitmap, label, id);
    ::DeleteObject(bitmap);
    return added;
  }
  // Runs the queue as the application's loop does: the windows' filters
  // first, from the target up to the frame.
  void Pump() {
    MSG msg;
    // The limit of 1000 messages ends the loop even if handling them keeps posting new ones.
    for (int i = 0; i < 1000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      // A message that a filter takes is finished and must not be dispatched as well.
      if (!CWnd::WalkPreTranslateTree(frame().GetSafeHwnd(), &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
    }
    nv::test::RunUntilIdle();
  }
  // Looks at the window's own style bit. IsWindowVisible would also ask the parents, and a hidden
  // parent would make a shown arrow look hidden.
  static bool Shown(CWnd& wnd) { return (wnd.GetStyle() & WS_VISIBLE) != 0; }
  // The arrow's centre in screen coordinates.
  static CPoint Centre(CWnd& wnd) {
    CRect rect;
    wnd.GetWindowRect(rect);
    return rect.CenterPoint();
  }

  std::unique_ptr<CKitOutlookBarPane> pane_;
};

TEST_F(OutlookPaneTest, ColumnLayoutAndArrows) {
  // At 42 a button, four end at 168 and fit in 200, while five end at 210 and do not. A page of
  // exactly 168 has nothing below. The two flags part when the page is too small for the arrow: a
  // height or width of 19 leaves 14 after the 5 are taken off, so the arrow stays hidden though
  // buttons remain below.
  const struct {
    const char* name;
    CSize size;
    int buttons;
    bool moreBelow;
    bool downShown;
  } cases[] = {
      {"four fit in 200", CSize(100, 200), 4, false, false},
      {"the fifth ends below", CSize(100, 200), 5, true, true},
      {"exactly to the bottom edge", CSize(100, 4 * kButtonHeight), 4, false, false},
      {"arrow taller than the page less 5", CSize(100, 19), 2, true, false},
      {"arrow wider than the page less 5", CSize(19, 200), 6, true, false},
      {"an empty page", CSize(100, 200), 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKitOutlookBarPane& pane = Make(c.size, c.buttons);
    EXPECT_EQ(pane.IsMoreBelow(), c.moreBelow);
    EXPECT_EQ(Shown(pane.GetScrollDownButton()), c.downShown);
    EXPECT_FALSE(Shown(pane.GetScrollUpButton())) << "nothing above the first button";
    // Carries the bottom of one button to the top of the next, so the column must have no gaps:
    // the tops are 0, 42, 84, 126 and so on.
    int y = 0;
    for (int i = 0; i < c.buttons; ++i) {
      const CRect rect = pane.GetButton(i)->Rect();
      EXPECT_EQ(rect.top, y) << i;
      EXPECT_EQ(rect.Height(), kButtonHeight) << i;
      EXPECT_LE(rect.Width(), c.size.cx - 1);
      // The column is one pixel narrower than the page. In a page 100 wide, a button 42 wide would
      // start at (99 - 42) / 2 = 28.
      EXPECT_EQ(rect.left, (c.size.cx - 1 - rect.Width()) / 2) << "centred";
      y = rect.bottom;
    }
    if (c.downShown) {
      CRect arrow;
      pane.GetScrollDownButton().GetWindowRect(arrow);
      // The window rectangle is in screen coordinates and has to be turned into the page's before
      // comparing. In a page of 100 by 200 the arrow ends at 95 and 195.
      pane.ScreenToClient(arrow);
      EXPECT_EQ(arrow.right, c.size.cx - 5);
      EXPECT_EQ(arrow.bottom, c.size.cy - 5);
    }
  }
}

// The five buttons are 210 high in a page of 100. Steps down bring the last bottom edge to 168,
// 126 and 84; at 84 nothing is left below, so index 3 is as far as the page goes.
TEST_F(OutlookPaneTest, ScrollStepsKeepTheirBounds) {
  CKitOutlookBarPane& pane = Make(CSize(100, 100), 5);  // two and a bit fit
  pane.ScrollDown();
  EXPECT_EQ(pane.GetFirstShownButton(), 1);
  EXPECT_EQ(pane.GetScrollPixels(), kButtonHeight);
  EXPECT_EQ(pane.GetButton(0)->Rect().top, -kButtonHeight);
  EXPECT_TRUE(Shown(pane.GetScrollUpButton())) << "something above now";
  pane.ScrollDown();
  pane.ScrollDown();
  EXPECT_EQ(pane.GetFirstShownButton(), 3);
  EXPECT_FALSE(pane.IsMoreBelow());
  EXPECT_FALSE(Shown(pane.GetScrollDownButton()));
  pane.ScrollDown();
  EXPECT_EQ(pane.GetFirstShownButton(), 3) << "nothing more below";
  // Two calls more than the three steps needed, to show that scrolling up stops at the first
  // button.
  for (int i = 0; i < 5; ++i) pane.ScrollUp();
  EXPECT_EQ(pane.GetFirstShownButton(), 0);
  EXPECT_EQ(pane.GetScrollPixels(), 0);
  EXPECT_EQ(pane.GetButton(0)->Rect().top, 0);
  EXPECT_FALSE(Shown(pane.GetScrollUpButton()));

  pane.m_bScrollByPage = TRUE;
  pane.ScrollPageDown();  // 100 / 42: two steps
  EXPECT_EQ(pane.GetFirstShownButton(), 2);
  pane.ScrollPageUp();
  EXPECT_EQ(pane.GetFirstShownButton(), 0);
}

// Eight buttons are 336 high, so after two steps there are still 252 to show in 100. The page can
// therefore move on at every check, and when it stands still the timer is the reason and not the
// end of the column.
TEST_F(OutlookPaneTest, ArrowsRepeatWhileHeldOnTheManualClock) {
  CKitOutlookBarPane& pane = Make(CSize(100, 100), 8);
  const CPoint down = Centre(pane.GetScrollDownButton());
  nv::test::MouseMove(down.x, down.y);
  nv::test::MouseDown(down.x, down.y);
  // Nothing happens to the press until the queue is run, and it has to pass the window filters on
  // its way, as in the application.
  Pump();
  EXPECT_EQ(pane.GetFirstShownButton(), 1) << "one step at the press";
  nv::test::RunFor(190);
  EXPECT_EQ(pane.GetFirstShownButton(), 1);
  // 190 + 20 makes 210 ms since the press, which passes the 200 ms mark once and so gives one more
  // step.
  nv::test::RunFor(20);
  EXPECT_EQ(pane.GetFirstShownButton(), 2) << "the 200 ms timer steps while the arrow is held";
  nv::test::MouseUp(down.x, down.y);
  Pump();
  // Long enough for five more timer steps, had the release not ended them.
  nv::test::RunFor(1000);
  EXPECT_EQ(pane.GetFirstShownButton(), 2) << "the release stops the timer";

  // The up arrow is looked up here because it was hidden while the page stood at its first button.
  const CPoint up = Centre(pane.GetScrollUpButton());
  nv::test::MouseMove(up.x, up.y);
  nv::test::MouseDown(up.x, up.y);
  Pump();
  // The press takes the page from 2 to 1, and the timer at 200 ms takes it to 0.
  nv::test::RunFor(200);
  EXPECT_EQ(pane.GetFirstShownButton(), 0);
  nv::test::MouseUp(up.x, up.y);
  Pump();
}

TEST_F(OutlookPaneTest, GrowingPageScrollsBackToCloseTheGap) {
  CKitOutlookBarPane& pane = Make(CSize(100, 100), 5);
  for (int i = 0; i < 3; ++i) pane.ScrollDown();
  ASSERT_EQ(pane.GetFirstShownButton(), 3);
  // The last button ends at 5 * 42 - 3 * 42 = 84: two steps back bring it
  // to 168, past 150.
  pane.SetWindowPos(nullptr, 0, 0, 100, 150, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(pane.GetFirstShownButton(), 1) << "until the last button reaches the bottom edge";
  EXPECT_EQ(pane.GetButton(4)->Rect().bottom, 168);
  // At 400 the last button, ending at 168, leaves a gap again. One step back brings it to 210,
  // still short of 400, but the first button is then at the top and there is nothing more to bring
  // back.
  pane.SetWindowPos(nullptr, 0, 0, 100, 400, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(pane.GetFirstShownButton(), 0) << "stops at the top";
  EXPECT_EQ(pane.GetScrollPixels(), 0);
}

// Removing buttons can leave the first shown index past the last button:
// the scroll-back then makes no progress and must end.
TEST_F(OutlookPaneTest, ScrollBackEndsWhenAStepMovesNothing) {
  CKitOutlookBarPane& pane = Make(CSize(100, 100), 5);
  for (int i = 0; i < 3; ++i) pane.ScrollDown();
  ASSERT_TRUE(pane.RemoveButtonByCommand(504));
  ASSERT_TRUE(pane.RemoveButtonByCommand(503));
  EXPECT_FALSE(pane.RemoveButtonByCommand(777)) << "no such command";
  EXPECT_EQ(pane.GetCount(), 3);
  pane.SetWindowPos(nullptr, 0, 0, 100, 300, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(pane.GetCount(), 3) << "the resize came back";
}

TEST_F(OutlookPaneTest, RefusedButtonsAreNotCounted) {
  CKitOutlookBarPane& pane = Make(CSize(100, 200), 2);
  // The cast picks the overload that takes a bitmap's resource id; a bare 0 could also be read as
  // a null bitmap handle. Position 5 is past the two buttons on the page.
  EXPECT_FALSE(pane.AddButton(static_cast<UINT>(0), "Far", 600, 5)) << "a position past the end";
  // The list belongs to the toolbar class and not to this page, so it is emptied again below, or
  // the command would stay barred in later tests. Add supplies a good image, which leaves the
  // command as the ground for the refusal.
  CKitToolBar::m_lstForbiddenCommands.AddTail(601);
  EXPECT_FALSE(Add(601)) << "a forbidden command";
  CKitToolBar::m_lstForbiddenCommands.RemoveAll();
  EXPECT_EQ(pane.GetCount(), 2);

  // The two buttons from Make have set the shared size to 32 by 32, so 16 by 16 does not match.
  HBITMAP other = Bitmap(16, 16, RGB(1, 2, 3));
  EXPECT_FALSE(pane.AddButton(other, "Small", 602)) << "every image has the first one's size";
  ::DeleteObject(other);
  EXPECT_EQ(pane.GetCount(), 2);
  // The resource id 0 asks for a button without an image and is accepted, with -1 as its image
  // index. An id that names no bitmap, as in the last check, is a failure instead.
  EXPECT_TRUE(pane.AddButton(static_cast<UINT>(0), "No image", 603));
  EXPECT_EQ(pane.GetButton(2)->GetImageIndex(), -1);
  EXPECT_FALSE(pane.AddButton(static_cast<UINT>(54321), "Missing", 604)) << "a bitmap that does not load";
}

TEST_F(OutlookPaneTest, LabelsWrapAndElideWhenTheyCannotFit) {
  CKitOutlookBarPane& pane = Make(CSize(120, 300), 0);
  // Labels are turned on before the buttons are added, and the page starts empty, so that all its
  // buttons are laid out with text.
  pane.EnableTextLabels(TRUE);
  ASSERT_TRUE(Add(500, "Inbox"));
  ASSERT_TRUE(Add(501, "Deleted items of last week"));
  ASSERT_TRUE(Add(502, "Supercalifragilisticexpialidocious"));
  auto* shortLabel = static_cast<CKitOutlookButton*>(pane.GetButton(0));
  auto* wrapped = static_cast<CKitOutlookButton*>(pane.GetButton(1));
  auto* tooWide = static_cast<CKitOutlookButton*>(pane.GetButton(2));
  EXPECT_TRUE(shortLabel->m_bWholeTextFits);
  EXPECT_TRUE(wrapped->m_bWholeTextFits);
  EXPECT_GT(wrapped->Rect().Height(), shortLabel->Rect().Height()) << "wrapped over more lines";
  // The label has no space to break at, so wrapping cannot help. The button is still kept to the
  // column, 120 - 1 = 119 wide, and the flag tells that text was cut.
  EXPECT_FALSE(tooWide->m_bWholeTextFits) << "one word wider than the page";
  EXPECT_LE(tooWide->Rect().Width(), 119);
}

TEST_F(OutlookPaneTest, BackgroundIsColourOrTiledPicture) {
  CKitOutlookBarPane& pane = Make(CSize(100, 100), 0);
  EXPECT_EQ(pane.m_clrBackground, globalData.clrBtnShadow);
  kit::MemDC dc(20, 20);
  pane.SetBackgroundColor(RGB(7, 77, 177));
  pane.FillBackground(&dc.cdc(), CRect(0, 0, 20, 20));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 20), RGB(7, 77, 177)));

  // A 6 x 4 picture, left half red: tiles start at the rectangle's corner.
  HBITMAP picture = Bitmap(6, 4, RGB(0, 0, 255));
  {
    CDC tile;
    tile.CreateCompatibleDC(nullptr);
    // The picture is selected out again after painting, as it must be free of any DC when the
    // image list takes it below.
    HGDIOBJ old = ::SelectObject(tile.GetSafeHdc(), picture);
    tile.FillSolidRect(0, 0, 3, 4, RGB(255, 0, 0));
    ::SelectObject(tile.GetSafeHdc(), old);
  }
  pane.m_imgBackground.SetImageSize(CSize(6, 4));
  ASSERT_EQ(pane.m_imgBackground.AddImage(picture), 0);
  ::DeleteObject(picture);
  EXPECT_TRUE(pane.HasBackgroundImage());
  // The rectangle starts at 1, 1, so columns 1 to 3 are red, 4 to 6 blue, and 7 is red again; the
  // next row of tiles starts at 5. At 19 the offset is 18, a multiple of 6, so that pixel is red
  // too. Tiles counted from 0, 0 would put other colours there.
  pane.FillBackground(&dc.cdc(), CRect(1, 1, 20, 20));
  EXPECT_EQ(dc.Pixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(dc.Pixel(4, 1), RGB(0, 0, 255));
  EXPECT_EQ(dc.Pixel(7, 5), RGB(255, 0, 0)) << "the next column and row";
  EXPECT_EQ(dc.Pixel(19, 19), RGB(255, 0, 0));
}

TEST_F(OutlookPaneTest, OnlyPageButtonsDrop) {
  CKitOutlookBarPane& pane = Make(CSize(100, 100), 5);
  // Puts the button into the source and lets the data object read from it. Attach with FALSE takes
  // no ownership, so the source must outlive the data object; the callers declare the source first
  // for that reason.
  auto dragged = [](CKitToolbarButton& button, COleDataSource& source, COleDataObject& data) {
    EXPECT_TRUE(button.PrepareDrag(source));
    data.Attach(source.GetDataObject(), FALSE);
  };
  CKitToolbarButton plain(700, 1, "Plain");
  COleDataSource plainSource;
  COleDataObject plainData;
  dragged(plain, plainSource, plainData);
  EXPECT_EQ(pane.OnDragOver(&plainData, 0, CPoint(50, 20)), DROPEFFECT_NONE) << "a plain toolbar button";

  CKitOutlookButton page;
  page.m_nID = 701;
  page.m_strText = "Page";
  COleDataSource pageSource;
  COleDataObject pageData;
  dragged(page, pageSource, pageData);
  // Without a key the drag is a move, and with Ctrl held it is a copy.
  EXPECT_EQ(pane.OnDragOver(&pageData, 0, CPoint(50, 20)), DROPEFFECT_MOVE);
  EXPECT_EQ(pane.OnDragOver(&pageData, MK_CONTROL, CPoint(50, 20)), DROPEFFECT_COPY);

  CRect arrow;
  pane.GetScrollDownButton().GetWindowRect(arrow);
  // OnDragOver takes points in the page's own coordinates, and the arrow's rectangle comes in the
  // screen's.
  pane.ScreenToClient(arrow);
  EXPECT_EQ(pane.OnDragOver(&pageData, 0, arrow.CenterPoint()), DROPEFFECT_NONE) << "over the down arrow";
  EXPECT_EQ(pane.GetFirstShownButton(), 1) << "which scrolls the page";
}

// Off the arrows the toolbar places the drop: a mark between the buttons
// under the point, and the drop puts the page button there.
TEST_F(OutlookPaneTest, APageButtonDropsWhereTheMarkShows) {
  // Three buttons end at 126 in a page of 400, so no arrow shows and none can take the drag.
  CKitOutlookBarPane& pane = Make(CSize(100, 400), 3);
  CKitOutlookButton page;
  page.m_nID = 701;
  page.m_strText = "Page";
  COleDataSource source;
  COleDataObject data;
  ASSERT_TRUE(page.PrepareDrag(source));
  data.Attach(source.GetDataObject(), FALSE);
  CRect second;
  pane.GetItemRect(1, second);
  // Two pixels below the top edge is well inside the upper half of the second button, which places
  // the mark before it, at index 1.
  const CPoint over(second.CenterPoint().x, second.top + 2);
  CRect client;
  pane.GetClientRect(client);
  // Drawn straight into a white picture (the docking part alone has no look
  // to fill the background).
  auto painted = [&] {
    auto dc = std::make_unique<kit::MemDC>(client.Width(), client.Height());
    // The switch is shared by all painting, so it is put back as soon as this picture is drawn.
    CKitMemDC::m_bUseMemoryDC = FALSE;
    pane.DoPaint(&dc->cdc());
    CKitMemDC::m_bUseMemoryDC = TRUE;
    return dc;
  };
  const auto before = painted();
  EXPECT_EQ(pane.OnDragEnter(&data, 0, over), DROPEFFECT_MOVE);
  EXPECT_EQ(pane.m_iDropIndex, 1) << "before the button under the point";
  // The page draws the mark there: a line across the column, in the
  // button-text colour, with its ends turned up and down.
  const CRect mark = pane.m_rectDropMark;
  ASSERT_FALSE(mark.IsRectEmpty());
  // The line is the two middle rows of the mark: with a top of 40 and a height of 6, y is 42 and
  // the rows are 42 and 43. The end is the first two columns, one row short of the mark at top and
  // bottom.
  const int y = mark.top + mark.Height() / 2 - 1;
  const CRect line(mark.left, y, mark.right, y + 2), end(mark.left, mark.top + 1, mark.left + 2, mark.bottom - 1);
  // Makes sure the line's place is not in the text colour already, or finding that colour during
  // the drag would prove nothing.
  EXPECT_FALSE(before->RectIs(line, globalData.clrBtnText)) << "no mark before the drag";
  const auto during = painted();
  EXPECT_EQ(during->FirstMismatch(line, globalData.clrBtnText), "");
  EXPECT_EQ(during->FirstMismatch(end, globalData.clrBtnText), "");
  EXPECT_TRUE(pane.OnDrop(&data, DROPEFFECT_COPY, over));
  ASSERT_EQ(pane.GetCount(), 4);
  // The new button takes index 1 and pushes 501 from there to index 2.
  EXPECT_EQ(pane.GetButton(1)->m_nID, 701u);
  EXPECT_TRUE(pane.GetButton(1)->IsKindOf(RUNTIME_CLASS(CKitOutlookButton)));
  EXPECT_EQ(pane.GetButton(2)->m_nID, 501u);
}

// The customize menu of a page button while customizing: only Delete is
// left to choose.
TEST_F(OutlookPaneTest, TheCustomizeMenuLeavesOnlyDelete) {
  CKitOutlookBarPane& pane = Make(CSize(100, 200), 3);
  const UINT ids[] = {16910, 16911, 16912, 16913, 16914, 16915, 16916, 16917};
  auto prepared = [&] {
    auto menu = std::make_unique<CMenu>();
    EXPECT_TRUE(menu->CreatePopupMenu());
    // The items start enabled, so any greying found later was done by PrepareCustomizeMenu.
    for (UINT id : ids) menu->AppendMenu(MF_STRING, id, "x");
    EXPECT_TRUE(pane.PrepareCustomizeMenu(pane.GetButton(1), menu.get()));
    return menu;
  };
  ASSERT_TRUE(CKitToolBar::SetCustomizeMode(TRUE));
  std::unique_ptr<CMenu> menu = prepared();
  // The mode holds for all toolbars, so it ends as soon as the menu is prepared. The states are
  // read from the menu afterwards and do not need it.
  CKitToolBar::SetCustomizeMode(FALSE);
  for (UINT id : ids) {
    const bool greyed = (menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    EXPECT_EQ(greyed, id != 16912) << id;
  }
}

// A button moved a little inside a pane: no group separator comes or goes,
// as it would on a toolbar.
TEST_F(OutlookPaneTest, MovesInsideThePaneLeaveSeparatorsAlone) {
  CKitOutlookBarPane& pane = Make(CSize(100, 200), 3);
  const int count = pane.GetCount();
  // From 50, 5 the drops go 20 down, 10 right, 10 left and 20 up. In each case the button keeps
  // its index, 1, and the count stays the same.
  for (CPoint drop : {CPoint(50, 25), CPoint(60, 5), CPoint(40, 5), CPoint(50, -15)}) {
    SCOPED_TRACE(testing::Message() << drop.x << "," << drop.y);
    EXPECT_EQ(pane.AddRemoveSeparator(pane.GetButton(1), CPoint(50, 5), drop), 1);
    EXPECT_EQ(pane.GetCount(), count);
    for (int i = 0; i < pane.GetCount(); ++i) EXPECT_FALSE(pane.GetButton(i)->m_nStyle & TBBS_SEPARATOR) << i;
  }
}

TEST_F(OutlookPaneTest, OriginalButtonsComeBack) {
  CKitOutlookBarPane& pane = Make(CSize(100, 200), 3);
  // Until SaveOriginalButtons has run there is nothing to go back to, and both calls say so.
  EXPECT_FALSE(pane.CanBeRestored());
  EXPECT_FALSE(pane.RestoreOriginalState());
  pane.SaveOriginalButtons();
  ASSERT_TRUE(pane.RemoveButtonByCommand(501));
  EXPECT_TRUE(pane.RestoreOriginalState());
  ASSERT_EQ(pane.GetCount(), 3);
  EXPECT_EQ(pane.GetButton(1)->m_nID, 501u);
  EXPECT_TRUE(pane.GetButton(1)->IsKindOf(RUNTIME_CLASS(CKitOutlookButton)));
  // The button that comes back must point to this page again, not just carry the right command and
  // class.
  EXPECT_EQ(static_cast<CKitOutlookButton*>(pane.GetButton(1))->m_pPane, &pane);

  CObList same;
  // The new list holds the same button pointers in the same order. A CObList does not own what it
  // points to, so these local lists can go without touching the page's saved buttons.
  for (POSITION pos = pane.m_lstOriginalItems.GetHeadPosition(); pos;) same.AddTail(pane.m_lstOriginalItems.GetNext(pos));
  EXPECT_FALSE(pane.ApplyOriginalItems(same)) << "the same list";
  CObList shorter;
  shorter.AddTail(pane.m_lstOriginalItems.GetHead());
  // One button instead of three differs from what the page holds, so it is applied. An empty list
  // is refused and does not clear the page.
  EXPECT_TRUE(pane.ApplyOriginalItems(shorter));
  EXPECT_FALSE(pane.ApplyOriginalItems(CObList())) << "an empty list";
}

}  // namespace
