// The table the toolbars fill for the docking code (kitdockinglinks.h).
#include "kitdockinglinks.h"

KitDockingLinks& KitGetDockingLinks() {
  static KitDockingLinks links;
  return links;
}

BOOL KitToolbarsCustomizing() {
  const KitDockingLinks& links = KitGetDockingLinks();
  return links.isCustomizing != nullptr && links.isCustomizing();
}

BOOL KitMenuOpen() {
  const KitDockingLinks& links = KitGetDockingLinks();
  return links.isMenuOpen != nullptr && links.isMenuOpen();
}
