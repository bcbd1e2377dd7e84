// Where the context menu manager is found: one of the foundation's needs.
#include "kitcontextmenulink.h"

#include "kitfoundationneeds.h"

CKitContextMenuLink* CKitContextMenuLink::Get() {
  CKitContextMenuLink* (*const lookup)() = KitGetFoundationNeeds().contextMenuManager;
  return lookup != nullptr ? lookup() : nullptr;
}
