// The docking code's needs from above.
#include "kitdockingneeds.h"


KitDockingNeeds& KitGetDockingNeeds() {
  // Constant-initialised, so no start-up order applies.
  static KitDockingNeeds needs;
  return needs;
}

KitDockingLinks& KitGetDockingLinks() { return KitGetDockingNeeds().toolbars; }

KitTabLinks& KitGetTabLinks() { return KitGetDockingNeeds().tabs; }

void KitCheckDockingNeeds() { KitCheckNeedsRecord(KitGetDockingNeeds(), "KitDockingNeeds::"); }
