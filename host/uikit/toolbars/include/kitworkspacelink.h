// What the toolbars read of the application's workspace: whether one exists,
// the data version of the state it loads (which decides the optional archive
// fields) and whether it tracks resource changes. The frames fill where the
// workspace is found (KitToolbarsNeeds::workspace); tests put a fake in its
// place.
#pragma once

#include <mfc.h>

class CKitWorkspaceLink {
 public:
  virtual ~CKitWorkspaceLink() = default;
  // (major << 16) + packed minor; -1 when the stored version is incomplete.
  virtual int GetDataVersion() const = 0;
  virtual BOOL IsTrackingResourceChanges() const { return FALSE; }

  // Null when the application has no workspace.
  static CKitWorkspaceLink* Get();
};
