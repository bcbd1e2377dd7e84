// The toolbars' needs from above.
#include "kittoolbarsneeds.h"

#include "kitfoundationneeds.h"

KitToolbarsNeeds& KitGetToolbarsNeeds() {
  // Constant-initialised, so no start-up order applies.
  static KitToolbarsNeeds needs;
  return needs;
}

void KitCheckToolbarsNeeds() {
  const KitToolbarsNeeds& needs = KitGetToolbarsNeeds();
  KitRequireNeed(needs.usageCounter != nullptr, "KitToolbarsNeeds::usageCounter");
  KitRequireNeed(needs.tearOffManager != nullptr, "KitToolbarsNeeds::tearOffManager");
  KitRequireNeed(needs.userToolsManager != nullptr, "KitToolbarsNeeds::userToolsManager");
  KitRequireNeed(needs.buttonAppearance != nullptr, "KitToolbarsNeeds::buttonAppearance");
}
