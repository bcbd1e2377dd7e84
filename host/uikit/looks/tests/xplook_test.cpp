// The flat look: its palette worked out here from the derivation rules for
// each colour scheme, and its hooks pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kitcontrols.h"
#include "kitdocking.h"
#include "kitdrawmanager.h"
#include "kitglobals.h"
#include "kitminiframewnd.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kittoolbareditboxbutton.h"
#include "kittoolbars.h"
#include "kitvisualmanagerxp.h"
#include "menuimages.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
using VM = CKitVisualManager;
using DM = CKitDrawManager;

// The colour a brush paints, read back from one pixel.
COLORREF BrushColour(CBrush& brush) {
  // Fills a single pixel and reads it back, so a test can see what a brush really paints and not
  // only the colour field kept beside it.
  kit::MemDC dc(1, 1);
  dc.cdc().FillRect(CRect(0, 0, 1, 1), &brush);
  return dc.Pixel(0, 0);
}

// LineTo leaves out its end point, so the line covers x 0 to 2 and the middle pixel is read. The
// old pen goes back before the DC is destroyed, because the pen under test belongs to the caller.
COLORREF PenColour(CPen& pen) {
  kit::MemDC dc(3, 1);
  CPen* old = dc.cdc().SelectObject(&pen);
  dc.cdc().MoveTo(0, 0);
  dc.cdc().LineTo(3, 0);
  dc.cdc().SelectObject(old);
  return dc.Pixel(1, 0);
}

// The expected colours in one shape for both derivations, so that ExpectPalette can check either
// with the same table.
struct Palette {
  COLORREF menuLight, barBkgnd, rarelyUsed, inactiveTabText, tabBack, highlight, highlightDn, highlightChecked,
      separator, gripper, paneBorder, menuBorder, floatBorder, menuItemBorder;
};

// The derivation for displays of more than 8 bits, written out step by step.
Palette Derived() {
  // Works from the current globalData, so the scheme has to be in force before the call. It shares
  // the scaling and HLS helpers with CKitDrawManager; the rules are checked here, while the
  // literal values in the classic grey test do not depend on those helpers.
  const KitGlobalData& g = globalData;
  Palette p{};
  p.menuLight = DM::ScaleColorChannels(g.clrWindow, 0.976, 0.973, 0.969);
  double H, S, L;
  DM::RGBToHLS(g.clrBarFace, &H, &S, &L);
  // Both branches go halfway from the face's lightness to white: 0.75 becomes 0.875 either way.
  // What differs by saturation is S2 on the next line.
  const double L2 = S < 0.1 ? std::min(L + (1 - L) / 2, 1.0) : std::min(L / 2 + 0.5, 1.0);
  // A pure grey keeps saturation 0, so no hue appears from nowhere. A faint tint gains 0.1 and a
  // stronger one is doubled up to 1: 0.05 gives 0.15, 0.3 gives 0.6 and 0.7 stops at 1.
  const double S2 = S < 0.1 ? (S == 0 ? 0 : std::min(S + 0.1, 1.0)) : std::min(2 * S, 1.0);
  p.tabBack = DM::HLSToRGB(H, L2, S2);
  // Three per cent lighter than the face, except that a face above 0.9 is taken as it is.
  p.barBkgnd = L > 0.9 ? g.clrBarFace : DM::HLSToRGB(H, L * 1.03, S);
  // Derived from the bar background, not from the face, so it has to come after barBkgnd and
  // changes whenever that rule does.
  p.rarelyUsed = DM::ScaleColorByPercent(p.barBkgnd, 94);
  p.inactiveTabText = DM::HLSToRGB(H, L * 0.4, S);
  // One part highlight colour to w parts menu colour, per channel, with integer division. For
  // channels 10 and 250, w = 2 gives (10 + 500) / 3 = 170 and w = 5 gives (10 + 1250) / 6 = 210,
  // so a larger w lies nearer the menu colour.
  auto mix = [&](int w) {
    return RGB((GetRValue(g.clrHilite) + w * GetRValue(p.menuLight)) / (w + 1),
               (GetGValue(g.clrHilite) + w * GetGValue(p.menuLight)) / (w + 1),
               (GetBValue(g.clrHilite) + w * GetBValue(p.menuLight)) / (w + 1));
  };
  p.highlight = DM::ScaleColorByPercent(mix(2), 105);
  // Scaled from the finished highlight, not from the mixture, so it has to follow the line above.
  p.highlightDn = DM::ScaleColorChannels(p.highlight, 0.87, 0.87, 0.87);
  p.highlightChecked = DM::ScaleColorByPercent(mix(5), 100);
  p.separator = DM::ScaleColorChannels(g.clrBarFace, 0.86, 0.86, 0.86);
  p.gripper = DM::ScaleColorByPercent(g.clrBarShadow, 110);
  p.paneBorder = g.clrBarShadow;
  p.menuBorder = DM::ScaleColorByPercent(g.clrBarFace, 55);
  p.floatBorder = DM::ScaleColorChannels(g.clrBarShadow, 0.85, 0.85, 0.85);
  p.menuItemBorder = g.clrHilite;
  return p;
}

// For 8-bit displays and black high contrast: system colours only, with no mixing or scaling. The
// two cases differ in the highlights, the rarely used colour and the menu item border. High
// contrast marks items with the system highlight, while the 8-bit case uses the button face and,
// for checked items, the window colour.
Palette Fallback(bool highContrast) {
  const KitGlobalData& g = globalData;
  Palette p{};
  p.menuLight = g.clrWindow;
  p.barBkgnd = g.clrBtnFace;
  p.highlight = p.highlightDn = highContrast ? g.clrHilite : g.clrBtnFace;
  p.highlightChecked = highContrast ? g.clrHilite : g.clrWindow;
  p.rarelyUsed = highContrast ? g.clrBtnFace : g.clrBarLight;
  p.tabBack = g.clrBtnFace;
  p.inactiveTabText = g.clrBtnDkShadow;
  p.separator = p.gripper = p.paneBorder = p.floatBorder = g.clrBtnShadow;
  p.menuBorder = g.clrBtnDkShadow;
  p.menuItemBorder = highContrast ? g.clrBtnDkShadow : g.clrHilite;
  return p;
}

// Checks colour fields next to the brushes made from them, because a refresh that updated one and
// not the other would paint the old colour. The rows use EXPECT, so one run names each colour that
// is off.
void ExpectPalette(CKitVisualManagerXP& vm, const Palette& p) {
  struct Row {
    const char* name;
    COLORREF got, want;
  } rows[] = {
      {"menu light", vm.m_clrMenuLight, p.menuLight},
      {"menu light brush", BrushColour(vm.m_brMenuLight), p.menuLight},
      {"bar background", vm.m_clrBarBkgnd, p.barBkgnd},
      {"bar background brush", BrushColour(vm.m_brBarBkgnd), p.barBkgnd},
      {"rarely used", vm.m_clrMenuRarelyUsed, p.rarelyUsed},
      {"rarely used brush", BrushColour(vm.m_brMenuRarelyUsed), p.rarelyUsed},
      {"inactive tab text", vm.m_clrInactiveTabText, p.inactiveTabText},
      {"tab background brush", BrushColour(vm.m_brTabBack), p.tabBack},
      {"highlight", vm.m_clrHighlight, p.highlight},
      {"highlight brush", BrushColour(vm.m_brHighlight), p.highlight},
      {"highlight down", vm.m_clrHighlightDn, p.highlightDn},
      {"highlight down brush", BrushColour(vm.m_brHighlightDn), p.highlightDn},
      {"highlight checked", vm.m_clrHighlightChecked, p.highlightChecked},
      {"highlight checked brush", BrushColour(vm.m_brHighlightChecked), p.highlightChecked},
      {"separator pen", PenColour(vm.m_penSeparator), p.separator},
      {"gripper", vm.m_clrGripper, p.gripper},
      {"pane border", vm.m_clrPaneBorder, p.paneBorder},
      {"menu border", vm.m_clrMenuBorder, p.menuBorder},
      {"floating toolbar brush", BrushColour(vm.m_brFloatToolbarBorder), p.floatBorder},
      {"menu item border", vm.m_clrMenuItemBorder, p.menuItemBorder},
      {"shadow base", vm.m_clrMenuShadowBase, (COLORREF)-1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
}

TEST(XPLookPalette, EverySchemeDerivesItsColoursBrushesAndPen) {
  for (kit::Scheme scheme : {kit::Scheme::ClassicGrey, kit::Scheme::Coloured, kit::Scheme::EightBit,
                             kit::Scheme::BlackHighContrast}) {
    SCOPED_TRACE(kit::SchemeName(scheme));
    // The scheme comes before the look because the look works out its palette while being
    // constructed; the other way round it would hold the previous scheme's colours.
    kit::SchemeScope s(scheme);
    CKitVisualManagerXP vm(TRUE);
    // The same choice as in the look: 8 bits or fewer, or black high contrast, takes the fallback.
    // The argument to Fallback then tells those two apart.
    const bool fallback = globalData.nBitsPerPixel <= 8 || globalData.bIsBlackHighContrast;
    ExpectPalette(vm, fallback ? Fallback(globalData.bIsBlackHighContrast) : Derived());
  }
}

TEST(XPLookPalette, ClassicGreyGivesTheKnownValues) {
  kit::SchemeScope s(kit::Scheme::ClassicGrey);
  CKitVisualManagerXP vm(TRUE);
  // The literals agree with a face of 192 and a shadow of 128, with fractions cut off. Background:
  // 192 * 1.03 = 197 (0xC5). Rarely used: 197 * 0.94 = 185 (0xB9). Inactive text: 192 * 0.4 = 76
  // (0x4C). Menu border: 192 * 0.55 = 105 (0x69). Gripper: 128 * 1.1 = 140 (0x8C).
  EXPECT_EQ(BrushColour(vm.m_brTabBack), RGB(0xDF, 0xDF, 0xDF));
  EXPECT_EQ(vm.m_clrBarBkgnd, RGB(0xC5, 0xC5, 0xC5));
  EXPECT_EQ(vm.m_clrMenuRarelyUsed, RGB(0xB9, 0xB9, 0xB9));
  EXPECT_EQ(vm.m_clrInactiveTabText, RGB(0x4C, 0x4C, 0x4C));
  EXPECT_EQ(vm.m_clrMenuBorder, RGB(0x69, 0x69, 0x69));
  EXPECT_EQ(vm.m_clrGripper, RGB(0x8C, 0x8C, 0x8C));
}

TEST(XPLookPalette, VeryLightFaceIsUsedUnchangedAndRefreshFollowsSystemColours) {
  kit::SchemeScope s(kit::Scheme::ClassicGrey);
  CKitVisualManagerXP vm(TRUE);
  const INT idx[] = {COLOR_BTNFACE};
  // 240 / 255 is above the 0.9 limit, so the face must come through unchanged. With the usual
  // factor it would be about 247, which makes the two rules easy to tell apart.
  const COLORREF light[] = {RGB(240, 240, 240)};  // L = 0.94
  ::SetSysColors(1, idx, light);
  // The globals are refreshed first because the look reads its colours from them; calling the
  // look's update before this would derive the palette from the old face.
  globalData.UpdateSysColors();
  // A made-up value, so that finding -1 afterwards proves the update resets this field and did not
  // simply leave it alone.
  vm.m_clrMenuShadowBase = RGB(1, 2, 3);
  vm.OnUpdateSystemColors();
  EXPECT_EQ(vm.m_clrBarBkgnd, RGB(240, 240, 240));
  EXPECT_EQ(BrushColour(vm.m_brBarBkgnd), RGB(240, 240, 240));
  EXPECT_EQ(vm.m_clrMenuShadowBase, (COLORREF)-1);
}

TEST(XPLookPalette, ConstructorSetsTheFlatLooksFields) {
  CKitVisualManagerXP vm(TRUE);
  EXPECT_TRUE(vm.m_bLook2000);
  EXPECT_EQ(vm.m_nMenuShadowDepth, 4);
  EXPECT_TRUE(vm.m_bMenuFlatLook);
  EXPECT_TRUE(vm.m_bShadowHighlightedImage);
  EXPECT_FALSE(vm.m_bEmbossDisabledImage);
  EXPECT_TRUE(vm.m_bFadeInactiveImage);
  // The sum moves when any single one of the three margins changes.
  EXPECT_EQ(vm.m_nVertMargin + vm.m_nHorzMargin + vm.m_nGroupVertOffset, 12);
  EXPECT_EQ(vm.m_nGroupCaptionHeight + vm.m_nGroupCaptionHorzOffset + vm.m_nGroupCaptionVertOffset, 0);
  EXPECT_TRUE(vm.IsMenuJoinedToButton());
  EXPECT_EQ(vm.GetPopupMenuBorderSize(), 1);
  EXPECT_EQ(vm.GetMenuImageMargin(), 3);
  EXPECT_FALSE(vm.IsLook2000Allowed());
}

class XPLookTest : public ::testing::Test {
 protected:
  // Members are built in this order: the colour scheme and the image size are in force before vm_
  // is constructed and derives its palette. Moving vm_ up would give it the colours of whatever
  // scheme was active before.
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  kit::MenuImageSizeScope images_{CSize(16, 16)};
  CKitVisualManagerXP vm_{TRUE};
  // A reference, not a copy, so it follows a scheme change made inside a test, while vm_ keeps its
  // palette until it is told to update.
  const KitGlobalData& g = globalData;
};

// Two hooks choose black or white text by limits that differ by one. Red 128 is white for the menu
// text (128 or less) but black for the arrow (not below 128). Green 127 is white for both, and 129
// throughout is black for both. One dark channel is enough.
TEST_F(XPLookTest, ContrastTextOnHighlightChangesAtItsBoundary) {
  struct Case {
    COLORREF highlight;
    COLORREF menuText;   // OnHighlightMenuItem: white when a channel is 128 or less
    COLORREF arrowLine;  // customize list arrow: white when a channel is below 128
  } cases[] = {
      {RGB(128, 200, 200), kWhite, RGB(0, 0, 0)},
      {RGB(200, 127, 200), kWhite, kWhite},
      {RGB(129, 129, 129), RGB(0, 0, 0), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highlight);
    vm_.m_clrHighlight = c.highlight;
    kit::MemDC dc(60, 20);
    // An arbitrary start value, so that a hook which forgot to set the text colour would not pass
    // by luck.
    COLORREF text = 0x123456;
    vm_.OnHighlightMenuItem(&dc.cdc(), nullptr, CRect(0, 0, 60, 20), text);
    EXPECT_EQ(text, c.menuText);
    EXPECT_EQ(vm_.OnFillCommandsListBackground(&dc.cdc(), CRect(0, 0, 60, 20), TRUE), c.menuText);
    vm_.OnDrawMenuArrowOnCustomizeList(&dc.cdc(), CRect(0, 0, 60, 20), TRUE);
    EXPECT_EQ(dc.Pixel(60 - 9 - 1, 5), c.arrowLine);
  }
}

TEST_F(XPLookTest, DisabledMenuItemKeepsTheMenuBackgroundAndGreysItsText) {
  kit::MemDC dc(40, 20);
  CKitToolbarMenuButton button;
  // The style bit these tests use for a disabled item. It changes the inside and the text, but the
  // item still gets its highlight frame, as the last check shows.
  button.m_nStyle = 0x40000;
  COLORREF text = 0;
  vm_.OnHighlightMenuItem(&dc.cdc(), &button, CRect(0, 0, 40, 20), text);
  EXPECT_EQ(text, g.clrGrayedText);
  EXPECT_TRUE(dc.RectIs(CRect(1, 1, 39, 19), vm_.m_clrMenuLight)) << dc.FirstMismatch(CRect(1, 1, 39, 19), 0);
  EXPECT_EQ(dc.Pixel(0, 0), vm_.m_clrMenuItemBorder);
}

// The outer ring takes half of the 4 pixels, 0 to 2. The inner colour then runs from 2 to 8 at the
// left and top but only from 36 to 38 and 26 to 28 at the right and bottom. White at 8, 35 and 25
// marks where painting stops.
TEST_F(XPLookTest, TwoRingBorderOfFourPixelsLeavesSixAndTwoPixelInnerBands) {
  kit::MemDC dc(40, 30);
  vm_.OnDrawFloatingToolbarBorder(&dc.cdc(), nullptr, CRect(0, 0, 40, 30), CRect(4, 4, 4, 4));
  const COLORREF outer = BrushColour(vm_.m_brFloatToolbarBorder), inner = g.clrBarFace;
  EXPECT_TRUE(dc.RectIs(CRect(0, 10, 2, 11), outer));
  EXPECT_TRUE(dc.RectIs(CRect(2, 10, 8, 11), inner)) << dc.FirstMismatch(CRect(2, 10, 8, 11), inner);
  EXPECT_EQ(dc.Pixel(8, 10), kWhite);
  EXPECT_TRUE(dc.RectIs(CRect(10, 2, 11, 8), inner));
  EXPECT_TRUE(dc.RectIs(CRect(36, 10, 38, 11), inner));
  EXPECT_TRUE(dc.RectIs(CRect(38, 10, 40, 11), outer));
  EXPECT_EQ(dc.Pixel(35, 10), kWhite);
  EXPECT_TRUE(dc.RectIs(CRect(10, 26, 11, 28), inner));
  EXPECT_EQ(dc.Pixel(10, 25), kWhite);
  // The inner ring is one pixel shorter at both ends: its corners stay outer.
  EXPECT_EQ(dc.Pixel(2, 2), outer);
  EXPECT_EQ(dc.Pixel(37, 27), outer);
}

// The strip is three pixels wide around the middle and stops 5 pixels from each end: across a
// width of 10 it starts at 5 - 1 = 4, and across a height of 30 at 15 - 1 = 14. The dots alternate
// along the strip, so the gap lies one row down in a horizontal bar and one column across in a
// vertical one.
TEST_F(XPLookTest, GrippersAreDottedStripsInThePatternOfTheirDirection) {
  struct Case {
    const char* what;
    CKitBaseControlBar* bar;
    BOOL horz;
    CRect strip;
    COLORREF back;
    CPoint dot, gap;  // a pixel in the gripper colour and one in the background colour
  };
  CKitToolBar toolbar;
  CKitMenuBar menubar;
  const Case cases[] = {
      {"horizontal toolbar", &toolbar, TRUE, CRect(4, 5, 7, 25), vm_.m_clrBarBkgnd, CPoint(4, 5), CPoint(4, 6)},
      {"vertical toolbar", &toolbar, FALSE, CRect(5, 14, 25, 17), vm_.m_clrBarBkgnd, CPoint(5, 14), CPoint(6, 14)},
      {"menu bar on the face colour", &menubar, TRUE, CRect(4, 5, 7, 25), g.clrBarFace, CPoint(5, 7),
       CPoint(5, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(30, 30);
    vm_.OnDrawBarGripper(&dc.cdc(), c.horz ? CRect(0, 0, 10, 30) : CRect(0, 0, 30, 30), c.horz, c.bar);
    EXPECT_EQ(dc.Pixel(c.dot.x, c.dot.y), vm_.m_clrGripper);
    EXPECT_EQ(dc.Pixel(c.gap.x, c.gap.y), c.back);
    // Growing the strip by one gives two corner pixels just outside it, (3, 4) and (7, 25) for the
    // first row. They must still be white, which pins the position and size of the strip.
    CRect outside = c.strip;
    outside.InflateRect(1, 1);
    for (CPoint p : {CPoint(outside.left, outside.top), CPoint(outside.right - 1, outside.bottom - 1)})
      EXPECT_EQ(dc.Pixel(p.x, p.y), kWhite) << p.x << "," << p.y;
  }
}

TEST_F(XPLookTest, GrippersInHighContrastUseTheFallbackColours) {
  kit::SchemeScope hc(kit::Scheme::BlackHighContrast);
  // A look of its own, built after the switch: the fixture's vm_ still holds the palette of the
  // coloured scheme. The pixels are those of the horizontal toolbar in the test above.
  CKitVisualManagerXP vm(TRUE);
  CKitToolBar toolbar;
  kit::MemDC dc(10, 30);
  vm.OnDrawBarGripper(&dc.cdc(), CRect(0, 0, 10, 30), TRUE, &toolbar);
  EXPECT_EQ(dc.Pixel(4, 5), globalData.clrBtnShadow);
  EXPECT_EQ(dc.Pixel(4, 6), globalData.clrBtnFace);
}

// The style bits tell apart buttons that share a state: ButtonPressed gives the pressed colour
// with 0x20000 but the checked colour with 0x10000, and a checked button under the mouse takes the
// pressed colour. Without m_bFillCheckedButtons the frame is still drawn but the inside stays as
// it was.
TEST_F(XPLookTest, ToolbarButtonFacesByState) {
  struct Case {
    const char* what;
    UINT style;
    VM::ButtonState state;
    BOOL fillChecked;
    COLORREF CKitVisualManagerXP::*fill;  // null: no fill
    bool deflated;
  } cases[] = {
      {"hot", 0, VM::ButtonHighlighted, TRUE, &CKitVisualManagerXP::m_clrHighlight, true},
      {"pressed", 0x20000, VM::ButtonPressed, TRUE, &CKitVisualManagerXP::m_clrHighlightDn, true},
      {"checked at rest", 0x10000, VM::ButtonPressed, TRUE, &CKitVisualManagerXP::m_clrHighlightChecked, false},
      {"checked and hot", 0x10000, VM::ButtonHighlighted, TRUE, &CKitVisualManagerXP::m_clrHighlightDn, false},
      {"no fill outside menus", 0, VM::ButtonHighlighted, FALSE, nullptr, true},
      {"regular state draws nothing", 0, VM::ButtonRegular, TRUE, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vm_.m_bFillCheckedButtons = c.fillChecked;
    CKitToolbarButton button(1, 0);
    button.m_nStyle = c.style;
    kit::MemDC dc(24, 22);
    // Fill first, then border, so that the frame lies on top. The checks that follow describe the
    // result of both calls together.
    vm_.OnFillButtonInterior(&dc.cdc(), &button, CRect(0, 0, 24, 22), c.state);
    vm_.OnDrawButtonBorder(&dc.cdc(), &button, CRect(0, 0, 24, 22), c.state);
    // The last column and row are never touched outside menus.
    EXPECT_EQ(dc.Pixel(23, 10), kWhite);
    EXPECT_EQ(dc.Pixel(10, 21), kWhite);
    if (c.state == VM::ButtonRegular) {
      EXPECT_TRUE(dc.RectIs(CRect(0, 0, 24, 22), kWhite));
      continue;
    }
    EXPECT_EQ(dc.Pixel(0, 0), vm_.m_clrMenuItemBorder);
    // The face leaves out the last column and row, so a 24 by 22 button is framed as 23 by 21 and
    // its far corner is (22, 20).
    EXPECT_EQ(dc.Pixel(22, 20), vm_.m_clrMenuItemBorder);
    if (!c.fill) {
      EXPECT_EQ(dc.Pixel(10, 10), kWhite);
      continue;
    }
    // Starts two pixels in and ends before the frame, so only the fill is compared.
    EXPECT_TRUE(dc.RectIs(CRect(2, 2, 21, 19), vm_.*c.fill)) << dc.FirstMismatch(CRect(2, 2, 21, 19), vm_.*c.fill);
  }
}

TEST_F(XPLookTest, PopupMenuBackgroundHasAnImageColumnUnlessTheBarHasNone) {
  // The fixture's image width of 16, the menu image margin of 3 on both sides and one more pixel:
  // 23. Changing the image size or GetMenuImageMargin moves this boundary.
  const int column = 16 + 2 * 3 + 1;
  for (BOOL none : {FALSE, TRUE}) {
    SCOPED_TRACE(none ? "no image column" : "image column");
    CKitPopupMenuBar bar;
    bar.m_bNoImageColumn = none;
    kit::MemDC dc(100, 40);
    vm_.OnFillBarBackground(&dc.cdc(), &bar, CRect(0, 0, 100, 40), CRect(0, 0, 0, 0));
    EXPECT_TRUE(dc.RectIs(CRect(column, 0, 100, 40), vm_.m_clrMenuLight));
    // The bar with no column must have the menu colour right from x = 0, and not just a narrower
    // column.
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, column, 40), none ? vm_.m_clrMenuLight : vm_.m_clrBarBkgnd));
  }
}

TEST_F(XPLookTest, BarBackgroundsByClass) {
  CKitToolBar toolbar;
  CKitToolBar dialogToolbar;
  dialogToolbar.SetDialogControl(TRUE);
  CKitCalendarBar calendar;
  CKitColorBar internalColours, popupColours;
  // Only this flag separates the two colour bars: in toolbar mode the bar gets the toolbar
  // background, otherwise it is painted like a menu.
  popupColours.m_bToolbarMode = FALSE;
  CKitAutoHideDockBar autoHide;
  struct Case {
    const char* what;
    CKitBaseControlBar* bar;
    COLORREF want;
  } cases[] = {
      {"toolbar", &toolbar, vm_.m_clrBarBkgnd},
      {"dialog toolbar", &dialogToolbar, g.clrBtnFace},
      {"calendar bar", &calendar, vm_.m_clrMenuLight},
      {"internal colour bar", &internalColours, vm_.m_clrBarBkgnd},
      {"popup colour bar", &popupColours, vm_.m_clrMenuLight},
      {"auto-hide dock bar", &autoHide, BrushColour(vm_.m_brTabBack)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(30, 20);
    // The clip rectangle is smaller than the bar, so one call shows both the colour inside it and
    // the untouched pixels around it.
    vm_.OnFillBarBackground(&dc.cdc(), c.bar, CRect(0, 0, 30, 20), CRect(5, 5, 10, 10));
    EXPECT_TRUE(dc.RectIs(CRect(5, 5, 10, 10), c.want));
    EXPECT_EQ(dc.Pixel(4, 4), kWhite) << "the clip rectangle limits the fill";
  }
}

// In a popup menu the line starts at the rectangle's left 2 plus image 16, margin 3 and one pixel:
// 22. Without an image column it starts at 0, which is left of the rectangle passed in; a toolbar
// keeps the rectangle's own left. All three end at x 69, since the right side 70 is exclusive.
TEST_F(XPLookTest, SeparatorInAPopupMenuStartsRightOfTheImageColumn) {
  CKitPopupMenuBar bar;
  CKitToolBar toolbar;
  struct Case {
    const char* what;
    CKitBaseControlBar* bar;
    BOOL noColumn;
    int firstX;
  } cases[] = {
      {"popup menu", &bar, FALSE, 2 + 16 + 3 + 1},
      {"popup menu without image column", &bar, TRUE, 0},
      {"toolbar", &toolbar, FALSE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar.m_bNoImageColumn = c.noColumn;
    kit::MemDC dc(80, 10);
    vm_.OnDrawSeparator(&dc.cdc(), c.bar, CRect(2, 0, 70, 10), FALSE);
    const COLORREF sep = PenColour(vm_.m_penSeparator);
    EXPECT_EQ(dc.Pixel(c.firstX, 5), sep);
    if (c.firstX > 0) {
      EXPECT_EQ(dc.Pixel(c.firstX - 1, 5), kWhite);
    }
    EXPECT_EQ(dc.Pixel(69, 5), sep);
    EXPECT_EQ(dc.Pixel(70, 5), kWhite);
  }
}

// The strip opens the menu's border where the button touches it, from one pixel after the button's
// start to two before its end: a button from 10 to 40 gives 11 to 38. A button from -10 to 95 is
// longer than the 80 pixel menu, so the border stays closed.
TEST_F(XPLookTest, MenuJoinsItsMenuBarButtonUnlessTheStripIsTooLong) {
  struct Case {
    const char* what;
    CKitPopupMenu::DropDirection dir;
    CRect button;  // in the menu's client coordinates
    CRect strip;   // painted in the bar background; empty: the border stays whole
  } cases[] = {
      {"below the button", CKitPopupMenu::DROP_DIRECTION_BOTTOM, CRect(10, -20, 40, 0), CRect(11, 0, 38, 1)},
      {"above the button", CKitPopupMenu::DROP_DIRECTION_TOP, CRect(10, 60, 40, 80), CRect(11, 59, 38, 60)},
      {"right of the button", CKitPopupMenu::DROP_DIRECTION_RIGHT, CRect(-20, 5, 0, 25), CRect(0, 6, 1, 23)},
      {"button wider than the menu", CKitPopupMenu::DROP_DIRECTION_BOTTOM, CRect(-10, -20, 95, 0), CRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitToolbarMenuButton button;
    button.SetRect(c.button);
    CKitPopupMenu menu;
    menu.m_pParentButton = &button;
    menu.m_nDropDirection = c.dir;
    kit::MemDC dc(80, 60);
    vm_.OnDrawMenuBorder(&dc.cdc(), &menu, CRect(0, 0, 80, 60));
    if (c.strip.IsRectEmpty()) {
      EXPECT_TRUE(dc.RectIs(CRect(0, 0, 80, 1), vm_.m_clrMenuBorder));
      continue;
    }
    EXPECT_TRUE(dc.RectIs(c.strip, vm_.m_clrBarBkgnd)) << dc.FirstMismatch(c.strip, vm_.m_clrBarBkgnd);
    // A strip one pixel high lies in the top or bottom border; otherwise it lies in a side border.
    // That decides whether its neighbours are sought along x or along y.
    const bool horizontal = c.strip.Height() == 1;
    const CPoint before = horizontal ? CPoint(c.strip.left - 1, c.strip.top) : CPoint(c.strip.left, c.strip.top - 1);
    const CPoint after = horizontal ? CPoint(c.strip.right, c.strip.top) : CPoint(c.strip.left, c.strip.bottom);
    // The border colour must resume right next to both ends of the strip, so a strip that is one
    // pixel too long fails here even though its inside matches.
    EXPECT_EQ(dc.Pixel(before.x, before.y), vm_.m_clrMenuBorder);
    EXPECT_EQ(dc.Pixel(after.x, after.y), vm_.m_clrMenuBorder);
  }
  // A sub-menu and customize mode never join.
  CKitToolbarMenuButton button;
  // The same place and direction as the first row, which does join, so the parent bar belonging to
  // another popup menu is what keeps this border whole.
  button.SetRect(CRect(10, -20, 40, 0));
  CKitPopupMenu parent, menu;
  button.m_pParentBar = parent.GetMenuBar();
  menu.m_pParentButton = &button;
  menu.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
  kit::MemDC dc(80, 60);
  vm_.OnDrawMenuBorder(&dc.cdc(), &menu, CRect(0, 0, 80, 60));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 80, 1), vm_.m_clrMenuBorder));
  // Nor does the system menu of a maximized child, dropped from its icon on
  // the menu bar: the button answers that its popup is not joined to it.
  CKitToolbarSystemMenuButton icon;
  // Again the geometry that joins for an ordinary button, so the difference comes from the
  // button's class alone.
  icon.SetRect(CRect(10, -20, 40, 0));
  CKitPopupMenu system;
  system.m_pParentButton = &icon;
  system.m_nDropDirection = CKitPopupMenu::DROP_DIRECTION_BOTTOM;
  // A DC of its own: in the previous one the whole top border is already there, and the check
  // would pass even if nothing were drawn.
  kit::MemDC iconDc(80, 60);
  vm_.OnDrawMenuBorder(&iconDc.cdc(), &system, CRect(0, 0, 80, 60));
  EXPECT_TRUE(iconDc.RectIs(CRect(0, 0, 80, 1), vm_.m_clrMenuBorder))
      << iconDc.FirstMismatch(CRect(0, 0, 80, 1), vm_.m_clrMenuBorder);
}

// A null menu is accepted and gives a plain border with no join. The second ring has the menu
// colour, except at the left, where the bar background continues the image column from y 1 to 37;
// the ring's bottom row at 38 keeps the menu colour. The inside is not touched.
TEST_F(XPLookTest, MenuBorderHasTwoRingsAndAColumnStrip) {
  kit::MemDC dc(50, 40);
  vm_.OnDrawMenuBorder(&dc.cdc(), nullptr, CRect(0, 0, 50, 40));
  EXPECT_EQ(dc.Pixel(0, 20), vm_.m_clrMenuBorder);
  EXPECT_EQ(dc.Pixel(49, 39), vm_.m_clrMenuBorder);
  EXPECT_EQ(dc.Pixel(20, 1), vm_.m_clrMenuLight);
  EXPECT_EQ(dc.Pixel(48, 20), vm_.m_clrMenuLight);
  EXPECT_TRUE(dc.RectIs(CRect(1, 1, 2, 38), vm_.m_clrBarBkgnd));
  EXPECT_EQ(dc.Pixel(1, 38), vm_.m_clrMenuLight);
  EXPECT_EQ(dc.Pixel(20, 20), kWhite);
}

// The grip is twice the image width but at least 20: 9 would give 18 and is raised to 20, 10 gives
// exactly 20, and 16 gives 32.
TEST_F(XPLookTest, TearOffGripperWidthFollowsTheMenuImageWidth) {
  struct Case {
    int imageWidth, gripWidth;
  } cases[] = {{9, 20}, {10, 20}, {16, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageWidth);
    kit::MenuImageSizeScope size(CSize(c.imageWidth, c.imageWidth));
    kit::MemDC dc(100, 12);
    vm_.OnDrawTearOffCaption(&dc.cdc(), CRect(0, 0, 100, 12), FALSE);
    // Row 2 of the gripper is an even row of the pattern: background colour.
    int painted = 0;
    // Counts matching pixels over the whole row, so the width is checked without assuming where
    // the grip begins.
    for (int x = 0; x < 100; ++x)
      if (dc.Pixel(x, 3) == vm_.m_clrGripper || dc.Pixel(x, 3) == g.clrBarShadow) ++painted;
    EXPECT_EQ(painted, c.gripWidth);
  }
}

TEST_F(XPLookTest, MenuSystemButtonsDrawOnlyTheirThreeCommands) {
  kit::MemDC dc(16, 16);
  vm_.OnDrawMenuSystemButton(&dc.cdc(), CRect(0, 0, 16, 16), SC_MAXIMIZE, 0, TRUE);
  // Must hold before the next call, which draws into the same DC: a command outside the three
  // leaves it blank even when highlighted.
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 16, 16), kWhite));
  vm_.OnDrawMenuSystemButton(&dc.cdc(), CRect(0, 0, 16, 16), SC_CLOSE, 0x20000, TRUE);
  EXPECT_EQ(dc.Pixel(0, 0), vm_.m_clrMenuItemBorder);
  EXPECT_EQ(dc.Pixel(1, 1), vm_.m_clrHighlightDn);
  kit::MemDC disabled(16, 16);
  // The highlight argument is TRUE here as well, so the 0x40000 style is what suppresses the
  // frame.
  vm_.OnDrawMenuSystemButton(&disabled.cdc(), CRect(0, 0, 16, 16), SC_MINIMIZE, 0x40000, TRUE);
  EXPECT_EQ(disabled.Pixel(0, 0), kWhite) << "a disabled button is never highlighted";
}

TEST_F(XPLookTest, FloatingToolbarCaptionIsNeverActive) {
  CKitMiniFrameWnd frame;
  CKitToolBar toolbar;
  frame.m_pBar = &toolbar;
  kit::MemDC dc(40, 10);
  // Active is passed as TRUE in both calls. With a toolbar in the frame the caption still takes
  // the floating border's colour; the second frame has no toolbar and gets the active caption
  // colour. The hook returns the text colour that goes with the fill.
  EXPECT_EQ(vm_.OnFillMiniFrameCaption(&dc.cdc(), CRect(0, 0, 40, 10), &frame, TRUE), g.clrCaptionText);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 10), BrushColour(vm_.m_brFloatToolbarBorder)));
  CKitMiniFrameWnd other;
  vm_.OnFillMiniFrameCaption(&dc.cdc(), CRect(0, 0, 40, 10), &other, TRUE);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 10), g.clrActiveCaption));
}

// The combo frame sits one pixel inside its rectangle, at (1, 1) and (28, 18), while the status
// pane frame uses the outermost pixels and leaves the inside unfilled. The idle and borderless
// calls come first in each DC because they have to leave it white.
TEST_F(XPLookTest, ComboAndStatusPaneBorders) {
  kit::MemDC dc(30, 20);
  vm_.OnDrawComboBorder(&dc.cdc(), CRect(0, 0, 30, 20), FALSE, FALSE, FALSE, nullptr);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 30, 20), kWhite)) << "idle combo: no border";
  vm_.OnDrawComboBorder(&dc.cdc(), CRect(0, 0, 30, 20), FALSE, FALSE, TRUE, nullptr);
  EXPECT_EQ(dc.Pixel(0, 0), kWhite);
  EXPECT_EQ(dc.Pixel(1, 1), vm_.m_clrMenuItemBorder);
  EXPECT_EQ(dc.Pixel(28, 18), vm_.m_clrMenuItemBorder);

  kit::MemDC pane(30, 20);
  vm_.OnDrawStatusBarPaneBorder(&pane.cdc(), nullptr, CRect(0, 0, 30, 20), 0, 0x100);
  EXPECT_TRUE(pane.RectIs(CRect(0, 0, 30, 20), kWhite)) << "no-border panes";
  vm_.OnDrawStatusBarPaneBorder(&pane.cdc(), nullptr, CRect(0, 0, 30, 20), 0, 0);
  EXPECT_EQ(pane.Pixel(0, 0), vm_.m_clrPaneBorder);
  EXPECT_EQ(pane.Pixel(29, 19), vm_.m_clrPaneBorder);
  EXPECT_EQ(pane.Pixel(5, 5), kWhite);
}

TEST_F(XPLookTest, ActiveTabIsFilledAndFramedInactiveTabsOnlySeparated) {
  CKitTabWnd tabs;
  tabs.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D);
  tabs.m_location = CKitBaseTabWnd::LOCATION_TOP;
  tabs.AddTab(nullptr, "One");
  tabs.AddTab(nullptr, "Two");
  tabs.AddTab(nullptr, "Three");
  tabs.m_iActiveTab = 0;
  kit::MemDC dc(120, 20);
  // The active tab is drawn first on purpose: its right edge falls at x = 40, one past its own
  // rectangle and in the first column of the next tab. Drawing the inactive tab afterwards must
  // not cover it.
  vm_.OnDrawTab(&dc.cdc(), CRect(0, 0, 40, 18), 0, TRUE, &tabs);
  vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 80, 18), 1, FALSE, &tabs);
  EXPECT_EQ(dc.Pixel(40, 10), g.clrBarText) << "black right edge of the active tab";
  EXPECT_EQ(dc.Pixel(20, 0), g.clrBarHilite);
  EXPECT_EQ(dc.Pixel(0, 10), g.clrBarHilite);
  EXPECT_EQ(dc.Pixel(2, 17), g.clrBarFace);
  EXPECT_EQ(dc.Pixel(80, 10), g.clrBarShadow) << "separator after an inactive tab";
  // The separator is shorter than the tab: it is there at half height but not near the top, unlike
  // the full edge of an active tab.
  EXPECT_EQ(dc.Pixel(80, 2), kWhite);
  EXPECT_EQ(dc.Pixel(60, 17), kWhite) << "inactive tabs are not filled";
}

// Disabled wins over hot and takes away both fill and frame. It is passed to the hook as an
// argument, while pushed and hot are read from the button.
TEST_F(XPLookTest, CaptionButtonFillsByStateAndFramesOnlyWhenEnabled) {
  struct Case {
    const char* what;
    BOOL pushed, hot, disabled;
    COLORREF CKitVisualManagerXP::*fill;
    bool framed;
  } cases[] = {
      {"pushed and hot", TRUE, TRUE, FALSE, &CKitVisualManagerXP::m_clrHighlightDn, true},
      {"hot", FALSE, TRUE, FALSE, &CKitVisualManagerXP::m_clrHighlight, true},
      {"hot but disabled", FALSE, TRUE, TRUE, nullptr, false},
      {"at rest", FALSE, FALSE, FALSE, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKitCaptionButton button(HTMINBUTTON, FALSE);  // no glyph of its own
    button.m_bPushed = c.pushed;
    button.m_bFocused = c.hot;
    const CRect r = button.GetRect();
    // Sized from the button's own rectangle with two pixels to spare, so the test does not depend
    // on the default button size.
    kit::MemDC dc(r.right + 2, r.bottom + 2);
    vm_.OnDrawCaptionButton(&dc.cdc(), &button, TRUE, TRUE, FALSE, c.disabled);
    EXPECT_EQ(dc.Pixel(r.left, r.top), c.framed ? g.clrBarDkShadow : kWhite);
    EXPECT_EQ(dc.Pixel(r.left + 1, r.top + 1), c.fill ? vm_.*c.fill : kWhite);
  }
}

TEST_F(XPLookTest, FlatEditBoxesAreFramedOnlyWhileHighlighted) {
  // Flat mode is a static setting shared by all edit box buttons, so it is saved here and put back
  // at the end; otherwise later tests would run with it switched on.
  const BOOL saved = CKitToolbarEditBoxButton::IsFlatMode();
  CKitToolbarEditBoxButton::SetFlatMode(TRUE);
  kit::MemDC dc(40, 20);
  vm_.OnDrawEditBorder(&dc.cdc(), CRect(0, 0, 40, 20), FALSE, FALSE, nullptr);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 40, 20), kWhite));
  vm_.OnDrawEditBorder(&dc.cdc(), CRect(0, 0, 40, 20), FALSE, TRUE, nullptr);
  // An edit frame uses the outermost pixels, unlike the combo frame, which lies one pixel further
  // in.
  EXPECT_EQ(dc.Pixel(0, 0), vm_.m_clrMenuItemBorder);
  EXPECT_EQ(dc.Pixel(39, 19), vm_.m_clrMenuItemBorder);
  CKitToolbarEditBoxButton::SetFlatMode(saved);
}

// Pressed changes the text to the window colour; hot leaves the caller's colour alone. The frame
// is one pixel taller at the top than the rectangle, so a rectangle starting at y 4 has its frame
// at y 3, while x 3 stays white.
TEST_F(XPLookTest, BrowseButtonAndCalculatorByState) {
  struct Case {
    VM::ButtonState state;
    COLORREF CKitVisualManagerXP::*fill;
    COLORREF text;  // -1: unchanged
  } cases[] = {{VM::ButtonPressed, &CKitVisualManagerXP::m_clrHighlightDn, 0},
               {VM::ButtonHighlighted, &CKitVisualManagerXP::m_clrHighlight, (COLORREF)-1}};
  for (const Case& c : cases) {
    kit::MemDC dc(30, 24);
    COLORREF text = 0x123456;
    vm_.OnDrawBrowseButton(&dc.cdc(), CRect(4, 4, 24, 20), nullptr, c.state, text);
    EXPECT_EQ(dc.Pixel(10, 10), vm_.*c.fill);
    EXPECT_EQ(dc.Pixel(4, 3), vm_.m_clrMenuItemBorder) << "frame grown at the top";
    EXPECT_EQ(dc.Pixel(3, 10), kWhite) << "but not at the left";
    // The table's text value only tells "unchanged" (-1) from "changed"; the pressed row's 0 is
    // not itself the expected colour.
    EXPECT_EQ(text, c.text == (COLORREF)-1 ? (COLORREF)0x123456 : g.clrWindow);
  }
}

TEST_F(XPLookTest, TaskSeparatorsAndHotTasks) {
  CKitTask separator;
  separator.m_bSeparator = TRUE;
  separator.m_rect = CRect(0, 0, 40, 10);
  kit::MemDC line(40, 10);
  vm_.OnDrawTask(&line.cdc(), &separator, nullptr);
  // The line is one pixel high, in the middle of the 10 pixel task at y = 5, with the row above
  // still blank.
  EXPECT_EQ(line.Pixel(20, 5), g.clrBarShadow);
  EXPECT_EQ(line.Pixel(20, 4), kWhite);

  // A hot command task without its own hot colour takes the system's.
  globalData.clrHotText = RGB(0, 200, 0);
  CKitTask task;
  // Given a command id, so that it counts as a command task and can take the hot colour.
  task.m_uiCommandID = 5;
  task.m_strName = "WWWW";
  task.m_rect = CRect(0, 0, 80, 20);
  kit::MemDC dc(80, 20);
  vm_.OnDrawTask(&dc.cdc(), &task, nullptr, TRUE);
  int hot = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) hot += dc.Pixel(x, y) == RGB(0, 200, 0);
  // A loose limit, since the number of pixels in pure text colour depends on the font and on how
  // its edges are smoothed.
  EXPECT_GT(hot, 10);
  // Reads the system colours again, which removes the green hot colour set above before another
  // test can see it.
  globalData.UpdateSysColors();
}

// One hook draws both kinds of caption and looks at the group's pane to choose. In a toolbox the
// fill leaves one column free on each side and the bottom row, so a 100 by 20 caption is filled
// from 1 to 98 and from 0 to 18.
TEST_F(XPLookTest, TasksGroupCaptions) {
  CKitToolBoxEx toolbox;
  CKitTasksPane pane;
  {
    CKitTasksGroup group;
    group.m_pPane = &toolbox;
    group.m_rectCaption = CRect(0, 0, 100, 20);
    kit::MemDC dc(100, 20);
    vm_.OnDrawTasksGroupCaption(&dc.cdc(), &group, FALSE, FALSE, FALSE);
    EXPECT_TRUE(dc.RectIs(CRect(1, 0, 99, 19), g.clrBarShadow)) << "a toolbox group is filled";
    EXPECT_EQ(dc.Pixel(0, 5), kWhite);
    EXPECT_EQ(dc.Pixel(5, 19), kWhite);
  }
  // A plain group gets no fill; while hot its collapse button is framed in
  // the highlight pen and filled with the hot brush.
  CKitTasksGroup group;
  group.m_pPane = &pane;
  group.m_strName = "Group";
  group.m_rectCaption = CRect(0, 0, 100, 20);
  kit::MemDC dc(100, 20);
  vm_.OnDrawTasksGroupCaption(&dc.cdc(), &group, TRUE, FALSE, TRUE);
  EXPECT_EQ(dc.Pixel(99, 0), kWhite);
  // The collapse button sits in the bottom right corner of the caption, with its frame running
  // from (91, 11) to (99, 19). The white pixel at (99, 0) shows that the caption around it was not
  // filled.
  EXPECT_EQ(dc.Pixel(91, 11), g.clrHilite) << "the button frame";
  EXPECT_EQ(dc.Pixel(99, 19), g.clrHilite);
}

}  // namespace
