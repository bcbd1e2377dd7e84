// The foundation's needs and the check every area's needs go through.
#include "kitfoundationneeds.h"

#include <win/assert.h>

KitFoundationNeeds& KitGetFoundationNeeds() {
  // Never destroyed: bars and looks still ask it while statics go at exit.
  static KitFoundationNeeds* needs = new KitFoundationNeeds;
  return *needs;
}

KitVisualManagerLinks& KitGetVisualManagerLinks() { return KitGetFoundationNeeds().looks; }

void KitRequireNeed(bool filled, const char* need) {
  if (filled) return;
  // The same stop as a broken assumption, in the release build as well.
  nv::AssertFailed(__FILE__, __LINE__, need, "a need of the framework is not filled: call KitInstall() at the start");
}

void KitCheckFoundationNeeds() {
  const KitFoundationNeeds& needs = KitGetFoundationNeeds();
  KitRequireNeed(needs.looks.pDefaultLook != nullptr, "KitFoundationNeeds::looks.pDefaultLook");
  KitRequireNeed(needs.looks.onManagerConstructed != nullptr, "KitFoundationNeeds::looks.onManagerConstructed");
  KitRequireNeed(needs.looks.onDefaultManagerChanged != nullptr, "KitFoundationNeeds::looks.onDefaultManagerChanged");
  KitRequireNeed(needs.looks.adjustToolbars != nullptr, "KitFoundationNeeds::looks.adjustToolbars");
  KitRequireNeed(needs.looks.redrawAll != nullptr, "KitFoundationNeeds::looks.redrawAll");
  KitRequireNeed(needs.floatingFrameOwner != nullptr, "KitFoundationNeeds::floatingFrameOwner");
  KitRequireNeed(needs.contextMenuManager != nullptr, "KitFoundationNeeds::contextMenuManager");
}
