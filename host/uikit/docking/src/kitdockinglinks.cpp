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

CWnd* KitActiveMenu() {
  const KitDockingLinks& links = KitGetDockingLinks();
  return links.activeMenu != nullptr ? links.activeMenu() : nullptr;
}

void KitUpdateMenuShadows() {
  const KitDockingLinks& links = KitGetDockingLinks();
  if (links.updateMenuShadows != nullptr) links.updateMenuShadows();
}
