// The questions the docking code asks the toolbars (kitdockinglinks.h); the
// table itself is one of its needs (kitdockingneeds.h).
#include "kitdockinglinks.h"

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
