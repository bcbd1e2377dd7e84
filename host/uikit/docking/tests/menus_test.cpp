// The bars' menus: the position menu's enabled and checked items, the
// caption menu button drawn pushed while its menu is open, and the frame's
// menu of bars on a dock bar's right click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitdockinglinks.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"

namespace {

using Items = std::vector<kit::ScriptedMenus::Item>;

// A bar whose answers the position menu reads can be set.
class PositionBar : public kit::SizedBar {
 public:
  PositionBar() : kit::SizedBar(CSize(100, 24)) {}
  BOOL IsAutoHideMode() const override { return autoHide; }
  BOOL autoHide = FALSE;
};

std::string Flags(const Items& items) {
  // Per item: E enabled or - disabled, then C when checked.
  std::string out;
  for (const auto& item : items) {
    out += item.enabled ? 'E' : '-';
    if (item.checked) out += 'C';
    out += ' ';
  }
  return out;
}

TEST(PositionMenuTest, EnabledAndCheckedItemsFollowTheBarsState) {
  kit::DockSiteHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::ScriptedMenus menus;
  struct Case {
    const char* what;
    DWORD kitStyle;
    DWORD sides;
    BOOL autoHide;
    BOOL floating;
    std::string flags;  // Floating, Docking, Auto Hide, Hide
  } cases[] = {
      {"docked, may float and close", BAR_STYLE_FLOAT | BAR_STYLE_CLOSE, CBRS_ALIGN_ANY, FALSE, FALSE, "E EC - E "},
      {"docked, may not float", BAR_STYLE_CLOSE, CBRS_ALIGN_ANY, FALSE, FALSE, "- EC - E "},
      {"may auto-hide", BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE, CBRS_ALIGN_ANY, FALSE, FALSE, "E EC E - "},
      {"in auto-hide mode", BAR_STYLE_ALL, CBRS_ALIGN_ANY, TRUE, FALSE, "- - EC - "},
      {"floating", BAR_STYLE_FLOAT | BAR_STYLE_AUTOHIDE | BAR_STYLE_CLOSE, CBRS_ALIGN_ANY, FALSE, TRUE, "EC E - E "},
      {"docks nowhere but floats", BAR_STYLE_FLOAT, 0, FALSE, FALSE, "E -C - - "},
  };
  UINT id = 300;
  for (const Case& c : cases) {
    PositionBar bar;
    bar.recordFloats = false;
    ASSERT_TRUE(bar.Create(host.get(), id++));
    bar.SetControlBarStyle(c.kitStyle | BAR_STYLE_FLOAT);
    host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    if (c.floating) {
      ASSERT_TRUE(bar.FloatControlBar(CRect(100, 100, 200, 130), DOCK_BY_NONE, TRUE));
    }
    bar.SetControlBarStyle(c.kitStyle);
    bar.SetEnabledAlignment(c.sides);
    bar.autoHide = c.autoHide;
    menus.menus.clear();
    EXPECT_TRUE(bar.OnShowPositionMenu(CPoint(50, 50))) << c.what;
    ASSERT_EQ(menus.menus.size(), 1u) << c.what;
    const Items& items = menus.menus[0];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "&Floating");
    EXPECT_EQ(items[3].text, "&Hide");
    EXPECT_EQ(Flags(items), c.flags) << c.what;
    // The menu is gone once the choice is made.
    EXPECT_FALSE(::IsMenu(menus.handles[0])) << c.what;
    if (c.floating) bar.DestroyWindow();
  }

  // A bar that docks nowhere and cannot float shows no menu.
  PositionBar stuck;
  ASSERT_TRUE(stuck.Create(host.get(), 399));
  stuck.SetControlBarStyle(0);
  stuck.SetEnabledAlignment(0);
  menus.menus.clear();
  EXPECT_FALSE(stuck.OnShowPositionMenu(CPoint(50, 50)));
  EXPECT_TRUE(menus.menus.empty());
}

TEST(PositionMenuTest, ChoosingFloatingFloatsAtTheRecentPlace) {
  kit::DockSiteHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::ScriptedMenus menus;
  PositionBar bar;
  bar.recordFloats = false;
  ASSERT_TRUE(bar.Create(host.get(), 310));
  host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  bar.GetRecentDockInfo().m_rectRecentFloatingRect = CRect(200, 150, 330, 200);
  menus.answer = static_cast<UINT>(-102);
  ASSERT_TRUE(bar.OnShowPositionMenu(CPoint(10, 10)));
  ASSERT_TRUE(bar.IsFloating());
  CRect frame;
  bar.GetParentMiniFrame(TRUE)->GetWindowRect(frame);
  EXPECT_EQ(frame.TopLeft(), CPoint(200, 150));
  // And "&Docking" puts it back.
  menus.answer = static_cast<UINT>(-103);
  ASSERT_TRUE(bar.OnShowPositionMenu(CPoint(10, 10)));
  EXPECT_TRUE(bar.IsDocked());
}

TEST(CaptionMenuButtonTest, PushedWhileItsMenuIsOpen) {
  kit::DockSiteHost host(CSize(300, 200));
  kit::ScriptedMenus menus;
  CKitCaptionMenuButton button(CKitMiniFrameWnd::HIT_TOOLBAR_OPTIONS, FALSE);
  button.m_bSystemTracking = FALSE;
  button.m_ptOrg = CPoint(40, 4);
  bool pushedWhileOpen = false, droppedWhileOpen = false;
  menus.whileOpen = [&] {
    pushedWhileOpen = button.IsPushed();
    droppedWhileOpen = button.IsDroppedDown();
  };
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 42, "Item");
  menus.answer = 42;
  button.ShowMenu(menu.GetSafeHmenu(), host.get());
  EXPECT_TRUE(pushedWhileOpen);
  EXPECT_TRUE(droppedWhileOpen);
  EXPECT_EQ(button.m_nLastCommand, 42u);
  EXPECT_FALSE(button.IsPushed());
  // Below the button's bottom-right corner on the screen.
  CRect window;
  host->GetWindowRect(window);
  EXPECT_EQ(menus.points.back(), window.TopLeft() + CPoint(40, 4) + CKitCaptionButton::GetSize());

  menus.answer = 0;  // dismissed
  button.ShowMenu(menu.GetSafeHmenu(), host.get());
  EXPECT_EQ(button.m_nLastCommand, 0u);
  EXPECT_FALSE(button.IsDroppedDown());
}

// A right click on a dock bar itself (beside its bars) opens the frame's
// menu of bars; not while a popup menu of the framework is open, the
// toolbars are customized, or one of its bars is being dragged. A bar's own
// right click is ignored while a popup menu is open.
TEST(BarMenusTest, ARightClickOnADockBarOpensTheFramesMenuOfBars) {
  kit::DockSiteHost host(CSize(400, 300));
  ASSERT_TRUE(host.manager().EnableDocking(CBRS_ALIGN_ANY));
  kit::ScriptedMenus menus;
  PositionBar bar;
  ASSERT_TRUE(bar.Create(host.get(), 320));
  host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  CKitDockBar* top = host.manager().FindDockBarByAlignment(CBRS_ALIGN_TOP, FALSE);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(bar.GetParent(), top);
  CRect row;
  top->GetWindowRect(row);
  const CPoint beside(row.right - 5, row.CenterPoint().y);
  auto rightClick = [&](CWnd* wnd, CPoint at) {
    wnd->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd->GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  };
  rightClick(top, beside);
  ASSERT_EQ(host->menuAsked.size(), 1u);
  EXPECT_EQ(host->menuAsked[0], top);

  KitDockingLinks& links = KitGetDockingLinks();
  const auto savedOpen = links.isMenuOpen, savedCustomizing = links.isCustomizing;
  struct Case {
    const char* what;
    BOOL (*open)();
    BOOL (*customizing)();
    BOOL dragging;
  } cases[] = {
      {"a popup menu is open", [] { return TRUE; }, savedCustomizing, FALSE},
      {"the toolbars are customized", savedOpen, [] { return TRUE; }, FALSE},
      {"a bar of the row is dragged", savedOpen, savedCustomizing, TRUE},
  };
  for (const Case& c : cases) {
    links.isMenuOpen = c.open;
    links.isCustomizing = c.customizing;
    bar.SetDragMode(c.dragging);
    rightClick(top, beside);
    EXPECT_EQ(host->menuAsked.size(), 1u) << c.what;
  }
  bar.SetDragMode(FALSE);
  links.isCustomizing = savedCustomizing;
  // The bar's own right click waits for an open popup menu too.
  links.isMenuOpen = [] { return TRUE; };
  CRect w;
  bar.GetWindowRect(w);
  rightClick(&bar, w.CenterPoint());
  links.isMenuOpen = savedOpen;
  EXPECT_TRUE(menus.menus.empty()) << "no position menu while a popup menu is open";
  EXPECT_EQ(host->menuAsked.size(), 1u);
  rightClick(&bar, w.CenterPoint());
  EXPECT_EQ(menus.menus.size(), 1u) << "the position menu";
}

}  // namespace
