// The docking code without what the tabs register with it, as in a program
// of the docking code alone: a pane dropped onto another stays where it is
// and no tabbed bar is made, and a saved layout that holds a tabbed bar is
// refused and changes nothing.
#include <gtest/gtest.h>
#include <win/displaytest.h>
#include <win/testing.h>

#include <memory>

#include "kitdockbars.h"
#include "kitdockmanager.h"
#include "kittabhost.h"

namespace {

using Pane = CKitDockingControlBar;

class TabLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    ASSERT_NE(host_.get(), nullptr);
    ASSERT_TRUE(host_.manager().EnableDocking(CBRS_ALIGN_ANY));
    nv::test::RunUntilIdle();
  }
  void TearDown() override {
    KitGetTabLinks() = saved_;
    nv::test::RunUntilIdle();
    NvClockSetManual(FALSE);
  }
  std::unique_ptr<Pane> Docked(UINT id, const char* caption, DWORD dwTabbedStyle) {
    auto pane = std::make_unique<Pane>();
    EXPECT_TRUE(pane->CreateEx(0, caption, host_.get(), CRect(0, 0, 200, 150), TRUE, id,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, dwTabbedStyle, BAR_STYLE_ALL));
    pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
    EXPECT_TRUE(pane->DockToFrameWindow(CBRS_ALIGN_LEFT));
    nv::test::RunUntilIdle();
    return pane;
  }
  // Where each pane is, whose child it is and how many bars the frame lists.
  struct Places {
    CRect a, b;
    CWnd *parentA, *parentB;
    INT_PTR bars;
  };
  Places PlacesOf(Pane* a, Pane* b) const {
    return {host_.Placed(a), host_.Placed(b), a->GetParent(), b->GetParent(), host_.manager().GetBars().GetCount()};
  }
  static void ExpectSame(const Places& now, const Places& before, DWORD style) {
    EXPECT_EQ(now.a, before.a) << style;
    EXPECT_EQ(now.b, before.b) << style;
    EXPECT_EQ(now.parentA, before.parentA) << style;
    EXPECT_EQ(now.parentB, before.parentB) << style;
    EXPECT_EQ(now.bars, before.bars) << style;
  }

  kit::DockSiteHost host_{CSize(800, 600)};
  const KitTabLinks saved_ = KitGetTabLinks();
};

TEST_F(TabLinksTest, WithoutTheTabsAPaneDroppedOnAnotherStaysWhereItIs) {
  ASSERT_NE(saved_.pTabbedBar, nullptr) << "the tabs register before main in a program that links them";
  // Panes of either tabbed style, and of none: each would make a tabbed bar
  // of the class the tabs registered for it.
  for (DWORD style : {DWORD{0}, BAR_TABBED_STYLE_TABS, BAR_TABBED_STYLE_OUTLOOK}) {
    KitGetTabLinks() = KitTabLinks{};
    auto a = Docked(2401, "A", style);
    auto b = Docked(2402, "B", style);
    EXPECT_EQ(a->GetTabbedBarRTC(), nullptr) << style;
    const Places before = PlacesOf(a.get(), b.get());
    CKitDockingControlBar* tabbed = a.get();
    EXPECT_EQ(b->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, TRUE, &tabbed), nullptr) << style;
    nv::test::RunUntilIdle();
    EXPECT_EQ(tabbed, a.get()) << style;
    EXPECT_FALSE(a->IsTabbed()) << style;
    EXPECT_FALSE(b->IsTabbed()) << style;
    EXPECT_EQ(a->GetParentTabbedBar(), nullptr) << style;
    ExpectSame(PlacesOf(a.get(), b.get()), before, style);
    KitGetTabLinks() = saved_;
  }
}

TEST_F(TabLinksTest, WithoutTheTabsALayoutHoldingATabbedBarIsRefused) {
  auto a = Docked(2411, "A", BAR_TABBED_STYLE_TABS);
  auto b = Docked(2412, "B", BAR_TABBED_STYLE_TABS);
  auto c = Docked(2413, "C", BAR_TABBED_STYLE_TABS);
  ASSERT_EQ(b->AttachToTabWnd(a.get(), DOCK_BY_MOUSE, TRUE), b.get());
  nv::test::RunUntilIdle();
  CKitDockingControlBar* group = a->GetParentTabbedBar();
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->GetTabHost(), nullptr);
  EXPECT_EQ(b->GetParentTabbedBar(), group);
  CByteArray bytes;
  ASSERT_TRUE(host_.manager().SaveLayoutToBytes(bytes));

  KitGetTabLinks() = KitTabLinks{};
  const CRect groupPlace = host_.Placed(group);
  const CRect cPlace = host_.Placed(c.get());
  EXPECT_FALSE(host_.manager().LoadLayoutFromBytes(bytes.GetData(), static_cast<UINT>(bytes.GetSize())));
  nv::test::RunUntilIdle();
  EXPECT_EQ(a->GetParentTabbedBar(), group);
  EXPECT_EQ(b->GetParentTabbedBar(), group);
  EXPECT_EQ(host_.Placed(group), groupPlace);
  EXPECT_EQ(host_.Placed(c.get()), cPlace);

  // With the tabs back the same bytes load.
  KitGetTabLinks() = saved_;
  EXPECT_TRUE(host_.manager().LoadLayoutFromBytes(bytes.GetData(), static_cast<UINT>(bytes.GetSize())));
  nv::test::RunUntilIdle();
  EXPECT_NE(a->GetParentTabbedBar(), nullptr);
  EXPECT_EQ(b->GetParentTabbedBar(), a->GetParentTabbedBar());
}

}  // namespace
