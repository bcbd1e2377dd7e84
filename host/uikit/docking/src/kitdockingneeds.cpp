// The docking code's needs from above.
#include "kitdockingneeds.h"

#include "kitfoundationneeds.h"

KitDockingNeeds& KitGetDockingNeeds() {
  // Constant-initialised, so no start-up order applies.
  static KitDockingNeeds needs;
  return needs;
}

KitDockingLinks& KitGetDockingLinks() { return KitGetDockingNeeds().toolbars; }

KitTabLinks& KitGetTabLinks() { return KitGetDockingNeeds().tabs; }

void KitCheckDockingNeeds() {
  const KitDockingNeeds& needs = KitGetDockingNeeds();
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.isCustomizing);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.isMenuOpen);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.activeMenu);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.updateMenuShadows);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.showToolbarOptions);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.drawFloatingToolbarBorder);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.onMenuTornOff);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.discardTornOffToolbar);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, toolbars.findBarInReBar);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.pTabStripWnd);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.pTabbedBar);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.pOutlookBar);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.tabsOnTop);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.loadTabbedBar);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.skipTabWindowState);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.leaveTabGroup);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, pStatusBar);
  KIT_REQUIRE_NEED(needs, KitDockingNeeds, pAppBarWnd);
}
