// The toolbars' needs from above.
#include "kittoolbarsneeds.h"

#include "kitkeyboardlink.h"
#include "kitmenulinks.h"
#include "kittoolbarlinks.h"
#include "kitworkspacelink.h"

namespace {
// What a lookup finds, null while its provider is not installed (a test of
// the toolbars alone).
template <typename Link>
Link* Found(Link* (*lookup)()) {
  return lookup != nullptr ? lookup() : nullptr;
}
}  // namespace

KitToolbarsNeeds& KitGetToolbarsNeeds() {
  // Constant-initialised, so no start-up order applies.
  static KitToolbarsNeeds needs;
  return needs;
}

void KitCheckToolbarsNeeds() { KitCheckNeedsRecord(KitGetToolbarsNeeds(), "KitToolbarsNeeds::"); }

// What the toolbars and menus find of their neighbours above, each from its
// need.
CKitTearOffLink* CKitTearOffLink::Get() { return Found(KitGetToolbarsNeeds().tearOffManager); }
CKitUserToolsLink* CKitUserToolsLink::Get() { return Found(KitGetToolbarsNeeds().userToolsManager); }
CKitButtonAppearanceLink* CKitButtonAppearanceLink::Get() { return KitGetToolbarsNeeds().buttonAppearance; }
CKitKeyboardLink* CKitKeyboardLink::Get() { return Found(KitGetToolbarsNeeds().keyboardManager); }
CKitWorkspaceLink* CKitWorkspaceLink::Get() { return Found(KitGetToolbarsNeeds().workspace); }
CKitCustomizeSheetLink* CKitCustomizeSheetLink::Get() { return Found(KitGetToolbarsNeeds().customizeSheet); }
