// What the docking code needs from the areas above it: the toolbars' and
// menus' answers (KitDockingLinks, filled by the toolbars), the tabbed bars
// a tab drop makes and a saved layout reads (KitTabLinks, filled by the
// tabs) and two classes of the frames. KitInstall fills them at a program's
// start and checks them.
#pragma once

#include "kitdockinglinks.h"
#include "kitfoundationneeds.h"
#include "kittabhost.h"

struct KitDockingNeeds {
  KitDockingLinks toolbars;
  KitTabLinks tabs;
  // The frames' status bar, which stays shown when the dock manager hides
  // the other bars, and their application bar window, which hosts bars
  // without a dock site (see KitIsBarKeptShown, KitIsDockSiteFreeHost).
  CRuntimeClass* pStatusBar = nullptr;
  CRuntimeClass* pAppBarWnd = nullptr;
};
KitDockingNeeds& KitGetDockingNeeds();

template <>
struct KitNeedsMembers<KitDockingLinks> {
  static constexpr auto list = std::make_tuple(
      KIT_NEED(KitDockingLinks, isCustomizing), KIT_NEED(KitDockingLinks, isMenuOpen),
      KIT_NEED(KitDockingLinks, activeMenu), KIT_NEED(KitDockingLinks, updateMenuShadows),
      KIT_NEED(KitDockingLinks, showToolbarOptions), KIT_NEED(KitDockingLinks, drawFloatingToolbarBorder),
      KIT_NEED(KitDockingLinks, onMenuTornOff), KIT_NEED(KitDockingLinks, discardTornOffToolbar),
      KIT_NEED(KitDockingLinks, findBarInReBar));
};

template <>
struct KitNeedsMembers<KitTabLinks> {
  static constexpr auto list = std::make_tuple(
      KIT_NEED(KitTabLinks, pTabStripWnd), KIT_NEED(KitTabLinks, pTabbedBar), KIT_NEED(KitTabLinks, pOutlookBar),
      KIT_NEED(KitTabLinks, tabsOnTop), KIT_NEED(KitTabLinks, loadTabbedBar), KIT_NEED(KitTabLinks, skipTabWindowState),
      KIT_NEED(KitTabLinks, leaveTabGroup));
};

template <>
struct KitNeedsMembers<KitDockingNeeds> {
  static constexpr auto list =
      std::make_tuple(KIT_NEED(KitDockingNeeds, toolbars), KIT_NEED(KitDockingNeeds, tabs),
                      KIT_NEED(KitDockingNeeds, pStatusBar), KIT_NEED(KitDockingNeeds, pAppBarWnd));
};

// Every need of the docking code is filled (else the program stops, naming it).
void KitCheckDockingNeeds();
