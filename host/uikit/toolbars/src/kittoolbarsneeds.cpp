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
  KIT_REQUIRE_NEED(needs, KitToolbarsNeeds, usageCounter);
  KIT_REQUIRE_NEED(needs, KitToolbarsNeeds, tearOffManager);
  KIT_REQUIRE_NEED(needs, KitToolbarsNeeds, userToolsManager);
  KIT_REQUIRE_NEED(needs, KitToolbarsNeeds, buttonAppearance);
  KIT_REQUIRE_NEED(needs, KitToolbarsNeeds, tabsMenuIcon);
}
