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
  const KitDockingLinks& toolbars = KitGetDockingNeeds().toolbars;
  KitRequireNeed(toolbars.isCustomizing != nullptr, "KitDockingNeeds::toolbars.isCustomizing");
  KitRequireNeed(toolbars.isMenuOpen != nullptr, "KitDockingNeeds::toolbars.isMenuOpen");
  KitRequireNeed(toolbars.activeMenu != nullptr, "KitDockingNeeds::toolbars.activeMenu");
  KitRequireNeed(toolbars.updateMenuShadows != nullptr, "KitDockingNeeds::toolbars.updateMenuShadows");
  KitRequireNeed(toolbars.showToolbarOptions != nullptr, "KitDockingNeeds::toolbars.showToolbarOptions");
  KitRequireNeed(toolbars.drawFloatingToolbarBorder != nullptr, "KitDockingNeeds::toolbars.drawFloatingToolbarBorder");
  KitRequireNeed(toolbars.onMenuTornOff != nullptr, "KitDockingNeeds::toolbars.onMenuTornOff");
  KitRequireNeed(toolbars.discardTornOffToolbar != nullptr, "KitDockingNeeds::toolbars.discardTornOffToolbar");
  KitRequireNeed(toolbars.findBarInReBar != nullptr, "KitDockingNeeds::toolbars.findBarInReBar");
  const KitTabLinks& tabs = KitGetDockingNeeds().tabs;
  KitRequireNeed(tabs.pTabStripWnd != nullptr, "KitDockingNeeds::tabs.pTabStripWnd");
  KitRequireNeed(tabs.pTabbedBar != nullptr, "KitDockingNeeds::tabs.pTabbedBar");
  KitRequireNeed(tabs.pOutlookBar != nullptr, "KitDockingNeeds::tabs.pOutlookBar");
  KitRequireNeed(tabs.tabsOnTop != nullptr, "KitDockingNeeds::tabs.tabsOnTop");
  KitRequireNeed(tabs.loadTabbedBar != nullptr, "KitDockingNeeds::tabs.loadTabbedBar");
  KitRequireNeed(tabs.skipTabWindowState != nullptr, "KitDockingNeeds::tabs.skipTabWindowState");
  KitRequireNeed(tabs.leaveTabGroup != nullptr, "KitDockingNeeds::tabs.leaveTabGroup");
  KitRequireNeed(KitGetDockingNeeds().pStatusBar != nullptr, "KitDockingNeeds::pStatusBar");
  KitRequireNeed(KitGetDockingNeeds().pAppBarWnd != nullptr, "KitDockingNeeds::pAppBarWnd");
}
