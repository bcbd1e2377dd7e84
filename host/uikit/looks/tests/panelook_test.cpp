// The default look of the status bar, the auto-hide buttons, the small
// controls, the tasks pane and the planner, in a scheme whose colours all
// differ so a swapped colour shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitglobals.h"
#include "kitplanner.h"
#include "kitstandins.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kitdefaultlook.h"
#include "kitvisualmanager2003.h"
#include "kitvisualmanagerxp.h"

namespace {

// Paints the default look's small parts into memory DCs and compares chosen pixels, or the
// recorded text calls, with the colours of a scheme in which they all differ. The DCs start filled
// with kPaper, so a pixel the look left alone can be told from one painted in a face colour. The
// fixture sets up the scheme and then the look, and the tests read their expected colours from the
// same global data through g. Many tests walk a table of cases, painting a new DC per case so that
// nothing carries over from the one before.
constexpr COLORREF kPaper = RGB(10, 20, 30);  // the DC before drawing
using VM = CKitVisualManager;

// The recorder's spelling of a text colour: "RRGGBB".
std::string Hex(COLORREF c) {
  // Six digits and the terminating zero fit in 8 bytes. The channels are taken apart because a
  // COLORREF keeps red in its low byte: RGB(7, 8, 9) gives "070809" here, but printed as one hex
  // number it would read 090807.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

class PaneLookTest : public ::testing::Test {
 protected:
  // Declared before vm_ on purpose: members are constructed in order and destroyed in reverse, so
  // the look lives wholly inside the scheme's scope.
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  CKitDefaultLook vm_{TRUE};
  // A reference, not a copy, so an expectation written as g.clrX sees the value the global has at
  // that moment.
  const KitGlobalData& g = globalData;
};

TEST_F(PaneLookTest, StatusBarProgress) {
  const COLORREF bar = RGB(200, 0, 0);
  {
    kit::MemDC dc(120, 20, kPaper);
    // The total is 0 and the current value 50, so no share can be computed. The look must draw
    // nothing at all, not even the text, although the last argument asks for it.
    vm_.OnDrawStatusBarProgress(&dc.cdc(), nullptr, CRect(10, 0, 110, 20), 0, 50, bar, (COLORREF)-1, (COLORREF)-1,
                                TRUE);
    EXPECT_EQ(dc.recorder().size(), 0u);
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 120, 20), kPaper));
  }
  kit::MemDC dc(120, 20, kPaper);
  vm_.OnDrawStatusBarProgress(&dc.cdc(), nullptr, CRect(10, 0, 110, 20), 200, 50, bar, (COLORREF)-1, (COLORREF)-1,
                              TRUE);
  // The done part starts at x 10 and is 25 pixels wide, so x 34 is its last column and x 35 the
  // first one left as paper. Checking both sides of the edge catches a width that is off by one.
  EXPECT_EQ(dc.Pixel(10, 1), bar);
  EXPECT_EQ(dc.Pixel(34, 1), bar);  // 100 x 50 / 200 = 25 pixels done
  EXPECT_EQ(dc.Pixel(35, 1), kPaper);
  const auto texts = dc.recorder().find("DrawText");
  // An assertion that stops the test, since texts[0] and texts[1] are read below and must exist.
  ASSERT_EQ(texts.size(), 2u);
  for (const auto& t : texts) {
    EXPECT_EQ(t.text, "25%");
    EXPECT_EQ(t.args[0], 10);  // centred over the whole bar both times
    EXPECT_EQ(t.args[2], 110);
  }
  // First over the whole bar in the bar's text colour, then clipped to the
  // done part in the highlight text colour.
  EXPECT_EQ(texts[0].get("color"), Hex(g.clrBarText));
  EXPECT_EQ(texts[1].get("color"), Hex(g.clrTextHilite));

  // A second colour turns the done part into a gradient along the bar.
  kit::MemDC grad(120, 20, kPaper);
  // 50 of 100 fills half of the 100 pixels, x 10 to 59, so x 60 is the first column still in
  // paper.
  vm_.OnDrawStatusBarProgress(&grad.cdc(), nullptr, CRect(10, 0, 110, 20), 100, 50, RGB(0, 0, 0),
                              RGB(250, 250, 250), (COLORREF)-1, FALSE);
  // Equal colours at the top and bottom of one column show that the gradient runs sideways, not
  // downwards.
  EXPECT_EQ(grad.Pixel(20, 0), grad.Pixel(20, 19));
  // The red channel climbs from 0 to 250 across the 50 columns, so x 12 and x 58 lie far more than
  // 100 apart. The byte is promoted to int before the addition, so the sum cannot wrap.
  EXPECT_LT(GetRValue(grad.Pixel(12, 5)) + 100, GetRValue(grad.Pixel(58, 5)));
  EXPECT_EQ(grad.Pixel(60, 5), kPaper);
  EXPECT_TRUE(grad.recorder().find("DrawText").empty());
}

TEST_F(PaneLookTest, StatusBarPaneBorders) {
  struct Case {
    UINT style;
    // A pointer to member names the colour field and is resolved with g.*, which leaves null free
    // to mean that the pixel stays paper.
    COLORREF KitGlobalData::*topLeft;  // null: nothing drawn
    COLORREF KitGlobalData::*bottomRight;
  } cases[] = {
      {0, &KitGlobalData::clrBarShadow, &KitGlobalData::clrBarHilite},
      {SBPS_POPOUT, &KitGlobalData::clrBarHilite, &KitGlobalData::clrBarShadow},
      {SBPS_NOBORDERS, nullptr, nullptr},
      {SBPS_NOBORDERS | SBPS_POPOUT, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The failure message then carries the style value, which tells the table's rows apart.
    SCOPED_TRACE(c.style);
    kit::MemDC dc(30, 10, kPaper);
    vm_.OnDrawStatusBarPaneBorder(&dc.cdc(), nullptr, CRect(0, 0, 30, 10), 7, c.style);
    // Row 5 is in the middle of the 10-pixel height, away from the corners where the two edge
    // colours meet.
    EXPECT_EQ(dc.Pixel(0, 5), c.topLeft ? g.*c.topLeft : kPaper);
    EXPECT_EQ(dc.Pixel(29, 5), c.bottomRight ? g.*c.bottomRight : kPaper);
  }
}

TEST_F(PaneLookTest, AutoHideBorderFillsOnlyTheNamedSides) {
  struct Case {
    // Not a position but four border widths: left, top, right and bottom. CRect(0, 1, 3, 0) asks
    // for 1 pixel at the top and 3 at the right, which in a 40 x 20 button gives the strips y 0
    // and x 37 to 39.
    CRect sizes;
    CRect painted[2];  // the strips expected in shadow
  } cases[] = {
      {CRect(0, 0, 0, 1), {CRect(0, 19, 40, 20), CRect()}},
      {CRect(2, 0, 0, 0), {CRect(0, 0, 2, 20), CRect()}},
      {CRect(0, 1, 3, 0), {CRect(0, 0, 40, 1), CRect(37, 0, 40, 20)}},
  };
  for (const auto& c : cases) {
    kit::MemDC dc(40, 20, kPaper);
    // An unusual text colour, so the check after the call shows whether the look put the DC's
    // colour back.
    dc.cdc().SetTextColor(RGB(1, 2, 3));
    vm_.OnDrawAutoHideButtonBorder(&dc.cdc(), CRect(0, 0, 40, 20), c.sizes, nullptr);
    int painted = 0;
    for (const CRect& strip : c.painted) {
      // A case with one strip leaves its second rectangle empty, and there is nothing to compare
      // for it.
      if (strip.IsRectEmpty()) continue;
      EXPECT_TRUE(dc.RectIs(strip, g.clrBarShadow)) << dc.FirstMismatch(strip, g.clrBarShadow);
      painted += strip.Width() * strip.Height();
    }
    int shadow = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) shadow += dc.Pixel(x, y) == g.clrBarShadow;
    // In the last case the strips add up to 40 + 60 = 100 pixels but share a 3 x 1 corner, so 97
    // are in shadow. The strips were checked above; this bound is what catches shadow spilling
    // onto other sides.
    EXPECT_LE(shadow, painted);  // overlapping corners count once
    EXPECT_EQ(dc.cdc().GetTextColor(), RGB(1, 2, 3));
  }
  EXPECT_EQ(vm_.GetAutoHideButtonTextColor(nullptr), g.clrBarText);
}

TEST_F(PaneLookTest, ComboAndEditBorders) {
  struct Case {
    const char* what;
    BOOL flat, dropped, highlighted;
    COLORREF KitGlobalData::*outer;  // pixel (0, 5); null: untouched
    COLORREF KitGlobalData::*inner;  // pixel (1, 5)
  } cases[] = {
      {"idle: nothing", FALSE, FALSE, FALSE, nullptr, nullptr},
      {"idle in the flat look: nothing", TRUE, FALSE, FALSE, nullptr, nullptr},
      {"highlighted: sunken", FALSE, FALSE, TRUE, &KitGlobalData::clrBarShadow, nullptr},
      {"dropped in the flat look: dark frame one pixel in", TRUE, TRUE, FALSE, nullptr,
       &KitGlobalData::clrBarDkShadow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(30, 12, kPaper);
    // Set again for each case because the look is shared by the whole loop. The change ends with
    // this test, as gtest builds a new fixture for the next one.
    vm_.m_bMenuFlatLook = c.flat;
    vm_.OnDrawComboBorder(&dc.cdc(), CRect(0, 0, 30, 12), FALSE, c.dropped, c.highlighted, nullptr);
    // The two pixels lie side by side on the same row, so together they tell a frame on the outer
    // edge from one moved in by a pixel.
    EXPECT_EQ(dc.Pixel(0, 5), c.outer ? g.*c.outer : kPaper);
    EXPECT_EQ(dc.Pixel(1, 5), c.inner ? g.*c.inner : kPaper);
  }
  kit::MemDC dc(30, 12, kPaper);
  vm_.OnDrawEditBorder(&dc.cdc(), CRect(0, 0, 30, 12), FALSE, FALSE, nullptr);
  // Both calls paint the same DC. With nothing recorded by the first, the single DrawEdge counted
  // below must come from the highlighted one.
  EXPECT_EQ(dc.recorder().size(), 0u);
  vm_.OnDrawEditBorder(&dc.cdc(), CRect(0, 0, 30, 12), FALSE, TRUE, nullptr);
  EXPECT_EQ(dc.recorder().find("DrawEdge").size(), 1u);
}

TEST_F(PaneLookTest, ComboDropButtonPushesItsArrow) {
  // The arrow's lowest row in the black glyph state's colour tells where the
  // glyph landed.
  auto arrowBottom = [&](kit::MemDC& dc) {
    // Rows are scanned from the top, so the last match is the lowest row of the arrow; -1 means no
    // arrow pixel was found.
    int last = -1;
    for (int y = 0; y < dc.height(); ++y)
      for (int x = 0; x < dc.width(); ++x)
        if (dc.Pixel(x, y) == g.clrBtnText) last = y;
    return last;
  };
  kit::MemDC up(20, 20, kPaper), down(20, 20, kPaper);
  up.cdc().SetTextColor(RGB(4, 5, 6));
  vm_.OnDrawComboDropButton(&up.cdc(), CRect(0, 0, 20, 20), FALSE, FALSE, TRUE, nullptr);
  vm_.OnDrawComboDropButton(&down.cdc(), CRect(0, 0, 20, 20), FALSE, TRUE, FALSE, nullptr);
  // Checked first, because a missing arrow gives -1 and would match an arrow that ends at row 0 in
  // the comparison below.
  ASSERT_GE(arrowBottom(up), 0);
  EXPECT_EQ(arrowBottom(down), arrowBottom(up) + 1);
  EXPECT_EQ(up.Pixel(19, 19), g.clrBarShadow);  // highlighted: raised
  EXPECT_EQ(down.Pixel(1, 1), g.clrBarShadow);  // dropped: sunken, moved by one
  EXPECT_EQ(up.cdc().GetTextColor(), RGB(4, 5, 6));
}

TEST_F(PaneLookTest, SpinButtonHalves) {
  // Vertical pair in 20 x 22: after the one-pixel inset the first half is
  // y 1..10, the second starts at y 11.
  struct Case {
    // The value counts as a whole, not bit by bit: 1 sinks the first half, 2 the second, yet 3
    // leaves both raised.
    int state;
    COLORREF KitGlobalData::*first;  // top-left pixel of each half
    COLORREF KitGlobalData::*second;
  } cases[] = {
      {0, &KitGlobalData::clrBarHilite, &KitGlobalData::clrBarHilite},
      {1, &KitGlobalData::clrBarShadow, &KitGlobalData::clrBarHilite},
      {2, &KitGlobalData::clrBarHilite, &KitGlobalData::clrBarShadow},
      {3, &KitGlobalData::clrBarHilite, &KitGlobalData::clrBarHilite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    kit::MemDC dc(20, 22, kPaper);
    vm_.OnDrawSpinButtons(&dc.cdc(), CRect(0, 0, 20, 22), c.state, FALSE, nullptr);
    EXPECT_EQ(dc.Pixel(1, 1), g.*c.first);
    // Row 12 is just inside the second half, which starts at y 11, and x 1 is its left edge after
    // the inset.
    EXPECT_EQ(dc.Pixel(1, 12), g.*c.second);
    EXPECT_EQ(dc.Pixel(0, 0), kPaper);
  }
}

TEST_F(PaneLookTest, ExpandingBoxShowsPlusWhenClosed) {
  kit::MemDC open(11, 11, kPaper), closed(11, 11, kPaper);
  vm_.OnDrawExpandingBox(&open.cdc(), CRect(0, 0, 11, 11), TRUE, RGB(9, 9, 9));
  vm_.OnDrawExpandingBox(&closed.cdc(), CRect(0, 0, 11, 11), FALSE, RGB(9, 9, 9));
  EXPECT_EQ(open.Pixel(0, 0), RGB(9, 9, 9));
  // The centre of the 11 x 11 box is (5, 5). Pixel (3, 5) lies on the horizontal stroke that both
  // signs have, and (5, 3) on the vertical stroke that belongs to the plus alone.
  EXPECT_EQ(open.Pixel(3, 5), g.clrBarText);
  EXPECT_EQ(open.Pixel(5, 3), kPaper);
  EXPECT_EQ(closed.Pixel(5, 3), g.clrBarText);
}

TEST_F(PaneLookTest, OutlookScrollButtonBorders) {
  struct Case {
    BOOL hi, pressed;
    COLORREF KitGlobalData::*outer;
    COLORREF KitGlobalData::*inner;  // null: untouched
    // The rectangle as the call leaves it: two pixels smaller on each side where two frames are
    // drawn, one where there is a single frame.
    CRect after;
  } cases[] = {
      {TRUE, TRUE, &KitGlobalData::clrBarDkShadow, &KitGlobalData::clrBarShadow, CRect(2, 2, 18, 18)},
      {TRUE, FALSE, &KitGlobalData::clrBarFace, &KitGlobalData::clrBarHilite, CRect(2, 2, 18, 18)},
      {FALSE, TRUE, &KitGlobalData::clrBarFace, &KitGlobalData::clrBarHilite, CRect(2, 2, 18, 18)},
      {FALSE, FALSE, &KitGlobalData::clrBarHilite, nullptr, CRect(1, 1, 19, 19)},
  };
  for (const auto& c : cases) {
    kit::MemDC dc(20, 20, kPaper);
    // Built anew inside the loop because the look shrinks the rectangle it is given; a shared one
    // would reach the next case already smaller.
    CRect rect(0, 0, 20, 20);
    vm_.OnDrawOutlookScrollButtonBorder(&dc.cdc(), rect, c.hi, c.pressed);
    EXPECT_EQ(dc.Pixel(0, 0), g.*c.outer);
    EXPECT_EQ(dc.Pixel(1, 1), c.inner ? g.*c.inner : kPaper);
    EXPECT_EQ(rect, c.after);
  }
}

TEST_F(PaneLookTest, DateTimeCheckBoxAndCalendarColours) {
  kit::MemDC on(15, 15, kPaper), off(15, 15, kPaper);
  vm_.OnDrawDateTimeCheckBox(&on.cdc(), CRect(0, 0, 15, 15), FALSE, TRUE, TRUE);
  vm_.OnDrawDateTimeCheckBox(&off.cdc(), CRect(0, 0, 15, 15), FALSE, FALSE, FALSE);
  EXPECT_EQ(on.Pixel(1, 1), g.clrBarDkShadow);
  EXPECT_EQ(on.Pixel(2, 2), g.clrBarShadow);
  EXPECT_EQ(off.Pixel(7, 7), g.clrBarFace);  // disabled face, no check
  EXPECT_EQ(on.Pixel(0, 0), kPaper);         // no focus, no frame
  // Counts check mark pixels inside the two frame lines seen at (1, 1) and (2, 2). At least one
  // must be there, and the exact shape of the mark is left open.
  int black = 0;
  for (int y = 3; y < 12; ++y)
    for (int x = 3; x < 12; ++x) black += on.Pixel(x, y) == g.clrBtnText;
  EXPECT_GT(black, 0);

  CKitCalendarColors colors;
  vm_.GetCalendarColors(nullptr, colors);
  EXPECT_EQ(colors.clrCaption, g.clrBtnFace);
  EXPECT_EQ(colors.clrSelectedText, g.clrBtnText);
  // A fixed colour, not one from the scheme. With red in the low byte it equals RGB(187, 85, 3).
  EXPECT_EQ(colors.clrTodayBorder, static_cast<COLORREF>(0x0355BB));
}

TEST_F(PaneLookTest, PlannerCaptionsAndFill) {
  struct Case {
    const char* what;
    BOOL today, selected, noBorder;
    COLORREF text;
    COLORREF fill;         // pixel (10, 5)
    COLORREF bottomLine;   // pixel (10, 18); kPaper: none
  } cases[] = {
      {"plain", FALSE, FALSE, FALSE, g.clrBtnText, g.clrBtnFace, g.clrBtnShadow},
      {"selected", FALSE, TRUE, FALSE, g.clrTextHilite, g.clrHilite, g.clrBtnShadow},
      {"plain without border", FALSE, FALSE, TRUE, g.clrBtnText, g.clrBtnFace, g.clrBtnFace},
      {"today keeps its border", TRUE, FALSE, TRUE, g.clrBtnText, (COLORREF)-1, g.clrBarShadow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(40, 20, kPaper);
    // One call gives two results: it paints the caption and returns the colour its text should
    // have.
    EXPECT_EQ(vm_.OnFillPlannerCaption(&dc.cdc(), nullptr, CRect(0, 0, 40, 20), c.today, c.selected, c.noBorder),
              c.text);
    // The value -1 marks a case whose fill is not checked. It cannot be mistaken for a real
    // colour, since RGB leaves the top byte zero.
    if (c.fill != (COLORREF)-1) {
      EXPECT_EQ(dc.Pixel(10, 5), c.fill);
    }
    EXPECT_EQ(dc.Pixel(10, 18), c.bottomLine);
  }

  // The day view fills with the every-other-pixel pattern in the working
  // colour on white; the month view in a colour of the control's own.
  vm_.OnUpdateSystemColors();
  CKitPlannerManagerCtrl planner;
  CKitPlannerView view(&planner);
  kit::MemDC dc(16, 16, kPaper);
  vm_.OnFillPlanner(&dc.cdc(), &view, CRect(0, 0, 16, 16), TRUE);
  // Side neighbours differ and diagonal ones match, which is the checkerboard. The loop below
  // accepts either colour at either pixel, so the pattern may start with the working colour or
  // with white.
  EXPECT_NE(dc.Pixel(0, 0), dc.Pixel(1, 0));
  EXPECT_EQ(dc.Pixel(0, 0), dc.Pixel(1, 1));
  for (COLORREF px : {dc.Pixel(0, 0), dc.Pixel(1, 0)})
    EXPECT_TRUE(px == vm_.m_clrPlannerWork || px == RGB(255, 255, 255)) << std::hex << px;
  // The view object stays the same; what changes is the planner it was built on, and the look has
  // to follow the planner's type and background.
  planner.SetType(CKitPlannerManagerCtrl::PLANNER_TYPE_MONTH);
  planner.SetBackgroundColor(RGB(50, 60, 70));
  vm_.OnFillPlanner(&dc.cdc(), &view, CRect(0, 0, 16, 16), TRUE);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 16, 16), RGB(50, 60, 70)));
  // With the last argument FALSE the control's own colour no longer counts and the fill is the
  // button face.
  vm_.OnFillPlanner(&dc.cdc(), &view, CRect(0, 0, 16, 16), FALSE);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 16, 16), g.clrBtnFace));
}

TEST_F(PaneLookTest, TasksGroupCaptionColours) {
  CKitTasksPane pane;
  CKitTasksGroup group;
  // The group holds a plain pointer to the pane, which is declared first and so outlives it.
  group.m_pPane = &pane;
  group.m_strName = "Group";
  group.m_rectCaption = CRect(0, 0, 120, 25);
  struct Case {
    const char* what;
    BOOL special, highlighted, collapsible;
    COLORREF hot;
    COLORREF face, text;
  } cases[] = {
      {"normal", FALSE, FALSE, FALSE, (COLORREF)-1, g.clrBarFace, g.clrWindowText},
      {"special", TRUE, FALSE, FALSE, (COLORREF)-1, g.clrHilite, g.clrWindow},
      {"hot colour only when it can collapse", FALSE, TRUE, FALSE, RGB(7, 8, 9), g.clrBarFace, g.clrWindowText},
      {"hot and collapsible", FALSE, TRUE, TRUE, RGB(7, 8, 9), g.clrBarFace, RGB(7, 8, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The group is reused by all the cases, so both fields are written every time, even where they
    // go back to the ordinary value.
    group.m_bSpecial = c.special;
    group.m_clrTextHot = c.hot;
    kit::MemDC dc(120, 25, kPaper);
    vm_.OnDrawTasksGroupCaption(&dc.cdc(), &group, c.highlighted, FALSE, c.collapsible);
    EXPECT_EQ(dc.Pixel(2, 2), c.face);
    const auto texts = dc.recorder().find("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args[0], vm_.m_nGroupCaptionHorzOffset);
    EXPECT_EQ(texts[0].args[1], vm_.m_nGroupCaptionVertOffset);
    EXPECT_EQ(texts[0].get("color"), Hex(c.text));
  }
}

// The looks share the drawing of a group caption's name and differ only in
// where it goes: after an icon (the default look leaves one pixel more), and
// in a caption too narrow for the collapse square (the default and flat
// looks write across all of it, the soft-gradient look writes nothing and
// shortens a long name with an ellipsis).
TEST_F(PaneLookTest, TasksGroupCaptionNameWhereEachLookPutsIt) {
  CKitVisualManagerXP xp(TRUE);
  CKitVisualManager2003 soft;
  CKitTasksPane pane;
  // A shared system icon, which must not be destroyed after use.
  HICON icon = ::LoadIcon(nullptr, IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  constexpr long kLine = DT_SINGLELINE | DT_VCENTER;
  struct Case {
    const char* what;
    CKitDefaultLook* look;
    BOOL withIcon;
    CRect caption;
    // The expected text rectangle. Without a collapse square the right edge is the width less the
    // indent: 160 - 13 = 147, 160 - 0 = 160, 160 - 3 = 157. With an icon the left edge does not
    // follow the indent: the flat and soft looks both start at 21.
    long left, right, format;
  } cases[] = {
      // Indents of 13, 0 and 3 on the left, and as much on the right when
      // the group cannot collapse.
      {"default, icon", &vm_, TRUE, CRect(0, 0, 160, 24), 22, 147, kLine},
      {"flat, icon", &xp, TRUE, CRect(0, 0, 160, 24), 21, 160, kLine},
      {"soft gradient, icon", &soft, TRUE, CRect(0, 0, 160, 24), 21, 157, kLine | DT_END_ELLIPSIS},
      {"default, narrow", &vm_, FALSE, CRect(0, 0, 20, 24), 13, 20, kLine},
      {"flat, narrow", &xp, FALSE, CRect(0, 0, 20, 24), 0, 20, kLine},
      {"soft gradient, narrow", &soft, FALSE, CRect(0, 0, 20, 24), 3, 3, kLine | DT_END_ELLIPSIS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitTasksGroup group;
    group.m_pPane = &pane;
    group.m_strName = "Group";
    group.m_rectCaption = c.caption;
    group.m_hIcon = c.withIcon ? icon : nullptr;
    group.m_sizeIcon = CSize(16, 16);
    kit::MemDC dc(160, 24, kPaper);
    // Collapsible only when narrow: the square on the right takes 24 pixels.
    c.look->OnDrawTasksGroupCaption(&dc.cdc(), &group, FALSE, FALSE, !c.withIcon);
    const auto texts = dc.recorder().find("DrawText");
    // This holds for the narrow soft-gradient case too: the text call is still made, but its
    // rectangle runs from 3 to 3 and has no width.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].args[0], c.left);
    EXPECT_EQ(texts[0].args[2], c.right);
    // The whole format is compared, so an extra flag, such as an ellipsis in the default look,
    // fails as well as a missing one.
    EXPECT_EQ(texts[0].args[4], c.format);
  }
}

TEST_F(PaneLookTest, TasksByKind) {
  kit::TasksPane pane;
  CKitTasksGroup* group = pane.AddGroup("Files");
  CKitTask* command = pane.AddTask(group, "Open", 100);
  CKitTask* label = pane.AddTask(group, "Recent", 0);
  CKitTask* separator = pane.AddTask(group, "", 0);
  // The separator is added with the same id 0 as the label; this flag is what sets it apart.
  separator->m_bSeparator = TRUE;
  command->m_clrTextHot = RGB(7, 8, 9);
  label->m_bBold = TRUE;
  pane.m_bWrapLabels = TRUE;  // labels wrap only when the pane asks

  struct Case {
    const char* what;
    CKitTask* task;
    BOOL enabled, highlighted;
    COLORREF color;
    // The wrapping label is expected with DT_WORDBREAK alone, as DT_SINGLELINE would keep the text
    // on one line.
    UINT format;
  } cases[] = {
      {"command", command, TRUE, FALSE, g.clrWindowText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
      {"hot command", command, TRUE, TRUE, RGB(7, 8, 9), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
      {"disabled command, even hot", command, FALSE, TRUE, g.clrGrayedText,
       DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS},
      {"label wraps", label, TRUE, TRUE, g.clrWindowText, DT_WORDBREAK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written to the task itself, so it outlasts the case: after the loop the command is still
    // disabled from its last row.
    c.task->m_bEnabled = c.enabled;
    kit::MemDC dc(200, 400, kPaper);
    dc.cdc().SetTextColor(RGB(1, 1, 1));
    vm_.OnDrawTask(&dc.cdc(), c.task, nullptr, c.highlighted, FALSE);
    const auto texts = dc.recorder().find("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].get("color"), Hex(c.color));
    EXPECT_EQ(static_cast<UINT>(texts[0].args[4]), c.format);
    EXPECT_EQ(texts[0].args[0], vm_.m_nTasksIconHorzOffset);  // no icons: only the gap
    EXPECT_EQ(dc.cdc().GetTextColor(), RGB(1, 1, 1));
  }
  // Fonts: bold label, underlined hot command, regular otherwise.
  auto fontOf = [&](CKitTask* task, BOOL hot) {
    kit::MemDC dc(200, 400, kPaper);
    vm_.OnDrawTask(&dc.cdc(), task, nullptr, hot, FALSE);
    // at() throws when no text was drawn, so the test fails there and does not read past the end.
    return dc.recorder().find("DrawText").at(0).get("font");
  };
  // Undoes the disabled state left by the table above, so that the hot command is compared as an
  // enabled one.
  command->m_bEnabled = TRUE;
  // The fonts are compared with each other, not with fixed names, so the test does not depend on
  // which typeface the look uses.
  EXPECT_NE(fontOf(command, TRUE), fontOf(command, FALSE));
  EXPECT_NE(fontOf(label, FALSE), fontOf(command, FALSE));

  // A separator is one line across the middle in the bar face.
  kit::MemDC dc(200, 400, kPaper);
  vm_.OnDrawTask(&dc.cdc(), separator, nullptr, FALSE, FALSE);
  const int y = separator->m_rect.CenterPoint().y;
  // The bottom of a CRect is exclusive, so y to y + 1 is a single row, here across the full 200
  // pixels of the DC.
  EXPECT_TRUE(dc.RectIs(CRect(0, y, 200, y + 1), g.clrBarFace));
  EXPECT_TRUE(dc.recorder().find("DrawText").empty());
}

}  // namespace
