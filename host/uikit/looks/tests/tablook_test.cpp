// The default look of tab windows: which tabs are filled and with what, the
// edges of the plain 3-D tab, the tabs left out at the strip's end, the
// frame colours and the tab buttons, in a scheme whose colours all differ.
#include <gtest/gtest.h>

#include "kitglobals.h"
#include "kittabs.h"
#include "kittesting.h"
#include "kitdefaultlook.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPaper = RGB(10, 20, 30);  // the DC before drawing, distinct from every scheme colour

class TabLookTest : public ::testing::Test {
 protected:
  TabLookTest() {
    tabs_.AddTab(nullptr, "One");
    tabs_.AddTab(nullptr, "Two");
    tabs_.AddTab(nullptr, "Three");
    tabs_.m_iActiveTab = 0;
    tabs_.m_rectTabStrip = CRect(0, 0, 200, 20);
    tabs_.m_nTabsHeight = 20;
  }
  kit::SchemeScope scheme_{kit::Scheme::Coloured};
  CKitDefaultLook vm_{TRUE};
  CKitTabWnd tabs_;
  const KitGlobalData& g = globalData;
};

TEST_F(TabLookTest, WhichTabsAreFilled) {
  struct Case {
    const char* what;
    CKitBaseTabWnd::Style style;
    BOOL active;
    COLORREF own;  // -1: none
    BOOL fillAll;
    COLORREF inside;  // kPaper: left as it was
  } cases[] = {
      {"plain inactive tab without colour shows the window", CKitBaseTabWnd::STYLE_3D, FALSE, (COLORREF)-1, FALSE,
       kPaper},
      {"plain inactive tab with fill-all", CKitBaseTabWnd::STYLE_3D, FALSE, (COLORREF)-1, TRUE, 0},
      {"plain tab in its own colour", CKitBaseTabWnd::STYLE_3D, FALSE, RGB(1, 200, 3), FALSE,
       RGB(1, 200, 3)},
      {"style 4 inactive without colour", CKitBaseTabWnd::STYLE_3D_4, FALSE, (COLORREF)-1, FALSE, 0},
      {"style 4 active without colour is white", CKitBaseTabWnd::STYLE_3D_4, TRUE, (COLORREF)-1, FALSE,
       kWhite},
      {"style 4 active in its own colour", CKitBaseTabWnd::STYLE_3D_4, TRUE, RGB(1, 200, 3), FALSE,
       RGB(1, 200, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(200, 40, kPaper);
    tabs_.ModifyTabStyle(c.style);
    tabs_.m_nTabsHeight = 20;
    tabs_.m_location = CKitBaseTabWnd::LOCATION_TOP;
    tabs_.SetTabBkColor(1, c.own);
    vm_.m_bFillAllTabs = c.fillAll;
    const int iTab = c.active ? 0 : 1;
    tabs_.m_iActiveTab = c.active ? 0 : 2;
    tabs_.m_arTabs[iTab]->m_strText.Empty();
    tabs_.SetTabBkColor(iTab, c.own);
    vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 120, 20), iTab, c.active, &tabs_);
    const COLORREF expected = c.inside == 0 ? g.clrBtnFace : c.inside;
    EXPECT_EQ(dc.Pixel(90, 10), expected);
  }
}

TEST_F(TabLookTest, ActiveTabJoinsTheWindowArea) {
  // Tabs at the top: the two rows under the tab take its face; style 4 moves
  // the strip one pixel right and starts it one more further in, in white.
  struct Case {
    CKitBaseTabWnd::Style style;
    int firstX;
    COLORREF face, fill;
  } cases[] = {
      {CKitBaseTabWnd::STYLE_3D, 40, g.clrBarFace, kPaper},
      {CKitBaseTabWnd::STYLE_3D_4, 42, kWhite, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    kit::MemDC dc(200, 40, kPaper);
    tabs_.ModifyTabStyle(c.style);
    tabs_.m_nTabsHeight = 20;
    tabs_.m_location = CKitBaseTabWnd::LOCATION_TOP;
    tabs_.m_arTabs[0]->m_strText.Empty();
    vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 120, 20), 0, TRUE, &tabs_);
    EXPECT_EQ(dc.Pixel(c.firstX, 20), c.face);
    EXPECT_EQ(dc.Pixel(c.firstX, 21), c.face);
    EXPECT_EQ(dc.Pixel(c.firstX - 1, 21), kPaper);
    EXPECT_EQ(dc.Pixel(80, 22), kPaper);
    if (c.fill != kPaper) {
      EXPECT_EQ(dc.Pixel(90, 10), c.fill);
    }
  }
}

TEST_F(TabLookTest, HighContrastKeepsTheActiveTabsOwnBrush) {
  kit::SchemeScope contrast(kit::Scheme::BlackHighContrast);
  kit::MemDC dc(60, 20, kPaper);
  tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D_5);
  tabs_.m_nTabsHeight = 20;
  CBrush brush(RGB(9, 99, 199));
  vm_.OnFillTab(&dc.cdc(), CRect(0, 0, 60, 20), &brush, 0, TRUE, &tabs_);
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 60, 20), RGB(9, 99, 199))) << dc.FirstMismatch(CRect(0, 0, 60, 20), 0);
}

TEST_F(TabLookTest, TabsAtTheStripsEndAreLeftOut) {
  tabs_.m_location = CKitBaseTabWnd::LOCATION_TOP;
  for (auto style : {CKitBaseTabWnd::STYLE_3D, CKitBaseTabWnd::STYLE_3D_4}) {
    SCOPED_TRACE(style);
    tabs_.ModifyTabStyle(style);
    tabs_.m_nTabsHeight = 20;
    tabs_.SetTabBkColor(1, RGB(1, 200, 3));
    kit::MemDC dc(260, 40, kPaper);
    vm_.OnDrawTab(&dc.cdc(), CRect(191, 0, 250, 20), 1, FALSE, &tabs_);
    EXPECT_TRUE(dc.RectIs(CRect(0, 0, 260, 40), kPaper)) << dc.FirstMismatch(CRect(0, 0, 260, 40), kPaper);
    EXPECT_TRUE(dc.recorder().find("DrawText").empty());
    // Ten pixels of the tab inside the strip are enough for a tab that does
    // not reach back under its neighbour.
    vm_.OnDrawTab(&dc.cdc(), CRect(190, 0, 250, 20), 0, FALSE, &tabs_);
    EXPECT_FALSE(dc.RectIs(CRect(0, 0, 260, 40), kPaper));
  }
}

TEST_F(TabLookTest, PlainTabEdgesByLocationAndDoubleEdge) {
  struct Case {
    const char* what;
    CKitBaseTabWnd::Location location;
    BOOL doubleEdge;
    struct Px {
      int x, y;
      COLORREF KitGlobalData::*color;
    } px[5];
  } cases[] = {
      {"top, double edge", CKitBaseTabWnd::LOCATION_TOP, TRUE,
       {{40, 10, &KitGlobalData::clrBarHilite},
        {60, 0, &KitGlobalData::clrBarHilite},
        {120, 10, &KitGlobalData::clrBarDkShadow},
        {119, 10, &KitGlobalData::clrBarShadow},
        {41, 10, nullptr}}},
      {"top, single edge in shadow", CKitBaseTabWnd::LOCATION_TOP, FALSE,
       {{40, 10, &KitGlobalData::clrBarShadow},
        {60, 0, &KitGlobalData::clrBarShadow},
        {120, 10, &KitGlobalData::clrBarShadow},
        {119, 10, nullptr},
        {41, 10, nullptr}}},
      {"bottom, double edge", CKitBaseTabWnd::LOCATION_BOTTOM, TRUE,
       {{40, 10, &KitGlobalData::clrBarHilite},
        {60, 20, &KitGlobalData::clrBarDkShadow},
        {120, 10, &KitGlobalData::clrBarDkShadow},
        {60, 19, &KitGlobalData::clrBarShadow},
        {41, 10, nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(200, 40, kPaper);
    tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D);
    tabs_.m_nTabsHeight = 20;
    tabs_.m_location = c.location;
    vm_.m_b3DTabsDoubleEdge = c.doubleEdge;
    tabs_.m_arTabs[1]->m_strText.Empty();
    vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 120, 20), 1, FALSE, &tabs_);
    for (const auto& p : c.px) EXPECT_EQ(dc.Pixel(p.x, p.y), p.color ? g.*p.color : kPaper) << p.x << "," << p.y;
  }
}

TEST_F(TabLookTest, SlantedTabEdges) {
  // Style 4 and 5 tabs at the top of (40, 0, 120, 20): the outline in the
  // DC's pen (black), a light line under its top, and a right edge in shadow
  // only for an inactive tab under the double edge.
  struct Case {
    const char* what;
    CKitBaseTabWnd::Style style;
    int iTab;
    BOOL active;
    COLORREF rightInner;  // pixel (119, 10)
  } cases[] = {
      {"style 4 inactive", CKitBaseTabWnd::STYLE_3D_4, 1, FALSE, g.clrBarShadow},
      {"style 5 active", CKitBaseTabWnd::STYLE_3D_5, 0, TRUE, g.clrBarHilite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(200, 40, kPaper);
    tabs_.ModifyTabStyle(c.style);
    tabs_.m_nTabsHeight = 20;
    tabs_.m_location = CKitBaseTabWnd::LOCATION_TOP;
    tabs_.SetTabLabel(c.iTab, "");
    vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 120, 20), c.iTab, c.active, &tabs_);
    EXPECT_EQ(dc.Pixel(80, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc.Pixel(80, 1), g.clrBarHilite);
    EXPECT_EQ(dc.Pixel(120, 10), RGB(0, 0, 0));
    EXPECT_EQ(dc.Pixel(119, 10), c.rightInner);
  }
}

TEST_F(TabLookTest, FlatAndSlopedTabsDrawTheirOutline) {
  // A flat inactive tab in its own colour is a filled trapezoid; the sloped
  // styles fill inside their outline and leave the corners alone.
  tabs_.m_location = CKitBaseTabWnd::LOCATION_BOTTOM;
  tabs_.SetTabBkColor(1, RGB(1, 200, 3));
  tabs_.m_arTabs[1]->m_strText.Empty();
  {
    tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_FLAT);
    tabs_.m_nTabsHeight = 20;
    kit::MemDC dc(200, 40, kPaper);
    vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 120, 20), 1, FALSE, &tabs_);
    EXPECT_EQ(dc.Pixel(80, 10), RGB(1, 200, 3));
    EXPECT_EQ(dc.Pixel(42, 17), kPaper);  // outside the slanted left side
  }
  {
    tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D_6);
    tabs_.m_nTabsHeight = 20;
    kit::MemDC dc(200, 40, kPaper);
    vm_.OnDrawTab(&dc.cdc(), CRect(40, 0, 120, 20), 1, FALSE, &tabs_);
    EXPECT_EQ(dc.Pixel(80, 10), RGB(1, 200, 3));
    EXPECT_EQ(dc.Pixel(40, 0), g.clrBarShadow);
    EXPECT_EQ(dc.Pixel(41, 19), kPaper);  // the rounded foot
    EXPECT_EQ(dc.Pixel(118, 19), kPaper);
  }
}

TEST_F(TabLookTest, ContentPlacesImageAndLabel) {
  tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D);
  tabs_.m_nTabsHeight = 20;
  tabs_.m_sizeImage = CSize(16, 16);
  tabs_.m_bDrawNoPrefix = TRUE;
  kit::MemDC dc(200, 40);
  tabs_.m_arTabs[1]->m_uiIcon = 2;
  vm_.OnDrawTabContent(&dc.cdc(), CRect(40, 0, 120, 20), 1, FALSE, &tabs_, RGB(5, 6, 7));
  auto calls = dc.recorder().find("DrawText");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "Two");
  EXPECT_EQ(calls[0].args[0], 40 + 16 + 6);  // after the image and its gap
  EXPECT_EQ(dc.cdc().GetTextColor(), RGB(5, 6, 7));

  // Narrower than the image plus the margin: nothing at all.
  dc.recorder().clear();
  vm_.OnDrawTabContent(&dc.cdc(), CRect(40, 0, 59, 20), 1, FALSE, &tabs_, (COLORREF)-1);
  EXPECT_EQ(dc.recorder().size(), 0u);

  // Flat tabs centre the label over the whole tab.
  tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_FLAT);
  tabs_.m_nTabsHeight = 20;
  vm_.OnDrawTabContent(&dc.cdc(), CRect(40, 0, 120, 20), 1, FALSE, &tabs_, (COLORREF)-1);
  calls = dc.recorder().find("DrawText");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 40);
}

TEST_F(TabLookTest, FrameColoursAndFrameFill) {
  COLORREF dark, black, hi, face, dk, light;
  CBrush *brFace, *brBlack;
  vm_.GetTabFrameColors(&tabs_, dark, black, hi, face, dk, light, brFace, brBlack);
  EXPECT_EQ(face, g.clrBarFace);
  EXPECT_EQ(dark, g.clrBarShadow);
  EXPECT_EQ(brFace, &g.brBarFace);
  EXPECT_EQ(brBlack, &g.brBtnDkShadow);

  tabs_.m_bIsDlgControl = TRUE;
  vm_.GetTabFrameColors(&tabs_, dark, black, hi, face, dk, light, brFace, brBlack);
  EXPECT_EQ(face, g.clrBtnFace);
  EXPECT_EQ(light, g.clrBtnLight);
  EXPECT_EQ(brFace, &g.brBtnFace);
  EXPECT_EQ(brBlack, &g.brBtnDkShadow);

  // Style 4 takes the active tab's colour for its face, the other styles don't.
  tabs_.SetTabBkColor(0, RGB(1, 200, 3));
  vm_.GetTabFrameColors(&tabs_, dark, black, hi, face, dk, light, brFace, brBlack);
  EXPECT_EQ(face, g.clrBtnFace);
  tabs_.ModifyTabStyle(CKitBaseTabWnd::STYLE_3D_4);
  tabs_.m_nTabsHeight = 20;
  vm_.GetTabFrameColors(&tabs_, dark, black, hi, face, dk, light, brFace, brBlack);
  EXPECT_EQ(face, RGB(1, 200, 3));

  kit::MemDC dc(20, 20, kPaper);
  EXPECT_TRUE(vm_.OnEraseTabsFrame(&dc.cdc(), CRect(0, 0, 20, 20), &tabs_));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 20), RGB(1, 200, 3)));
  tabs_.SetTabBkColor(0, (COLORREF)-1);
  dc.Fill(kPaper);
  EXPECT_FALSE(vm_.OnEraseTabsFrame(&dc.cdc(), CRect(0, 0, 20, 20), &tabs_));
  EXPECT_TRUE(dc.RectIs(CRect(0, 0, 20, 20), kPaper));
}

TEST_F(TabLookTest, TabButtonBorderByState) {
  struct Case {
    const char* what;
    BOOL pushed, highlighted;
    UINT state;
    COLORREF KitGlobalData::*topLeft;
    CRect after;
  } cases[] = {
      {"raised", FALSE, FALSE, 0, &KitGlobalData::clrBarHilite, CRect(2, 2, 18, 18)},
      {"pushed alone stays raised", TRUE, FALSE, 0, &KitGlobalData::clrBarHilite, CRect(2, 2, 18, 18)},
      {"pushed under the mouse", TRUE, TRUE, 0, &KitGlobalData::clrBarDkShadow, CRect(4, 4, 18, 18)},
      {"selected", FALSE, FALSE, ODS_SELECTED, &KitGlobalData::clrBarDkShadow, CRect(4, 4, 18, 18)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::MemDC dc(20, 20, kPaper);
    CKitTabButton button;
    button.m_bPushed = c.pushed;
    button.m_bHighlighted = c.highlighted;
    CRect rect(0, 0, 20, 20);
    vm_.OnDrawTabButtonBorder(&dc.cdc(), rect, &button, c.state, &tabs_);
    EXPECT_EQ(dc.Pixel(0, 0), g.*c.topLeft);
    EXPECT_EQ(rect, c.after);
  }
}

}  // namespace
