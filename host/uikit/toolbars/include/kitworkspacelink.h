// What the toolbars read of the application's workspace: whether one exists,
// the data version of the state it loads (which decides the optional archive
// fields) and whether it tracks resource changes. The workspace installs
// itself here while it lives; tests install a fake.
#pragma once

#include <mfc.h>

class CKitWorkspaceLink {
 public:
  virtual ~CKitWorkspaceLink() = default;
  // (major << 16) + packed minor; -1 when the stored version is incomplete.
  virtual int GetDataVersion() const = 0;
  virtual BOOL IsTrackingResourceChanges() const { return FALSE; }

  // Null when the application has no workspace.
  static CKitWorkspaceLink* Get() { return m_pWorkspace; }
  static void Set(CKitWorkspaceLink* pWorkspace) { m_pWorkspace = pWorkspace; }

 private:
  static CKitWorkspaceLink* m_pWorkspace;
};
