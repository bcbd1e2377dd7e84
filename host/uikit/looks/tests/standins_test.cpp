// The test kit's stand-ins as later tests lean on them: bars laid out and
// painted in a frame on the headless display, a tab window painted through
// the look, a popup menu's items.
#include <gtest/gtest.h>

#include "kitglobals.h"
#include "kitstandins.h"
#include "kittesting.h"
#include "kitdefaultlook.h"

namespace {

constexpr COLORREF kPaper = RGB(10, 20, 30);

TEST(StandInsTest, FrameHostsFixedBarsAlongItsSides) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  kit::FixedBar top(CSize(0, 24)), left(CSize(30, 0)), bottom(CSize(0, 20));
  kit::FrameHost host(CSize(400, 300));
  ASSERT_NE(host.get(), nullptr);
  ASSERT_TRUE(host->AddBar(top, CBRS_ALIGN_TOP));
  ASSERT_TRUE(host->AddBar(left, CBRS_ALIGN_LEFT));
  ASSERT_TRUE(host->AddBar(bottom, CBRS_ALIGN_BOTTOM));

  auto placed = [&](CWnd& bar) {
    CRect r;
    bar.GetWindowRect(r);
    host->ScreenToClient(r);
    return r;
  };
  EXPECT_EQ(placed(top), CRect(0, 0, 400, 24));
  EXPECT_EQ(placed(left), CRect(0, 24, 30, 300));
  EXPECT_EQ(placed(bottom), CRect(30, 280, 400, 300));
  EXPECT_EQ(host->InnerRect(), CRect(30, 24, 400, 280));
  EXPECT_TRUE(top.IsDocked());
  EXPECT_TRUE(top.IsHorizontal());
  EXPECT_FALSE(left.IsHorizontal());
  EXPECT_EQ(top.GetDockSiteFrameWnd(), host.get());

  // A resized frame lays its bars out again.
  CRect frame;
  host->GetWindowRect(frame);
  host->SetWindowPos(nullptr, 0, 0, frame.Width() + 100, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(placed(top).Width(), 500);

  // Bars paint through the look when their window is painted.
  top.Invalidate();
  top.UpdateWindow();
  EXPECT_GE(top.Paints(), 1);
}

TEST(StandInsTest, TabWindowPaintsTheActiveTabOverItsNeighbours) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  const KitGlobalData& g = globalData;
  CKitDefaultLook look(TRUE);
  kit::TabWindow tabs(CKitBaseTabWnd::STYLE_3D, CKitBaseTabWnd::LOCATION_TOP, {"", "", ""});
  tabs.m_iActiveTab = 1;
  EXPECT_EQ(tabs.TabRect(1), CRect(80, 0, 160, 20));

  kit::MemDC dc(300, 100, kPaper);
  tabs.Paint(&dc.cdc(), look);
  EXPECT_EQ(dc.Pixel(290, 5), g.clrBarFace);      // the strip beyond the tabs
  EXPECT_EQ(dc.Pixel(100, 21), g.clrBarFace);     // the active tab runs into the page
  EXPECT_EQ(dc.Pixel(30, 21), kPaper);            // the others do not
  EXPECT_EQ(dc.Pixel(80, 10), g.clrBarHilite);    // its left edge lies over tab 0's right edge
  EXPECT_EQ(dc.Pixel(160, 10), g.clrBarDkShadow);
}

TEST(StandInsTest, PopupMenuItemsKeepTheCheckedFill) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  CKitDefaultLook look(TRUE);
  look.m_bFillCheckedButtons = FALSE;
  kit::PopupMenu menu;
  menu.AddItem(1, "Plain");
  CKitToolbarMenuButton* checked = menu.AddItem(2, "Checked", TBBS_CHECKED);
  EXPECT_EQ(checked->Rect(), CRect(0, 20, 160, 40));
  EXPECT_EQ(menu.MenuRect(), CRect(0, 0, 160, 40));
  EXPECT_EQ(checked->GetParentWnd(), menu.GetMenuBar());

  // Without the checked fill only items of a popup menu keep it.
  kit::MemDC inMenu(20, 20, kPaper), onToolbar(20, 20, kPaper);
  look.OnFillButtonInterior(&inMenu.cdc(), checked, CRect(0, 0, 20, 20), CKitVisualManager::ButtonRegular);
  CKitToolbarMenuButton loose(3, nullptr, -1, "Loose");
  loose.m_nStyle = TBBS_CHECKED;
  look.OnFillButtonInterior(&onToolbar.cdc(), &loose, CRect(0, 0, 20, 20), CKitVisualManager::ButtonRegular);
  EXPECT_FALSE(inMenu.RectIs(CRect(2, 2, 18, 18), kPaper));
  EXPECT_TRUE(onToolbar.RectIs(CRect(0, 0, 20, 20), kPaper));
}

}  // namespace
