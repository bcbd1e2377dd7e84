// The shell manager as the workspace reaches it. The manager belongs to the
// controls (the edit browses for folders through it), which sit above the
// frames: they register this link, and the workspace makes, finds and
// deletes the manager through it.
#pragma once

#include <mfc.h>

class CKitShellManager;

class CKitShellManagerLink {
 public:
  virtual ~CKitShellManagerLink() = default;
  // The process's manager, null while there is none.
  virtual CKitShellManager* GetManager() const = 0;
  // A new manager, which becomes the process's one.
  virtual CKitShellManager* CreateManager() = 0;
  virtual void DeleteManager(CKitShellManager* pManager) = 0;

  // Null while no program part that knows the manager is linked in.
  static CKitShellManagerLink* Get() { return m_pLink; }
  static void Set(CKitShellManagerLink* pLink) { m_pLink = pLink; }

 private:
  static CKitShellManagerLink* m_pLink;
};
