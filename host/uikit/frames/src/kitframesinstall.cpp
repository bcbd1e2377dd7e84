// The frames' part of the install.
#include "kitframesinstall.h"

#include "kitappbarwnd.h"
#include "kitcontextmenu.h"
#include "kitdockingneeds.h"
#include "kitfoundationneeds.h"
#include "kitframesmanagers.h"
#include "kitkeyboardmanager.h"
#include "kitstatusbar.h"
#include "kittearoffmanager.h"
#include "kittoolbarsneeds.h"
#include "kitusertools.h"
#include "kitworkspace.h"

// Connects the frames code to the docking, foundation and toolbars code by writing run-time
// classes and function pointers into their needs records. KitInstallFrames does the writing, and
// the managers record returned by reference here is a single shared object, so a change made
// through one caller is seen by the next.
KitFramesManagers& KitGetFramesManagers() {
  // Constant-initialised, so no start-up order applies.
  static KitFramesManagers managers;
  return managers;
}

void KitInstallFrames() {
  KitDockingNeeds& docking = KitGetDockingNeeds();
  docking.pStatusBar = RUNTIME_CLASS(CKitStatusBar);
  docking.pAppBarWnd = RUNTIME_CLASS(CKitAppBarWnd);
  KitFoundationNeeds& foundation = KitGetFoundationNeeds();
  foundation.contextMenuManager = &CKitContextMenuManager::Link;
  foundation.topLevelStandIn = [] { return KitGetFramesManagers().pTopLevelStandIn; };
  // The exit clean-up frees the keyboard manager's copied tables.
  foundation.cleanUpFrames = &CKitKeyboardManager::CleanUp;
  KitToolbarsNeeds& toolbars = KitGetToolbarsNeeds();
  toolbars.tearOffManager = &CKitTearOffManager::Link;
  toolbars.userToolsManager = &CKitUserToolsManager::Link;
  toolbars.keyboardManager = &CKitKeyboardManager::Link;
  // A null workspace stays null through the cast.
  toolbars.workspace = [] { return static_cast<CKitWorkspaceLink*>(KitGetWorkspaceNoAssert()); };
}
