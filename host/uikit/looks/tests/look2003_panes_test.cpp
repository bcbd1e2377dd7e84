// The gradient look's tabs, status bar, smart docking, calendar, auto-hide
// buttons and controls, against the fake visual style.
#include <gtest/gtest.h>

#include <string>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitfaketheme.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kittoolbars.h"
#include "kitvisualmanager2003.h"

namespace {

using Fake = kit::FakeThemeProvider;
using DM = CKitDrawManager;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPaper = RGB(1, 2, 3);  // the surfaces start in a colour no hook uses

// Paints the expected gradient on a second surface of the same size, so that coordinates match,
// and compares the two pixel by pixel. Only the inside of the rectangle counts, with right and
// bottom excluded; what was drawn around it goes unnoticed.
bool SameAsGradient(const kit::MemDC& dc, const CRect& rect, COLORREF c1, COLORREF c2, BOOL horz) {
  kit::MemDC ref(dc.width(), dc.height());
  DM dm(ref.cdc());
  dm.FillGradient(rect, c1, c2, horz);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (dc.Pixel(x, y) != ref.Pixel(x, y)) return false;
  return true;
}

// Each test gets a new look over a new fake theme, plus a tab window with three tabs. The members
// are declared in the order they are needed: the saved switch is read first, and the scheme and
// theme are in place before SetUp makes the look.
class Look2003PanesTest : public ::testing::Test {
 protected:
  // The switch is static and some tests turn it off, so its value is kept here and written back in
  // TearDown.
  BOOL savedScheme_ = CKitVisualManager2003::m_bSchemeColors;
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  Fake theme_;
  CKitVisualManager2003* vm_ = nullptr;
  CKitTabWnd tabs_;

  void SetUp() override {
    // Done before the look is made, so the look finds the accents already in the theme.
    theme_.SetAccents();
    vm_ = new CKitVisualManager2003;
    tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D_4);
    tabs_.m_location = CKitBaseTabWnd::LOCATION_TOP;
    for (const char* label : {"One", "Two", "Three"}) tabs_.AddTab(nullptr, label);
    tabs_.m_iActiveTab = 0;
    // The tab window is never created, so nothing lays it out. The tests set the strip's
    // rectangle, 200 by 20, and the active tab by hand.
    tabs_.m_rectTabStrip = CRect(0, 0, 200, 20);
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, so the look goes while the theme and scheme it
    // works with still exist.
    delete vm_;
    CKitVisualManager2003::m_bSchemeColors = savedScheme_;
  }
};

// A style 4 tab other than the first is skipped when left + height + 10 passes the strip's right
// end. At left 171 that is 171 + 20 + 10 = 201, beyond 200, so nothing is drawn; at 170 the sum is
// exactly 200 and the tab is drawn.
TEST_F(Look2003PanesTest, Style4TabsStayInsideTheirStrip) {
  struct Case {
    const char* what;
    int iTab;
    CRect rect;
    // Whether the hook may change even one pixel of the surface.
    bool drawn;
  } cases[] = {
      {"first tab", 0, CRect(0, 0, 60, 20), true},
      {"second tab whose left + height + 10 passes the strip's end", 1, CRect(171, 0, 231, 20), false},
      {"second tab ending the strip exactly there", 1, CRect(170, 0, 230, 20), true},
      {"right edge 10 past the strip's left", 1, CRect(-50, 0, 10, 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Makes the third tab the active one, so the tabs drawn here, 0 and 1, are both inactive.
    tabs_.m_iActiveTab = 2;
    kit::MemDC dc(240, 24, kPaper);
    vm_->OnDrawTab(&dc.cdc(), c.rect, c.iTab, FALSE, &tabs_);
    EXPECT_EQ(!dc.RectIs(CRect(0, 0, 240, 24), kPaper), c.drawn);
    // The third case matters most here: its rectangle runs to 230, yet drawing must stop at the
    // strip. Column 200 itself is left out of the check.
    EXPECT_TRUE(dc.RectIs(CRect(201, 0, 240, 24), kPaper)) << "nothing right of the strip";
  }
}

TEST_F(Look2003PanesTest, ActiveStyle4TabIsWhiteAndJoinedToThePage) {
  // Four rows higher than the tab, so that what is drawn below its bottom edge can be seen.
  kit::MemDC dc(120, 24, kPaper);
  dc.cdc().SetBkMode(TRANSPARENT);
  vm_->OnDrawTab(&dc.cdc(), CRect(0, 0, 60, 20), 0, TRUE, &tabs_);
  // Inside the slanted outline, well away from text: the white-to-white gradient.
  EXPECT_EQ(dc.Pixel(50, 4), kWhite);
  // The rectangle's right side is exclusive, so column 60 is the first one outside it, and the
  // outline lies there.
  EXPECT_EQ(dc.Pixel(60, 10), globalData.clrBarDkShadow) << "outline at the right edge";
  // Row 20 is the first row under the tab. The white must run from column 2 through column 60
  // without a gap to hide the line between tab and page.
  EXPECT_TRUE(dc.RectIs(CRect(2, 20, 61, 21), kWhite)) << dc.FirstMismatch(CRect(2, 20, 61, 21), kWhite);
  EXPECT_EQ(dc.Pixel(30, 21), kPaper) << "the join is one pixel high";

  // The hot tab takes the style's highlight.
  tabs_.m_iHighlighted = 1;
  kit::MemDC hot(120, 24, kPaper);
  hot.cdc().SetBkMode(TRANSPARENT);  // as the tab window paints its labels
  vm_->OnDrawTab(&hot.cdc(), CRect(60, 0, 120, 20), 1, FALSE, &tabs_);
  kit::MemDC ref(120, 24);
  // The expected fill: the themed highlight running to the same colour scaled to 150 percent. It
  // is compared near the top and near the bottom, far enough right to miss the label.
  DM(ref.cdc()).FillGradient(CRect(60, 0, 120, 20), vm_->m_clrThemedHighlight,
                             DM::ScaleColorByPercent(vm_->m_clrThemedHighlight, 150), TRUE);
  EXPECT_EQ(hot.Pixel(100, 2), ref.Pixel(100, 2));
  EXPECT_EQ(hot.Pixel(100, 17), ref.Pixel(100, 17));
}

// An inactive 3-D tab is left alone and an active one gets the gradient. Style 5 and the fill-all
// switch both shift this by one step: inactive tabs get the gradient and the active one the window
// colour.
TEST_F(Look2003PanesTest, TabFillRules) {
  struct Case {
    const char* what;
    CKitBaseTabWnd::Style style;
    BOOL fillAll;
    BOOL active;
    int expect;  // 0 untouched, 1 window brush, 2 gradient
  } cases[] = {
      {"3-D inactive", CKitBaseTabWnd::STYLE_3D, FALSE, FALSE, 0},
      {"3-D active", CKitBaseTabWnd::STYLE_3D, FALSE, TRUE, 2},
      {"style 5 inactive", CKitBaseTabWnd::STYLE_3D_5, FALSE, FALSE, 2},
      {"style 5 active", CKitBaseTabWnd::STYLE_3D_5, FALSE, TRUE, 1},
      {"fill all: 3-D inactive", CKitBaseTabWnd::STYLE_3D, TRUE, FALSE, 2},
      {"fill all: 3-D active", CKitBaseTabWnd::STYLE_3D, TRUE, TRUE, 1},
  };
  // The gradient starts at the frame colour scaled to 105 percent, and its end is that result, not
  // the frame colour, scaled to 120.
  const COLORREF c = DM::ScaleColorByPercent(vm_->m_clrFrameA, 105);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tabs_.ModifyTabStyle(k.style);
    vm_->m_bFillAllTabs = k.fillAll;
    kit::MemDC dc(40, 20, kPaper);
    vm_->OnFillTab(&dc.cdc(), CRect(0, 0, 40, 20), nullptr, 1, k.active, &tabs_);
    switch (k.expect) {
      case 0: EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), kPaper)); break;
      case 1: EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), globalData.clrWindow)); break;
      case 2: EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, 40, 20), c, DM::ScaleColorByPercent(c, 120), TRUE)); break;
    }
  }
  // A tab with its own colour always gets its gradient.
  tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D);
  // Back to the combination of the first row, inactive 3-D without fill-all, which drew nothing. A
  // fill seen now can only come from the tab's own colour.
  vm_->m_bFillAllTabs = FALSE;
  tabs_.SetTabBkColor(1, RGB(100, 50, 25));
  kit::MemDC dc(40, 20, kPaper);
  vm_->OnFillTab(&dc.cdc(), CRect(0, 0, 40, 20), nullptr, 1, FALSE, &tabs_);
  EXPECT_TRUE(
      SameAsGradient(dc, CRect(0, 0, 40, 20), RGB(100, 50, 25), DM::ScaleColorByPercent(RGB(100, 50, 25), 120), TRUE));
}

// The fake theme records each themed draw, so the test can tell which part was asked for and not
// just that pixels changed.
TEST_F(Look2003PanesTest, StatusPanesGetAThemedBorderUnlessBorderless) {
  kit::MemDC dc(40, 20);
  vm_->OnDrawStatusBarPaneBorder(&dc.cdc(), nullptr, CRect(0, 0, 40, 20), 0, 0);
  // An assertion, because the next lines read the first record.
  ASSERT_EQ(theme_.Draws().size(), 1u);
  EXPECT_EQ(theme_.Draws()[0].cls, "STATUS");
  EXPECT_EQ(theme_.Draws()[0].part, 1);
  // Empties the record, so the check for no draws below covers the borderless pane alone.
  theme_.ClearDraws();
  kit::MemDC plain(40, 20, kPaper);
  vm_->OnDrawStatusBarPaneBorder(&plain.cdc(), nullptr, CRect(0, 0, 40, 20), 0, SBPS_NOBORDERS);
  EXPECT_TRUE(theme_.Draws().empty());
  EXPECT_TRUE(plain.RectIs(CRect(0, 0, 40, 20), kPaper));
}

// Turning scheme colours off drops the look to scheme 0, but the docking markers must still match
// the theme's colour scheme as named by the theme itself.
TEST_F(Look2003PanesTest, SmartDockingColoursFollowTheStyleNotTheDemotedScheme) {
  struct Case {
    const char* scheme;
    COLORREF marker;
  } cases[] = {{"NormalColor", RGB(61, 123, 241)}, {"homestead", RGB(190, 146, 109)}, {"Metallic", RGB(134, 130, 169)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    theme_.SetThemeName("Luna.style", c.scheme);
    CKitVisualManager2003::SetSchemeColors(FALSE);
    // Comes after both changes, since this is where the look takes up the new theme name and the
    // switch.
    vm_->OnUpdateSystemColors();
    EXPECT_EQ(vm_->m_nScheme, 0);
    EXPECT_EQ(vm_->GetSmartDockingMarkerColor(), c.marker);
    // The switch is static, so it is turned back on for the next pass.
    CKitVisualManager2003::SetSchemeColors(TRUE);
  }
  // Left unset on purpose of the check: the look has to fill in both colours.
  COLORREF back, border;
  vm_->GetSmartDockingBaseGroupColors(back, border);
  EXPECT_EQ(back, RGB(0xE4, 0xE4, 0xE4));
  EXPECT_EQ(border, RGB(0xB5, 0xB5, 0xB5));
  // The scheme name is a known one but the theme is not, so the marker falls back to the active
  // caption colour. The test does not call OnUpdateSystemColors in between, so the theme's name
  // has to be looked at when the colour is asked for.
  theme_.SetThemeName("Other.style", "NormalColor");
  EXPECT_EQ(vm_->GetSmartDockingMarkerColor(), globalData.clrActiveCaption);
}

TEST_F(Look2003PanesTest, CalendarColoursByScheme) {
  CKitCalendarColors colors;
  vm_->GetCalendarColors(nullptr, colors);
  EXPECT_EQ(colors.clrCaption, vm_->m_clrFrameA);
  EXPECT_EQ(colors.clrSelected, RGB(251, 230, 148));
  EXPECT_EQ(colors.clrTodayBorder, RGB(187, 85, 3));
  // Without scheme colours the selected day changes from a fixed colour to the look's highlight.
  // The refresh on the next line is needed before asking again, and TearDown puts the switch back.
  CKitVisualManager2003::SetSchemeColors(FALSE);
  vm_->OnUpdateSystemColors();
  vm_->GetCalendarColors(nullptr, colors);
  EXPECT_EQ(colors.clrSelected, vm_->m_clrHighlight);
}

TEST_F(Look2003PanesTest, AutoHideButtonsOfTheActiveGroupAreHot) {
  CKitAutoHideToolBar strip;
  CKitAutoHideButton button;
  button.m_pParentBar = &strip;
  button.m_dwAlignment = CBRS_ALIGN_BOTTOM;
  for (BOOL active : {FALSE, TRUE}) {
    // Set in both passes because a new strip starts out active. The idle button runs from frame
    // colour B to A, the active one from hot colour A to B.
    strip.m_bGroupActive = active;
    kit::MemDC dc(40, 20);
    vm_->OnFillAutoHideButtonBackground(&dc.cdc(), CRect(0, 0, 40, 20), &button);
    EXPECT_TRUE(active ? SameAsGradient(dc, CRect(0, 0, 40, 20), vm_->m_clrHotA, vm_->m_clrHotB, TRUE)
                       : SameAsGradient(dc, CRect(0, 0, 40, 20), vm_->m_clrFrameB, vm_->m_clrFrameA, TRUE));
  }
}

TEST_F(Look2003PanesTest, ControlBorderTakesTheThemedComboColourWhenThereIsOne) {
  // This hook is given a window rather than a surface to draw on, so the test needs a real one and
  // reads the pixels back from the screen.
  CWnd ctrl;
  ASSERT_TRUE(ctrl.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_BORDER | WS_VISIBLE, CRect(0, 0, 40, 20),
                            nullptr, 0));
  // A window DC covers the whole window including its border, so (0, 0) is the outermost corner. A
  // client DC would start inside the border.
  auto pixel = [&](int x, int y) {
    CWindowDC dc(&ctrl);
    return dc.GetPixel(x, y);
  };
  // No theme colour: the classic border of a popup control.
  vm_->OnDrawControlBorder(&ctrl);
  EXPECT_EQ(pixel(0, 0), globalData.clrBarShadow);
  EXPECT_EQ(pixel(39, 19), globalData.clrBarShadow);
  EXPECT_EQ(pixel(1, 1), globalData.clrWindow);

  theme_.SetColor("COMBOBOX", 5, 0, 3801, RGB(10, 90, 170));
  // The new theme colour is picked up by this refresh, so it has to come before the second
  // drawing.
  vm_->OnUpdateSystemColors();
  vm_->OnDrawControlBorder(&ctrl);
  EXPECT_EQ(pixel(0, 0), RGB(10, 90, 170));
  EXPECT_EQ(pixel(39, 19), RGB(10, 90, 170));
  EXPECT_EQ(pixel(1, 1), globalData.clrWindow);
  // The opposite corner of the inner ring: only the outer ring takes the theme's colour.
  EXPECT_EQ(pixel(38, 18), globalData.clrWindow);
  ctrl.DestroyWindow();
}

TEST_F(Look2003PanesTest, ControlsAndTasksPane) {
  // One surface serves the border and both button fills, so each later step must cover what the
  // earlier one left.
  kit::MemDC dc(40, 20, kPaper);
  vm_->OnDrawTasksGroupAreaBorder(&dc.cdc(), CRect(0, 0, 40, 20));
  EXPECT_EQ(dc.Pixel(0, 0), vm_->m_clrGroupBorder);
  EXPECT_EQ(dc.Pixel(39, 19), vm_->m_clrGroupBorder);
  EXPECT_EQ(dc.Pixel(5, 5), kPaper);

  CKitButton button;
  button.m_bHighlighted = TRUE;
  vm_->OnEraseControlBackground(&dc.cdc(), CRect(0, 0, 40, 20), &button);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), vm_->m_clrThemedHighlight));
  // Added to the highlight, this makes the button pressed, and the pressed colour must win over
  // the highlight.
  button.m_bPushed = TRUE;
  vm_->OnEraseControlBackground(&dc.cdc(), CRect(0, 0, 40, 20), &button);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), vm_->m_clrPressedA));

  kit::MemDC calc(30, 20);
  EXPECT_TRUE(vm_->OnDrawCalculatorButton(&calc.cdc(), CRect(0, 0, 30, 20), nullptr, CKitVisualManager::ButtonRegular,
                                          0, nullptr));
  EXPECT_EQ(calc.Pixel(0, 0), vm_->m_clrToolBarA);
  kit::MemDC ref(30, 20);
  DM(ref.cdc()).FillGradient(CRect(0, 0, 30, 20), vm_->m_clrToolBarA, vm_->m_clrToolBarB, TRUE);
  // Samples the middle column at rows 1, 4, 7, 10, 13 and 16, which leaves out the top and bottom
  // rows and the sides.
  for (int y = 1; y < 19; y += 3) EXPECT_EQ(calc.Pixel(15, y), ref.Pixel(15, y)) << y;
}

// A special group and a plain one must differ in text colour while sharing the same caption shape.
TEST_F(Look2003PanesTest, TasksGroupCaptionsAndTheirTextColours) {
  CKitTasksPane pane;
  struct Case {
    const char* what;
    BOOL special;
    COLORREF text;
  } cases[] = {{"special group", TRUE, vm_->m_clrGroupBorder}, {"plain group", FALSE, globalData.clrHilite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitTasksGroup group;
    group.m_pPane = &pane;
    group.m_bSpecial = c.special;
    group.m_strName = "WWWW";
    group.m_rectCaption = CRect(0, 0, 160, 24);
    kit::MemDC dc(160, 24, kPaper);
    vm_->OnDrawTasksGroupCaption(&dc.cdc(), &group, FALSE, FALSE, FALSE);
    EXPECT_EQ(dc.Pixel(0, 0), kPaper) << "the top-left corner is rounded off";
    // The top-right pixel must be painted, unlike the top-left one.
    EXPECT_NE(dc.Pixel(159, 0), kPaper);
    // Counts the pixels in the exact text colour over the left half, where the caption starts.
    // Glyph shapes depend on the font, so the test asks for more than 10 and not for a fixed
    // number.
    int text = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 80; ++x) text += dc.Pixel(x, y) == c.text;
    EXPECT_GT(text, 10);
  }
  // A separator task is one line across its centre.
  CKitTask separator;
  separator.m_bSeparator = TRUE;
  // Ten pixels high, so the centre line falls on row 5 and row 4 above it must stay untouched.
  separator.m_rect = CRect(0, 0, 40, 10);
  kit::MemDC dc(40, 10, kPaper);
  vm_->OnDrawTask(&dc.cdc(), &separator, nullptr);
  EXPECT_EQ(dc.Pixel(20, 5), vm_->m_clrSeparator2003);
  EXPECT_EQ(dc.Pixel(20, 4), kPaper);
}

TEST_F(Look2003PanesTest, OutlookCaptionBarAndBrowseButton) {
  kit::MemDC dc(60, 20, kPaper);
  // The hook hands the text colour back through this argument, so it starts at a value that is
  // replaced.
  COLORREF text = 0;
  vm_->OnFillOutlookBarCaption(&dc.cdc(), CRect(0, 0, 60, 20), text);
  EXPECT_EQ(text, globalData.clrBarHilite);
  EXPECT_TRUE(SameAsGradient(dc, CRect(0, 0, 60, 20), vm_->m_clrCaptionStripB, vm_->m_clrCaptionStripA, TRUE));

  // -1 stands for no colour of its own, so the inside is filled with the bar face, over the
  // gradient left from above.
  vm_->OnDrawCaptionBarBorder(&dc.cdc(), nullptr, CRect(0, 0, 60, 20), (COLORREF)-1, FALSE);
  EXPECT_EQ(dc.Pixel(0, 0), vm_->m_clrFrameB);
  EXPECT_EQ(dc.Pixel(59, 19), vm_->m_clrToolBarEdge);
  EXPECT_EQ(dc.Pixel(30, 10), globalData.clrBarFace);
  vm_->OnDrawCaptionBarBorder(&dc.cdc(), nullptr, CRect(0, 0, 60, 20), RGB(9, 9, 9), TRUE);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 60, 20), RGB(9, 9, 9))) << "a flat border is only the fill";

  // The browse button: idle in the button gradient, hot through the highlight
  // with a frame grown by one pixel at top, right and bottom.
  kit::MemDC edit(30, 24, kPaper);
  COLORREF clr = 0;
  // For the rectangle (4, 4, 24, 20) the grown frame shows at row 3 and at (24, 20), while column
  // 3 stays untouched because the left side does not grow.
  EXPECT_TRUE(vm_->OnDrawBrowseButton(&edit.cdc(), CRect(4, 4, 24, 20), nullptr, CKitVisualManager::ButtonHighlighted,
                                      clr));
  EXPECT_EQ(edit.Pixel(4, 3), vm_->m_clrToolBarA);
  EXPECT_EQ(edit.Pixel(24, 20), vm_->m_clrToolBarA);
  EXPECT_EQ(edit.Pixel(3, 10), kPaper);
  kit::MemDC idle(30, 24, kPaper);
  // The idle button stays within its rectangle: its frame starts at (4, 4) and row 3 keeps the
  // paper colour.
  vm_->OnDrawBrowseButton(&idle.cdc(), CRect(4, 4, 24, 20), nullptr, CKitVisualManager::ButtonRegular, clr);
  EXPECT_EQ(idle.Pixel(4, 4), globalData.clrBarHilite);
  EXPECT_EQ(idle.Pixel(4, 3), kPaper);
}

TEST_F(Look2003PanesTest, PlannerColoursFollowTheControl) {
  CKitPlannerManagerCtrl planner;
  // The view is tied to the control at construction, and the look finds the background colour
  // through it.
  CKitPlannerView view(&planner);
  struct Case {
    const char* what;
    COLORREF background;
    BOOL working;
    COLORREF fill;
  } cases[] = {
      {"default colour in working hours", CLR_DEFAULT, TRUE, RGB(255, 255, 213)},
      {"default colour outside", CLR_DEFAULT, FALSE, vm_->GetPlannerWorkColor(RGB(255, 255, 213))},
      {"white planner outside working hours shows the button face", kWhite, FALSE, globalData.clrBtnFace},
      {"own colour in working hours", RGB(200, 220, 240), TRUE, RGB(200, 220, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    planner.SetBackgroundColor(c.background);
    kit::MemDC dc(20, 10);
    vm_->OnFillPlanner(&dc.cdc(), &view, CRect(0, 0, 20, 10), c.working);
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 10), c.fill));
    // Line colours follow the colour really filled, not the one set: for the white planner outside
    // working hours they are scaled from the button face. The last argument chooses between 85 and
    // 95 percent.
    EXPECT_EQ(vm_->GetPlannerLineColor(&view, c.working, TRUE), DM::ScaleColorByPercent(c.fill, 85));
    EXPECT_EQ(vm_->GetPlannerLineColor(&view, c.working, FALSE), DM::ScaleColorByPercent(c.fill, 95));
  }
}

}  // namespace
