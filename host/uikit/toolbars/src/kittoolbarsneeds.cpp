// The toolbars' needs from above.
#include "kittoolbarsneeds.h"

KitToolbarsNeeds& KitGetToolbarsNeeds() {
  // Constant-initialised, so no start-up order applies.
  static KitToolbarsNeeds needs;
  return needs;
}

void KitCheckToolbarsNeeds() { KitCheckNeedsRecord(KitGetToolbarsNeeds(), "KitToolbarsNeeds::"); }
