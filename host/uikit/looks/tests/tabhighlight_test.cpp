// The tab under the mouse, lit in a look that lights raised tabs.
#include <gtest/gtest.h>
#include <win/dialogtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "kittabwnd.h"
#include "kittesting.h"
#include "kitvisualmanager.h"
#include "tabtestkit.h"

namespace {

using tabkit::TabFixture;
using Notes = std::vector<std::string>;

class TabInteractionTest : public TabFixture {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    TabFixture::SetUp();
  }
  void TearDown() override {
    TabFixture::TearDown();
    NvClockSetManual(FALSE);
  }
  // The screen point at a tab's centre, or at an offset from its left edge.
  CPoint At(CKitTabWnd& tabs, int iTab, int dx = -1) {
    CRect rect;
    EXPECT_TRUE(tabs.GetTabRect(iTab, rect));
    CPoint p(dx < 0 ? rect.CenterPoint().x : rect.left + dx, rect.CenterPoint().y);
    tabs.ClientToScreen(&p);
    return p;
  }
  void Move(CPoint p) {
    nv::test::MouseMove(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  void Down(CPoint p) {
    nv::test::MouseDown(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  void Up(CPoint p) {
    nv::test::MouseUp(p.x, p.y);
    nv::test::RunUntilIdle();
  }
  static BOOL Key(CWnd& wnd, WPARAM key) {
    MSG msg{wnd.GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    return static_cast<CKitBaseTabWnd&>(wnd).PreTranslateMessage(&msg);
  }
};

// The sloped style lights the tab under the mouse where the look asks for
// it, and lets it go when the mouse leaves the strip; the default look does
// not light raised tabs.
TEST_F(TabInteractionTest, HotTracking) {
  CKitTabWnd& tabs = MakeTabs(3, {}, 0, CKitBaseTabWnd::STYLE_SLANTED);
  ASSERT_TRUE(tabs.m_bHighLightTabs);
  Move(At(tabs, 2));
  EXPECT_FALSE(tabs.m_bHighLightTabs) << "the default look";
  EXPECT_EQ(::GetCapture(), nullptr);
  // A look that lights raised tabs.
  kit::LookScope look("CKitVisualManager2003");
  ASSERT_TRUE(look.Ok());
  // On the strip past the last tab: no tab under the mouse.
  CPoint client = At(tabs, 2);
  tabs.ScreenToClient(&client);
  CPoint bare(390, client.y);
  tabs.ClientToScreen(&bare);
  Move(bare);
  EXPECT_EQ(tabs.GetHighlightedTab(), -1);
  Move(At(tabs, 2));
  EXPECT_TRUE(tabs.m_bHighLightTabs);
  EXPECT_EQ(tabs.GetHighlightedTab(), 2);
  EXPECT_EQ(::GetCapture(), tabs.GetSafeHwnd());
  CPoint away(300, 150);
  tabs.ClientToScreen(&away);
  Move(away);
  EXPECT_EQ(tabs.GetHighlightedTab(), -1);
  EXPECT_EQ(::GetCapture(), nullptr);
}

}  // namespace
