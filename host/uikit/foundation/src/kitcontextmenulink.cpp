// Where the context menu manager is found: one of the foundation's needs.
#include "kitcontextmenulink.h"

#include "kitfoundationneeds.h"

CKitContextMenuLink* CKitContextMenuLink::Get() {
  const Lookup lookup = KitGetFoundationNeeds().contextMenuManager;
  return lookup != nullptr ? lookup() : nullptr;
}

void CKitContextMenuLink::SetLookup(Lookup lookup) { KitGetFoundationNeeds().contextMenuManager = lookup; }

CKitContextMenuLink::Lookup CKitContextMenuLink::GetLookup() { return KitGetFoundationNeeds().contextMenuManager; }
