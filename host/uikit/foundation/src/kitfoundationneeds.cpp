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

void KitCheckFoundationNeeds() { KitCheckNeedsRecord(KitGetFoundationNeeds(), "KitFoundationNeeds::"); }
