// The docking code asks the toolbars above it through the table they fill:
// a stand-in table here says when the toolbars are customized and takes the
// torn-off toolbars that are discarded, and an empty one is what the docking
// code has on its own.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>
#include <vector>

#include "kitdockinglinks.h"
#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoolbarkit.h"
#include "kittoplevelframe.h"

namespace {

using Mini = CKitMiniFrameWnd;

class DockingLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = KitGetDockingLinks();
    s_customizing = FALSE;
    s_discarded.clear();
    KitDockingLinks& links = KitGetDockingLinks();
    links = KitDockingLinks{};
    links.isCustomizing = []() -> BOOL { return s_customizing; };
    links.discardTornOffToolbar = [](CWnd* pFrame, CKitBaseControlBar* pBar) {
      s_discarded.push_back({pFrame, pBar});
    };
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
  }
  void TearDown() override { KitGetDockingLinks() = saved_; }

  struct Discarded {
    CWnd* frame;
    CKitBaseControlBar* bar;
  };
  static BOOL s_customizing;
  static std::vector<Discarded> s_discarded;

  KitDockingLinks saved_;
  kit::DockSiteHost host_{CSize(500, 400)};
};
BOOL DockingLinksTest::s_customizing = FALSE;
std::vector<DockingLinksTest::Discarded> DockingLinksTest::s_discarded;

// While the toolbars are customized a right click on a bar opens no menu.
TEST_F(DockingLinksTest, CustomizingKeepsTheBarsMenusShut) {
  kit::ScriptedMenus menus;
  kit::SizedBar bar(CSize(100, 24));
  bar.SetControlBarStyle(BAR_STYLE_FLOAT | BAR_STYLE_CLOSE);
  ASSERT_TRUE(bar.Create(host_.get(), 301));
  host_->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  CPoint at(10, 10);
  bar.ClientToScreen(&at);
  const auto rightClick = [&] {
    bar.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(bar.GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  };
  s_customizing = TRUE;
  rightClick();
  EXPECT_TRUE(menus.menus.empty());
  s_customizing = FALSE;
  rightClick();
  EXPECT_EQ(menus.menus.size(), 1u);
}

// A tear-off cancelled with Escape: a toolbar goes to the table's discard
// with the frame it belongs to; any other bar, or a toolbar while nothing
// takes it, loses its window. (The stand-in deletes nothing: the bar goes
// with the test's pointer.)
TEST_F(DockingLinksTest, ACancelledTearOffDiscardsAToolbarThroughTheTable) {
  struct Case {
    const char* what;
    bool toolbar;
    bool discardInstalled;
    bool discarded;
  } cases[] = {
      {"toolbar", true, true, true},
      {"plain bar", false, true, false},
      {"toolbar with nothing to take it", true, false, false},
  };
  UINT id = 310;
  for (const Case& c : cases) {
    s_discarded.clear();
    if (!c.discardInstalled) KitGetDockingLinks().discardTornOffToolbar = nullptr;
    std::unique_ptr<CKitControlBar> bar;
    if (c.toolbar) {
      auto toolbar = std::make_unique<kit::WrapToolBar>(std::vector<CSize>{CSize(100, 24)});
      ASSERT_TRUE(toolbar->Create(host_.get(), id++)) << c.what;
      bar = std::move(toolbar);
    } else {
      auto plain = std::make_unique<kit::SizedBar>(CSize(100, 24));
      plain->recordFloats = false;
      plain->SetControlBarStyle(BAR_STYLE_FLOAT);
      ASSERT_TRUE(plain->Create(host_.get(), id++)) << c.what;
      bar = std::move(plain);
    }
    EXPECT_EQ(bar->IsToolBar(), c.toolbar) << c.what;
    host_->DockControlBar(bar.get(), AFX_IDW_DOCKBAR_TOP);
    ASSERT_TRUE(bar->FloatControlBar(CRect(200, 200, 300, 240), DOCK_BY_NONE, TRUE)) << c.what;
    nv::test::RunUntilIdle();
    auto* mini = static_cast<Mini*>(bar->GetParentMiniFrame(TRUE));
    ASSERT_NE(mini, nullptr) << c.what;
    const HWND barWnd = bar->GetSafeHwnd();
    ::PostMessage(barWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(mini->StartTearOff(nullptr)) << c.what;
    nv::test::RunUntilIdle();
    if (c.discarded) {
      ASSERT_EQ(s_discarded.size(), 1u) << c.what;
      EXPECT_EQ(s_discarded[0].bar, bar.get()) << c.what;
      EXPECT_EQ(s_discarded[0].frame, KitGetTopLevelFrame(host_.get())) << c.what;
    } else {
      EXPECT_TRUE(s_discarded.empty()) << c.what;
      EXPECT_FALSE(::IsWindow(barWnd)) << c.what;
    }
    if (bar->GetSafeHwnd()) bar->DestroyWindow();
    nv::test::RunUntilIdle();
  }
}

}  // namespace
