// A tab window painted through the default look: the strip in the face
// colour, the active tab painted, the page left to the tab's window.
#include <gtest/gtest.h>
#include <win/displaytest.h>

#include "kitglobals.h"
#include "kittabwnd.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "tabtestkit.h"

namespace {

using tabkit::TabFixture;
using Style = CKitBaseTabWnd::Style;

class TabWndTest : public TabFixture {
 protected:
  void SetUp() override {
    TabFixture::SetUp();
    ASSERT_TRUE(images_.Create(16, 16, ILC_COLOR32, 0, 1));
    CWindowDC screen(nullptr);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 16, 16));
    images_.Add(&bitmap, (COLORREF)-1);
  }
  void TearDown() override {
    DropTabs();
    images_.DeleteImageList();
    CKitVisualManager::SetDefaultManager(nullptr);
    TabFixture::TearDown();
  }
  // n tabs that show only their image: their width is image + margins,
  // whatever the font.
  CKitTabWnd& IconTabs(int n, Style style, CKitBaseTabWnd::Location location, CSize size = CSize(400, 200)) {
    CKitTabWnd& tabs = MakeTabs(n, {}, 0, style, location, size);
    const BOOL images = tabs.AttachImageList(images_.GetSafeHandle());
    for (int i = 0; i < n; ++i) {
      if (images) tabs.SetTabIcon(i, 0);
      tabs.SetTabIconOnly(i, TRUE);
    }
    return tabs;
  }
  CImageList images_;
};

// Through the default look: the strip shows the face colour, the active
// tab's face is not the strip's.
TEST_F(TabWndTest, PaintsThroughTheDefaultLook) {
  kit::SchemeScope scheme(kit::Scheme::Coloured);
  CKitTabWnd& tabs = MakeTabs(3, {}, 0);
  kit::MemDC dc(400, 200, RGB(1, 2, 3));
  tabs.PaintOn(&dc.cdc(), CRect(0, 0, 400, 200));
  CRect strip, active, last;
  tabs.GetTabsRect(strip);
  tabs.GetTabRect(0, active);
  tabs.GetTabRect(2, last);
  EXPECT_EQ(dc.Pixel(strip.right - 2, strip.top + 1), globalData.clrBarFace) << "strip beyond the tabs";
  EXPECT_NE(dc.Pixel(active.left + 3, active.CenterPoint().y), RGB(1, 2, 3)) << "the active tab is painted";
  EXPECT_EQ(dc.Pixel(200, 100), RGB(1, 2, 3)) << "the page is left to the tab's window";
}


}  // namespace
