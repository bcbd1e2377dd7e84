// The default look's bars, buttons, captions and menus, pixel by pixel in a
// scheme whose colours all differ, so a swapped colour shows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitminiframewnd.h"
#include "kitglobals.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kittoolbars.h"
#include "kitdefaultlook.h"
#include "menuimages.h"

namespace {

// Calls the default look's drawing hooks directly on small memory DCs and compares single pixels,
// filled rectangles and returned text colours with the global colour table. Most tests walk a
// table of cases and give each case a fresh DC, whose white paper shows what the look left alone.
// The bars, buttons and frames passed in are plain objects with their fields set by hand, so the
// tests create no windows for them. Customize mode and the toolbar text colour are static and
// outlive a test, so whoever changes them puts them back.
constexpr COLORREF kWhite = RGB(255, 255, 255);
using VM = CKitVisualManager;

// Members are built in the order they are declared, so the coloured scheme is in force before the
// look is constructed and ends after the look is gone. Every test gets a new fixture, so flags
// changed on vm_ itself do not reach the next test.
class DefaultLookTest : public ::testing::Test {
 protected:
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  CKitDefaultLook vm_{TRUE};
  const KitGlobalData& g = globalData;
};

TEST_F(DefaultLookTest, BarBordersFollowBorderBitsAndFloatAbility) {
  struct Case {
    const char* what;
    DWORD style;
    DWORD kitStyle;
    BOOL dialog;
    struct Px {
      int x, y;
      COLORREF KitGlobalData::*color;  // null: untouched
    } px[5];
    // The rectangle the look hands back, one pixel smaller on each side that has a border bit.
    // Left, right and bottom turn (0, 0, 20, 10) into (1, 0, 19, 9). The etched top paints rows 0
    // and 1 but still takes only one row.
    CRect after;
  } cases[] = {
      {"top only, floatable: one highlight line", CBRS_BORDER_TOP, BAR_STYLE_FLOAT, FALSE,
       {{0, 0, &KitGlobalData::clrBarHilite}, {18, 0, &KitGlobalData::clrBarHilite}, {19, 0, nullptr},
        {5, 1, nullptr}, {0, 9, nullptr}},
       CRect(0, 1, 20, 10)},
      {"top only, docked for good: etched top", CBRS_BORDER_TOP, 0, FALSE,
       {{0, 0, &KitGlobalData::clrBarShadow}, {19, 0, &KitGlobalData::clrBarShadow},
        {0, 1, &KitGlobalData::clrBarHilite}, {19, 1, &KitGlobalData::clrBarHilite}, {5, 2, nullptr}},
       CRect(0, 1, 20, 10)},
      {"left, right and bottom", CBRS_BORDER_LEFT | CBRS_BORDER_RIGHT | CBRS_BORDER_BOTTOM, BAR_STYLE_FLOAT, FALSE,
       {{0, 0, &KitGlobalData::clrBarHilite}, {0, 8, &KitGlobalData::clrBarHilite},
        {19, 0, &KitGlobalData::clrBarShadow}, {5, 9, &KitGlobalData::clrBarShadow}, {5, 5, nullptr}},
       CRect(1, 0, 19, 9)},
      {"dialog bar in dialog colours", CBRS_BORDER_LEFT | CBRS_BORDER_BOTTOM, BAR_STYLE_FLOAT, TRUE,
       {{0, 3, &KitGlobalData::clrBtnHilite}, {5, 9, &KitGlobalData::clrBtnShadow}, {19, 5, nullptr},
        {5, 0, nullptr}, {5, 5, nullptr}},
       CRect(1, 0, 20, 9)},
      {"no border bits: nothing, even docked for good", CBRS_ALIGN_TOP, 0, FALSE,
       {{0, 0, nullptr}, {19, 9, nullptr}, {0, 1, nullptr}, {5, 5, nullptr}, {19, 0, nullptr}},
       CRect(0, 0, 20, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(20, 10);
    CKitControlBar bar;
    bar.SetBarStyle(c.style);
    bar.SetControlBarStyle(c.kitStyle);
    bar.SetDialogControl(c.dialog);
    // An unusual background colour, so that a hook which changes it while filling and does not
    // restore it is caught by the last check of the loop.
    dc.cdc().SetBkColor(RGB(1, 2, 3));
    CRect rect(0, 0, 20, 10);
    vm_.OnDrawBarBorder(&dc.cdc(), &bar, rect);
    // The table holds pointers to members rather than colours; g.*p.color reads the colour from
    // the live global data at this point, and a null pointer stands for the untouched paper.
    for (const auto& p : c.px) EXPECT_EQ(dc.Pixel(p.x, p.y), p.color ? g.*p.color : kWhite) << p.x << "," << p.y;
    EXPECT_EQ(rect, c.after);
    EXPECT_EQ(dc.cdc().GetBkColor(), RGB(1, 2, 3));
  }
}

// A grip line is three pixels across: highlight, an untouched middle, then shadow. The tables
// sample both sides of it, its middle and its ends, and the vertical bar repeats the pattern with
// x and y exchanged.
TEST_F(DefaultLookTest, GrippersBothOrientationsAndLook2000) {
  const COLORREF hi = g.clrBarHilite, sh = g.clrBarShadow;
  struct Case {
    const char* what;
    BOOL look2000;
    BOOL horz;
    CRect gripper;
    struct Px {
      int x, y;
      COLORREF color;
    } px[8];
  } cases[] = {
      {"horizontal bar: two grip lines at x 2..4 and 6..8", FALSE, TRUE, CRect(0, 0, 8, 20),
       {{2, 5, hi}, {3, 5, kWhite}, {4, 5, sh}, {6, 5, hi}, {8, 5, sh}, {2, 1, kWhite}, {2, 17, hi}, {3, 17, sh}}},
      {"horizontal bar in Look2000: one line at x 3..5", TRUE, TRUE, CRect(0, 0, 8, 20),
       {{3, 5, hi}, {5, 5, sh}, {2, 5, kWhite}, {6, 5, kWhite}, {3, 2, kWhite}, {3, 3, hi}, {4, 16, sh},
        {3, 16, sh}}},  // no extra highlight pixel in Look2000
      {"vertical bar: two grip lines at y 2..4 and 6..8", FALSE, FALSE, CRect(0, 0, 20, 8),
       {{5, 2, hi}, {5, 3, kWhite}, {5, 4, sh}, {5, 6, hi}, {5, 8, sh}, {17, 2, hi}, {17, 3, sh}, {1, 2, kWhite}}},
      {"vertical bar in Look2000: one line", TRUE, FALSE, CRect(0, 0, 20, 8),
       {{5, 3, hi}, {5, 5, sh}, {5, 2, kWhite}, {5, 6, kWhite}, {2, 3, kWhite}, {3, 3, hi}, {16, 3, sh},
        {16, 5, sh}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The DC is larger than the gripper on purpose: the second line's shadow falls on x 8 (or y
    // 8), one past the 8-pixel gripper rectangle, and must still land on the bitmap to be read.
    kit::MemDC dc(24, 24);
    // The look is shared by all cases of this test, so the flag is written both ways in each pass
    // instead of being left from the case before.
    vm_.m_bLook2000 = c.look2000;
    CKitControlBar bar;
    vm_.OnDrawBarGripper(&dc.cdc(), c.gripper, c.horz, &bar);
    for (const auto& p : c.px) EXPECT_EQ(dc.Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

TEST_F(DefaultLookTest, SeparatorsAreTwoPixelsEtchedInTheMiddle) {
  CKitControlBar bar;
  {
    kit::MemDC dc(10, 20);
    vm_.OnDrawSeparator(&dc.cdc(), &bar, CRect(0, 0, 10, 20), TRUE);
    // With a width of 10 the pair sits on columns 4 and 5, shadow first; the two rectangles below
    // prove that columns 0 to 3 and 6 to 9 stay paper.
    EXPECT_EQ(dc.Pixel(4, 10), g.clrBarShadow);
    EXPECT_EQ(dc.Pixel(5, 10), g.clrBarHilite);
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 4, 20), kWhite));
    EXPECT_TRUE(dc.RectIs(CRect(6, 0, 10, 20), kWhite));
  }
  {
    kit::MemDC dc(20, 10);
    // From here on the same bar counts as a dialog control, which moves the separator from the bar
    // colours to the button colours. FALSE lays the pair across the rectangle, on rows 4 and 5.
    bar.SetDialogControl(TRUE);
    vm_.OnDrawSeparator(&dc.cdc(), &bar, CRect(0, 0, 20, 10), FALSE);
    EXPECT_EQ(dc.Pixel(10, 4), g.clrBtnShadow);
    EXPECT_EQ(dc.Pixel(10, 5), g.clrBtnHilite);
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 4), kWhite));
    EXPECT_TRUE(dc.RectIs(CRect(0, 6, 20, 10), kWhite));
  }
}

TEST_F(DefaultLookTest, BarBackgrounds) {
  // The right and bottom edges are exclusive, so the clip covers pixels 2 to 5. Pixel (7, 7) lies
  // in the client but outside the clip and tells the two apart.
  const CRect client(0, 0, 12, 12), clip(2, 2, 6, 6);
  {
    SCOPED_TRACE("ordinary bar: the clip in the bar face, nothing else");
    kit::MemDC dc(12, 12);
    CKitToolBar bar;
    vm_.OnFillBarBackground(&dc.cdc(), &bar, client, clip);
    EXPECT_TRUE(dc.RectIs(clip, g.clrBarFace)) << dc.FirstMismatch(clip, g.clrBarFace);
    EXPECT_EQ(dc.Pixel(7, 7), kWhite);
  }
  {
    SCOPED_TRACE("empty clip: the whole client, dialog bar in the dialog face");
    kit::MemDC dc(12, 12);
    CKitToolBar bar;
    bar.SetDialogControl(TRUE);
    // An empty clip does not mean that nothing is to be painted: the look falls back to the client
    // rectangle.
    vm_.OnFillBarBackground(&dc.cdc(), &bar, client, CRect(0, 0, 0, 0));
    EXPECT_TRUE(dc.RectIs(client, g.clrBtnFace)) << dc.FirstMismatch(client, g.clrBtnFace);
  }
  {
    SCOPED_TRACE("caption bar: its own colour, or the shadow without one");
    kit::MemDC dc(12, 12);
    CKitCaptionBar caption;
    vm_.OnFillBarBackground(&dc.cdc(), &caption, client, clip);
    EXPECT_TRUE(dc.RectIs(clip, g.clrBarShadow));
    caption.m_clrBarBackground = RGB(10, 200, 30);
    // Painted over the shadow fill on the same DC, so the check also shows that the new colour
    // replaces the old one across the clip. Pixel (7, 7) then vouches for both fills.
    vm_.OnFillBarBackground(&dc.cdc(), &caption, client, clip);
    EXPECT_TRUE(dc.RectIs(clip, RGB(10, 200, 30)));
    EXPECT_EQ(dc.Pixel(7, 7), kWhite);
  }
  {
    SCOPED_TRACE("outlook pane paints its own background over the client");
    kit::MemDC dc(12, 12);
    CKitOutlookBarPane pane;
    pane.m_clrBackground = RGB(7, 77, 177);
    vm_.OnFillBarBackground(&dc.cdc(), &pane, client, clip);
    // Unlike the other bars here, the pane gets its whole client filled although the same small
    // clip is passed.
    EXPECT_TRUE(dc.RectIs(client, RGB(7, 77, 177)));
  }
}

TEST_F(DefaultLookTest, AutoHideSliderLineFacesTheFrame) {
  // The line lies on the edge away from the side the slider is aligned to: a left-aligned one has
  // it at x 9, a right-aligned one at x 0. Lines on the right or bottom edge are dark and those on
  // the left or top edge light, as on a raised surface.
  struct {
    DWORD alignment;
    CPoint line;
    COLORREF KitGlobalData::*color;
    CPoint face;
  } cases[] = {
      {CBRS_ALIGN_LEFT, CPoint(9, 5), &KitGlobalData::clrBarDkShadow, CPoint(0, 5)},
      {CBRS_ALIGN_RIGHT, CPoint(0, 5), &KitGlobalData::clrBarHilite, CPoint(9, 5)},
      {CBRS_ALIGN_TOP, CPoint(5, 9), &KitGlobalData::clrBarDkShadow, CPoint(5, 0)},
      {CBRS_ALIGN_BOTTOM, CPoint(5, 0), &KitGlobalData::clrBarHilite, CPoint(5, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    CKitSlider slider;
    slider.SetBarAlignment(c.alignment);
    kit::MemDC dc(10, 10);
    vm_.OnDrawSlider(&dc.cdc(), &slider, CRect(0, 0, 10, 10), TRUE);
    EXPECT_EQ(dc.Pixel(c.line.x, c.line.y), g.*c.color);
    EXPECT_EQ(dc.Pixel(c.face.x, c.face.y), g.clrBarFace);
    // With the last argument FALSE no line is drawn, and the entire rectangle must be bar face.
    kit::MemDC plain(10, 10);
    vm_.OnDrawSlider(&plain.cdc(), &slider, CRect(0, 0, 10, 10), FALSE);
    EXPECT_TRUE(plain.RectIs(CRect(0, 0, 10, 10), g.clrBarFace));
  }
}

TEST_F(DefaultLookTest, FrameBorders) {
  struct {
    int dockKind;
    // The outer colour is the left side of the outermost frame, the inner colour the right side of
    // the frame one pixel further in. The other two sides, dark shadow and highlight, are the same
    // for all three kinds.
    COLORREF outer, inner;
  } kinds[] = {{0, g.clrBarFace, g.clrBarShadow}, {1, RGB(0x7F, 0, 0), RGB(0x7F, 0, 0)},
               {2, RGB(0, 0, 0x7F), RGB(0, 0, 0x7F)}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.dockKind);
    CKitMiniFrameWnd frame;
    frame.m_nDockKind = k.dockKind;
    kit::MemDC dc(30, 30);
    vm_.OnDrawMiniFrameBorder(&dc.cdc(), &frame, CRect(0, 0, 30, 30), CRect(4, 4, 4, 4));
    EXPECT_EQ(dc.Pixel(0, 5), k.outer);
    EXPECT_EQ(dc.Pixel(29, 5), g.clrBarDkShadow);
    EXPECT_EQ(dc.Pixel(1, 5), g.clrBarHilite);
    EXPECT_EQ(dc.Pixel(28, 5), k.inner);
    // Deflated by (right - 2, top - 2) = 2 from the second frame: face at 3, and at 2 after inflating.
    EXPECT_EQ(dc.Pixel(3, 10), g.clrBarFace);
    EXPECT_EQ(dc.Pixel(2, 10), g.clrBarFace);
    // The border is 4 pixels wide, covering columns 0 to 3, so column 4 is the first that belongs
    // to the content and must stay paper.
    EXPECT_EQ(dc.Pixel(4, 10), kWhite);
  }
  kit::MemDC dc(20, 20);
  vm_.OnDrawFloatingToolbarBorder(&dc.cdc(), nullptr, CRect(0, 0, 20, 20), CRect(3, 3, 3, 3));
  // Read from the left edge inwards: the outer frame, the inner frame's highlight, one column of
  // face, and then the content, because this border is 3 pixels wide.
  const COLORREF column[] = {g.clrBarFace, g.clrBarHilite, g.clrBarFace, kWhite};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dc.Pixel(x, 10), column[x]) << x;
  EXPECT_EQ(dc.Pixel(19, 10), g.clrBarDkShadow);
  EXPECT_EQ(dc.Pixel(18, 10), g.clrBarShadow);
}

TEST_F(DefaultLookTest, Captions) {
  kit::MemDC dc(20, 10);
  const CRect rect(0, 0, 20, 10);
  // The caption hooks do two jobs, filling the rectangle and returning the text colour that goes
  // with the fill. All calls share one DC, so each fill has to cover the one before it completely.
  EXPECT_EQ(vm_.OnDrawDockingBarCaption(&dc.cdc(), nullptr, TRUE, rect, CRect()), g.clrCaptionText);
  EXPECT_TRUE(dc.RectIs(rect, g.clrActiveCaption));
  EXPECT_EQ(vm_.OnDrawDockingBarCaption(&dc.cdc(), nullptr, FALSE, rect, CRect()), g.clrInactiveCaptionText);
  EXPECT_TRUE(dc.RectIs(rect, g.clrInactiveCaption));

  // A floating toolbar's caption counts as active; another bar's does not.
  CKitMiniFrameWnd frame;
  CKitToolBar toolbar;
  CKitDockingControlBar docking;
  frame.m_pBar = &docking;
  // The active argument is FALSE in both calls; only the class of the bar held by the frame
  // changes, so that class alone decides between the two colour pairs.
  EXPECT_EQ(vm_.OnFillMiniFrameCaption(&dc.cdc(), rect, &frame, FALSE), g.clrInactiveCaptionText);
  EXPECT_TRUE(dc.RectIs(rect, g.clrInactiveCaption));
  frame.m_pBar = &toolbar;
  EXPECT_EQ(vm_.OnFillMiniFrameCaption(&dc.cdc(), rect, &frame, FALSE), g.clrCaptionText);
  EXPECT_TRUE(dc.RectIs(rect, g.clrActiveCaption));

  EXPECT_EQ(vm_.GetCaptionBarTextColor(nullptr), g.clrWindow);
  // A colour of -1 means the caption bar has none of its own and is filled with the bar face. The
  // last argument chooses between a raised edge, as here, and the flat fill of the next call,
  // which has no edge at all.
  vm_.OnDrawCaptionBarBorder(&dc.cdc(), nullptr, rect, (COLORREF)-1, FALSE);
  EXPECT_EQ(dc.Pixel(0, 0), g.clrBarHilite);
  EXPECT_EQ(dc.Pixel(19, 9), g.clrBarShadow);
  EXPECT_EQ(dc.Pixel(5, 5), g.clrBarFace);
  vm_.OnDrawCaptionBarBorder(&dc.cdc(), nullptr, rect, RGB(9, 99, 199), TRUE);
  EXPECT_TRUE(dc.RectIs(rect, RGB(9, 99, 199)));

  vm_.OnDrawTearOffCaption(&dc.cdc(), rect, TRUE);
  EXPECT_EQ(dc.Pixel(1, 5), g.clrBarFace);
  EXPECT_EQ(dc.Pixel(5, 0), g.clrBarFace);
  // The title colour leaves a margin of bar face, two columns at the left and right and one row at
  // the top and bottom, so 20 by 10 leaves (2, 1) to (18, 9).
  EXPECT_TRUE(dc.RectIs(CRect(2, 1, 18, 9), g.clrActiveCaption));
}

TEST_F(DefaultLookTest, ButtonInteriorsByKindAndState) {
  kit::MemDC light(4, 4);
  // The fill colour is sampled from the same brush the look is expected to use, so the test needs
  // no colour value of its own. The assertion below matters: if the brush came out white, a filled
  // button could not be told from an untouched one.
  light.cdc().FillRect(CRect(0, 0, 4, 4), &globalData.brLight);
  const COLORREF dither = light.Pixel(1, 1);
  ASSERT_NE(dither, kWhite);

  CKitPopupMenuBar menuBar;
  CKitToolBar toolbar;
  struct Case {
    const char* what;
    CRuntimeClass* cls;
    // The parent matters only when filling is off: a checked menu button is then still filled in a
    // popup menu bar, but not on a toolbar.
    CWnd* parent;
    UINT style;
    VM::ButtonState state;
    BOOL fillChecked;
    BOOL customizing;
    bool filled;
  } cases[] = {
      {"checked button", RUNTIME_CLASS(CKitToolbarButton), &toolbar, TBBS_CHECKED, VM::ButtonRegular, TRUE, FALSE,
       true},
      {"indeterminate button", RUNTIME_CLASS(CKitToolbarButton), &toolbar, TBBS_INDETERMINATE, VM::ButtonPressed,
       TRUE, FALSE, true},
      {"checked and highlighted", RUNTIME_CLASS(CKitToolbarButton), &toolbar, TBBS_CHECKED, VM::ButtonHighlighted,
       TRUE, FALSE, false},
      {"not checked", RUNTIME_CLASS(CKitToolbarButton), &toolbar, TBBS_PRESSED, VM::ButtonPressed, TRUE, FALSE,
       false},
      {"checked while customizing", RUNTIME_CLASS(CKitToolbarButton), &toolbar, TBBS_CHECKED, VM::ButtonRegular,
       TRUE, TRUE, false},
      {"checked outlook button", RUNTIME_CLASS(CKitOutlookButton), &toolbar, TBBS_CHECKED, VM::ButtonRegular, TRUE,
       FALSE, false},
      {"checked, fill off, toolbar button", RUNTIME_CLASS(CKitToolbarButton), &toolbar, TBBS_CHECKED,
       VM::ButtonRegular, FALSE, FALSE, false},
      {"checked, fill off, menu item", RUNTIME_CLASS(CKitToolbarMenuButton), &menuBar, TBBS_CHECKED,
       VM::ButtonRegular, FALSE, FALSE, true},
      {"checked, fill off, menu button on a toolbar", RUNTIME_CLASS(CKitToolbarMenuButton), &toolbar, TBBS_CHECKED,
       VM::ButtonRegular, FALSE, FALSE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // CreateObject hands back a new heap object, which the unique_ptr owns until the end of the
    // pass. The downcast after it is unchecked, so a class added to the table must derive from
    // CKitToolbarButton.
    std::unique_ptr<CObject> object(c.cls->CreateObject());
    auto* button = static_cast<CKitToolbarButton*>(object.get());
    button->m_nStyle = c.style;
    button->m_pParentBar = c.parent;
    vm_.m_bFillCheckedButtons = c.fillChecked;
    // Customize mode is static and applies to all toolbars. It is on only around the drawing call
    // and goes off before any check runs.
    CKitToolBar::SetCustomizeMode(c.customizing);
    kit::MemDC dc(16, 16);
    vm_.OnFillButtonInterior(&dc.cdc(), button, CRect(0, 0, 16, 16), c.state);
    CKitToolBar::SetCustomizeMode(FALSE);
    if (c.filled) {
      // The fill stays two pixels inside the button, so a 16 by 16 button is filled from 2 to 13.
      // Pixels (1, 1) and (14, 14) are the nearest ones left as paper.
      EXPECT_TRUE(dc.RectIs(CRect(2, 2, 14, 14), dither)) << dc.FirstMismatch(CRect(2, 2, 14, 14), dither);
      EXPECT_EQ(dc.Pixel(1, 1), kWhite);
      EXPECT_EQ(dc.Pixel(14, 14), kWhite);
    } else {
      EXPECT_TRUE(dc.RectIs(CRect(0, 0, 16, 16), kWhite)) << dc.FirstMismatch(CRect(0, 0, 16, 16), kWhite);
    }
  }

  // The show-all row only lightens, and only while highlighted.
  CKitShowAllButton showAll;
  // Starts from the shadow colour instead of white, because lightening white paper could not be
  // seen.
  kit::MemDC dc(8, 8, g.clrBarShadow);
  vm_.OnFillButtonInterior(&dc.cdc(), &showAll, CRect(0, 0, 8, 8), VM::ButtonPressed);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 8, 8), g.clrBarShadow));
  vm_.OnFillButtonInterior(&dc.cdc(), &showAll, CRect(0, 0, 8, 8), VM::ButtonHighlighted);
  // Only the sum of the three channels is compared: the test asks for a lighter pixel and does not
  // fix how much lighter.
  EXPECT_GT(GetRValue(dc.Pixel(4, 4)) + GetGValue(dc.Pixel(4, 4)) + GetBValue(dc.Pixel(4, 4)),
            GetRValue(g.clrBarShadow) + GetGValue(g.clrBarShadow) + GetBValue(g.clrBarShadow));
}

TEST_F(DefaultLookTest, ButtonBordersByState) {
  CKitToolbarButton plain;
  CKitOutlookButton outlook;
  CKitPopupMenu popup;  // outlives the button that points at it
  CKitToolbarMenuButton dropped;
  dropped.m_pOpenPopup = &popup;
  struct Case {
    const char* what;
    CKitToolbarButton* button;
    VM::ButtonState state;
    // Pressed and highlighted swap the two colours, which makes the button look sunken or raised.
    // An outlook button uses the dark shadow where a plain one has the ordinary shadow.
    COLORREF topLeft, bottomRight;  // white: no border
  } cases[] = {
      {"pressed", &plain, VM::ButtonPressed, g.clrBarShadow, g.clrBarHilite},
      {"highlighted", &plain, VM::ButtonHighlighted, g.clrBarHilite, g.clrBarShadow},
      {"regular", &plain, VM::ButtonRegular, kWhite, kWhite},
      {"pressed outlook button", &outlook, VM::ButtonPressed, g.clrBarDkShadow, g.clrBarHilite},
      {"highlighted outlook button", &outlook, VM::ButtonHighlighted, g.clrBarHilite, g.clrBarDkShadow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(10, 10);
    vm_.OnDrawButtonBorder(&dc.cdc(), c.button, CRect(0, 0, 10, 10), c.state);
    EXPECT_EQ(dc.Pixel(0, 5), c.topLeft);
    EXPECT_EQ(dc.Pixel(9, 5), c.bottomRight);
    EXPECT_EQ(dc.Pixel(5, 5), kWhite);
  }
  // A separator next to a dropped-down menu disappears only in the flat menu look.
  kit::MemDC dc(2, 10);
  vm_.OnDrawButtonSeparator(&dc.cdc(), &dropped, CRect(0, 0, 2, 10), VM::ButtonPressed, TRUE);
  EXPECT_EQ(dc.Pixel(0, 5), g.clrBarShadow);
  // Wipes the separator of the first call; otherwise it would still be there when the flat look
  // draws nothing, and the check would fail.
  dc.Fill(kWhite);
  vm_.SetMenuFlatLook(TRUE);
  vm_.OnDrawButtonSeparator(&dc.cdc(), &dropped, CRect(0, 0, 2, 10), VM::ButtonPressed, TRUE);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 2, 10), kWhite));
}

TEST_F(DefaultLookTest, TextColours) {
  CKitToolbarButton button;
  CKitOutlookButton outlook;
  // Overrides the one query that decides whether a button is greyed during customizing, so the
  // test needs no real button class that refuses editing.
  struct ReadOnlyButton : CKitToolbarButton {
    BOOL IsEditable() const override { return FALSE; }
  } readOnly;
  // This colour belongs to all toolbars, not to one button. It shows up only in the highlighted
  // case; regular, disabled and outlook buttons take their colours from the global table even
  // while it is set.
  CKitToolBar::SetButtonTextColor(RGB(3, 33, 133));
  struct Case {
    const char* what;
    CKitToolbarButton* button;
    UINT style;
    BOOL customizing;
    VM::ButtonState state;
    COLORREF expected;
  } cases[] = {
      {"regular", &button, 0, FALSE, VM::ButtonRegular, g.clrBarText},
      {"highlighted: the toolbars' colour", &button, 0, FALSE, VM::ButtonHighlighted, RGB(3, 33, 133)},
      {"disabled", &button, TBBS_DISABLED, FALSE, VM::ButtonHighlighted, g.clrGrayedText},
      {"disabled style ignored while customizing", &button, TBBS_DISABLED, TRUE, VM::ButtonRegular,
       g.clrBarText},
      {"not editable while customizing", &readOnly, 0, TRUE, VM::ButtonRegular, g.clrGrayedText},
      {"outlook button", &outlook, 0, FALSE, VM::ButtonHighlighted, g.clrWindow},
      {"disabled outlook button", &outlook, TBBS_DISABLED, FALSE, VM::ButtonRegular, g.clrBarFace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases share one button object, so the style is written each time, including 0 to
    // clear a disabled bit left by an earlier case.
    c.button->m_nStyle = c.style;
    CKitToolBar::SetCustomizeMode(c.customizing);
    EXPECT_EQ(vm_.GetToolbarButtonTextColor(c.button, c.state), c.expected);
    CKitToolBar::SetCustomizeMode(FALSE);
  }
  // Takes the static colour back to -1, no colour of its own, so that later tests do not see 3,
  // 33, 133.
  CKitToolBar::SetButtonTextColor((COLORREF)-1);

  // Both flags matter together: a disabled item is grey on the normal background, but takes the
  // button face colour when it is also highlighted.
  struct {
    BOOL highlighted, disabled;
    COLORREF expected;
  } menu[] = {{FALSE, FALSE, g.clrBtnText},
              {TRUE, FALSE, g.clrTextHilite},
              {FALSE, TRUE, g.clrGrayedText},
              {TRUE, TRUE, g.clrBtnFace}};
  for (const auto& m : menu)
    EXPECT_EQ(vm_.GetMenuItemTextColor(nullptr, m.highlighted, m.disabled), m.expected)
        << m.highlighted << m.disabled;
}

TEST_F(DefaultLookTest, MenuFrames) {
  kit::MemDC dc(12, 12);
  vm_.OnDrawMenuBorder(&dc.cdc(), nullptr, CRect(0, 0, 12, 12));
  // The frame is two pixels thick and raised: light then highlight from the left, shadow then dark
  // shadow towards the right edge. The white third column shows that the inside is left alone.
  const COLORREF row[] = {g.clrBarLight, g.clrBarHilite, kWhite};
  for (int x = 0; x < 3; ++x) EXPECT_EQ(dc.Pixel(x, 6), row[x]) << x;
  EXPECT_EQ(dc.Pixel(11, 6), g.clrBarDkShadow);
  EXPECT_EQ(dc.Pixel(10, 6), g.clrBarShadow);

  // The text colour is passed by reference, so the hook could change it. The odd value proves that
  // the default look fills the row and leaves the caller's colour as it was.
  COLORREF text = RGB(1, 1, 1);
  vm_.OnHighlightMenuItem(&dc.cdc(), nullptr, CRect(0, 0, 12, 12), text);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 12, 12), g.clrHilite));
  EXPECT_EQ(text, RGB(1, 1, 1));

  // Dark paper makes the lightening of rarely used items visible in the middle. The left edge is
  // expected in shadow and the right one in highlight, the look of a sunken strip.
  kit::MemDC rare(12, 12, g.clrBarShadow);
  vm_.OnHighlightRarelyUsedMenuItems(&rare.cdc(), CRect(0, 0, 12, 12));
  EXPECT_EQ(rare.Pixel(0, 6), g.clrBarShadow);
  EXPECT_EQ(rare.Pixel(11, 6), g.clrBarHilite);
  EXPECT_NE(rare.Pixel(6, 6), g.clrBarShadow);
}

TEST_F(DefaultLookTest, CustomizeListItems) {
  kit::MemDC dc(10, 8);
  EXPECT_EQ(vm_.OnFillCommandsListBackground(&dc.cdc(), CRect(0, 0, 10, 8), FALSE), g.clrBarText);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 10, 8), g.clrBarFace));

  EXPECT_EQ(vm_.OnFillCommandsListBackground(&dc.cdc(), CRect(0, 0, 10, 8), TRUE), g.clrTextHilite);
  // The DC's white brush inverts a frame from (1, 1) to (7, 5) inclusive, every pixel once.
  const COLORREF inverted = RGB(255 - GetRValue(g.clrHilite), 255 - GetGValue(g.clrHilite),
                                255 - GetBValue(g.clrHilite));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 1 && x <= 7 && y >= 1 && y <= 5;
      // For example, (1, 3) is on the frame and inverted, while (3, 3) inside it and (8, 3) to its
      // right keep the highlight colour.
      const bool frame = inside && (x == 1 || x == 7 || y == 1 || y == 5);
      EXPECT_EQ(dc.Pixel(x, y), frame ? inverted : g.clrHilite) << x << "," << y;
    }
}

TEST_F(DefaultLookTest, MenuSystemButtons) {
  struct {
    UINT command;
    bool draws;
  } cases[] = {{SC_MINIMIZE, true}, {SC_CLOSE, true}, {SC_RESTORE, true}, {SC_MAXIMIZE, false}, {0, false}};
  // SC_MAXIMIZE and 0 have no picture in this hook, so the DC must stay blank for them; the check
  // compares "not all white" with the expected flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    kit::MemDC dc(16, 14);
    vm_.OnDrawMenuSystemButton(&dc.cdc(), CRect(0, 0, 16, 14), c.command, 0, TRUE);
    EXPECT_EQ(!dc.RectIs(CRect(0, 0, 16, 14), kWhite), c.draws);
  }
  // Disabled and pushed reach the frame control.
  kit::MemDC normal(16, 14), pushed(16, 14);
  vm_.OnDrawMenuSystemButton(&normal.cdc(), CRect(0, 0, 16, 14), SC_CLOSE, 0, FALSE);
  vm_.OnDrawMenuSystemButton(&pushed.cdc(), CRect(0, 0, 16, 14), SC_CLOSE, TBBS_PRESSED, FALSE);
  // The corner belongs to the button's edge, which changes between raised and sunken, so one pixel
  // is enough to show that the pressed style got through.
  EXPECT_NE(normal.Pixel(0, 0), pushed.Pixel(0, 0));
}

// The glyph's pixels in a state, drawn alone at (x, y) of a DC like the test's.
std::vector<CPoint> GlyphInk(CMenuImages::GlyphId id, int x, int y) {
  // The green paper separates ink from background whatever colour the glyph is drawn in. Only
  // positions are returned, so a caller can check its own colour at the same coordinates without
  // any shift.
  kit::MemDC dc(x + 9, y + 9, RGB(0, 200, 0));
  CMenuImages::Draw(&dc.cdc(), id, CPoint(x, y));
  std::vector<CPoint> ink;
  for (int py = y; py < y + 9; ++py)
    for (int px = x; px < x + 9; ++px)
      if (dc.Pixel(px, py) != RGB(0, 200, 0)) ink.emplace_back(px, py);
  return ink;
}

TEST_F(DefaultLookTest, CaptionButtonGlyphColourAndPush) {
  // A 15 x 17 button at (0, 0): the glyph sits at (3, 4), or (4, 5) when pushed.
  struct Case {
    const char* what;
    // With -1 the caption's activity picks white or black. Otherwise all three channels must be
    // above 192 for a white glyph: 200, 200, 200 passes, while 200, 192, 200 gives black even in
    // an active caption.
    COLORREF foreground;
    BOOL active, pushed, focused, disabled;
    COLORREF glyph;
    // The 9-pixel glyph is centred: (15 - 9) / 2 = 3 and (17 - 9) / 2 = 4. The shift by one needs
    // both pushed and focused; pushed alone leaves the button looking up.
    CPoint at;
  } cases[] = {
      {"no colour, active caption: white", (COLORREF)-1, TRUE, FALSE, FALSE, FALSE, g.clrBtnHilite, CPoint(3, 4)},
      {"no colour, inactive caption: black", (COLORREF)-1, FALSE, FALSE, FALSE, FALSE, g.clrBtnText, CPoint(3, 4)},
      {"light foreground: white", RGB(200, 200, 200), FALSE, FALSE, FALSE, FALSE, g.clrBtnHilite, CPoint(3, 4)},
      {"one channel at 192: black", RGB(200, 192, 200), TRUE, FALSE, FALSE, FALSE, g.clrBtnText, CPoint(3, 4)},
      {"disabled: grey", (COLORREF)-1, TRUE, FALSE, FALSE, TRUE, g.clrBtnShadow, CPoint(3, 4)},
      {"pushed but not focused: in place", (COLORREF)-1, TRUE, TRUE, FALSE, FALSE, g.clrBtnHilite, CPoint(3, 4)},
      {"pushed and focused: moved by one", (COLORREF)-1, TRUE, TRUE, TRUE, FALSE, g.clrBtnHilite, CPoint(4, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKitCaptionButton button(HTCLOSE, FALSE);
    button.m_clrForeground = c.foreground;
    button.m_bPushed = c.pushed;
    button.m_bFocused = c.focused;
    kit::MemDC dc(15, 17, RGB(0, 200, 0));
    vm_.OnDrawCaptionButton(&dc.cdc(), &button, c.active, TRUE, FALSE, c.disabled);
    const auto ink = GlyphInk(CMenuImages::GlyphClose, c.at.x, c.at.y);
    // Without ink the loop below would check nothing and pass.
    ASSERT_FALSE(ink.empty());
    for (const CPoint& p : ink) EXPECT_EQ(dc.Pixel(p.x, p.y), c.glyph) << p.x << "," << p.y;
    if (c.disabled) {
      EXPECT_EQ(dc.Pixel(0, 0), RGB(0, 200, 0)) << "a disabled button has no border";
    } else if (c.pushed && c.focused) {
      // The two-pixel frame is sunken here, dark on the left and light on the right; the last
      // branch expects the reverse for a button that is up.
      EXPECT_EQ(dc.Pixel(0, 5), g.clrBarDkShadow);
      EXPECT_EQ(dc.Pixel(14, 5), g.clrBarLight);
      EXPECT_EQ(dc.Pixel(13, 5), g.clrBarHilite);
    } else {
      EXPECT_EQ(dc.Pixel(0, 5), g.clrBarLight);
      EXPECT_EQ(dc.Pixel(14, 5), g.clrBarDkShadow);
      EXPECT_EQ(dc.Pixel(1, 5), g.clrBarHilite);
    }
  }
  // Look2000 frames only a button that is pushed, focused or dropped down.
  vm_.m_bLook2000 = TRUE;
  CKitCaptionMenuButton menu(HTMINBUTTON, FALSE);
  kit::MemDC idle(15, 17, RGB(0, 200, 0));
  vm_.OnDrawCaptionButton(&idle.cdc(), &menu, TRUE, TRUE, FALSE, FALSE);
  EXPECT_EQ(idle.Pixel(0, 5), RGB(0, 200, 0));
  EXPECT_FALSE(idle.RectIs(CRect(3, 4, 12, 13), RGB(0, 200, 0))) << "its own glyph is drawn";
  menu.m_bFocused = TRUE;
  kit::MemDC hot(15, 17, RGB(0, 200, 0));
  vm_.OnDrawCaptionButton(&hot.cdc(), &menu, TRUE, TRUE, FALSE, FALSE);
  // In Look2000 the frame is a single pixel, highlight on the left and shadow on the right,
  // instead of the double frame checked above.
  EXPECT_EQ(hot.Pixel(0, 5), g.clrBarHilite);
  EXPECT_EQ(hot.Pixel(14, 5), g.clrBarShadow);
}

TEST_F(DefaultLookTest, MenuChecks) {
  // A 17 x 18 check box: deflated to rows 1..16, the glyph centred at (4, 4).
  CKitPopupMenuBar menuBar;
  struct Case {
    const char* what;
    UINT style;
    BOOL radio, highlight;
    COLORREF glyph;
    bool dithered;
  } cases[] = {
      {"checked item", TBBS_CHECKED, FALSE, FALSE, g.clrBtnText, true},
      {"checked radio item", TBBS_CHECKED, TRUE, FALSE, g.clrBtnText, true},
      {"highlighted item: no fill", TBBS_CHECKED, FALSE, TRUE, g.clrBtnText, false},
      {"disabled item: grey glyph", TBBS_CHECKED | TBBS_DISABLED, FALSE, FALSE, g.clrBtnShadow, true},
  };
  // Sampled from the light brush, as the checked fill is drawn with it and its colour depends on
  // the scheme.
  kit::MemDC light(4, 4);
  light.cdc().FillRect(CRect(0, 0, 4, 4), &globalData.brLight);
  const COLORREF dither = light.Pixel(1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolbarMenuButton item(100, nullptr, -1, "Item");
    item.m_nStyle = c.style;
    // The item is never inserted into the menu bar; pointing it at one is enough for the look to
    // treat it as an item of a menu.
    item.m_pParentBar = &menuBar;
    kit::MemDC dc(17, 18);
    vm_.OnDrawMenuCheck(&dc.cdc(), &item, CRect(0, 0, 17, 18), c.highlight, c.radio);
    // Across, (17 - 9) / 2 = 4. Down, the 16 rows left from row 1 give 1 + (16 - 9) / 2 = 4 in
    // whole numbers.
    const auto ink = GlyphInk(c.radio ? CMenuImages::GlyphRadio : CMenuImages::GlyphCheck, 4, 4);
    for (const CPoint& p : ink) EXPECT_EQ(dc.Pixel(p.x, p.y), c.glyph) << p.x << "," << p.y;
    EXPECT_EQ(dc.Pixel(0, 0), kWhite) << "the top row is left out";
    EXPECT_EQ(dc.Pixel(0, 8), g.clrBarShadow) << "framed as pressed";
    EXPECT_EQ(dc.Pixel(16, 8), g.clrBarHilite);
    // This pixel is inside the pressed frame but just outside the glyph, which starts at 4, so it
    // shows the fill alone.
    EXPECT_EQ(dc.Pixel(3, 3), c.dithered ? dither : kWhite);
  }
}

TEST_F(DefaultLookTest, ShowAllRowAndCustomizeListArrow) {
  // The row height is the 9-pixel glyph with 3 pixels above and below it; the size passed in, 50
  // by 50, has no influence.
  EXPECT_EQ(vm_.GetShowAllMenuItemsHeight(nullptr, CSize(50, 50)), 9 + 6);
  kit::MemDC row(21, 15, RGB(0, 200, 0));
  vm_.OnDrawShowAllMenuItems(&row.cdc(), CRect(0, 0, 21, 15), VM::ButtonHighlighted);
  // In a row of 21 by 15 the glyph is centred at (21 - 9) / 2 = 6 and (15 - 9) / 2 = 3.
  for (const CPoint& p : GlyphInk(CMenuImages::GlyphShowAll, 6, 3)) EXPECT_EQ(row.Pixel(p.x, p.y), g.clrBtnText);

  for (BOOL selected : {FALSE, TRUE}) {
    SCOPED_TRACE(selected);
    kit::MemDC dc(40, 15, RGB(0, 200, 0));
    // The arrow takes the last 9 columns, 40 - 9 = 31, and starts at row (15 - 9) / 2 = 3.
    vm_.OnDrawMenuArrowOnCustomizeList(&dc.cdc(), CRect(0, 0, 40, 15), selected);
    // The glyph's right edge on the command's right edge, centred vertically.
    for (const CPoint& p : GlyphInk(CMenuImages::GlyphArrowRightLarge, 31, 3))
      EXPECT_EQ(dc.Pixel(p.x, p.y), selected ? g.clrBtnHilite : g.clrBtnText);
    // An etched line separates the arrow from the command's text: shadow at 28, highlight at 29,
    // then column 30 free before the arrow. It does not reach up to row 1, and it looks the same
    // whether or not the item is selected.
    EXPECT_EQ(dc.Pixel(28, 7), g.clrBtnShadow);
    EXPECT_EQ(dc.Pixel(29, 7), g.clrBtnHilite);
    EXPECT_EQ(dc.Pixel(28, 1), RGB(0, 200, 0));
    EXPECT_EQ(dc.Pixel(30, 7), RGB(0, 200, 0));
  }
}

}  // namespace
