// What the docking code needs from the areas above it: the toolbars' and
// menus' answers (KitDockingLinks, filled by the toolbars), the tabbed bars
// a tab drop makes and a saved layout reads (KitTabLinks, filled by the
// tabs) and two classes of the frames. KitInstall fills them at a program's
// start and checks them.
#pragma once

#include "kitdockinglinks.h"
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

// Every need of the docking code is filled (else the program stops, naming it).
void KitCheckDockingNeeds();
