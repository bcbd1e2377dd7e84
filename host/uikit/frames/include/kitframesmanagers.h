// The application's managers of keyboard, mouse, context menus, tear-off
// menus and user tools: one of each at most, made by the application (most
// through its workspace) and kept here while it lives. This record is the
// one way in to each: the frames and the areas above them read it, and the
// lookups the frames install for the areas below (KitInstallFrames) answer
// from it.
#pragma once

class CKitContextMenuManager;
class CKitKeyboardManager;
class CKitMouseManager;
class CKitTearOffManager;
class CKitUserToolsManager;
class CFrameWnd;

struct KitFramesManagers {
  // Each null while the application has none.
  CKitContextMenuManager* pContextMenuManager = nullptr;
  CKitKeyboardManager* pKeyboardManager = nullptr;
  CKitMouseManager* pMouseManager = nullptr;
  CKitTearOffManager* pTearOffManager = nullptr;
  CKitUserToolsManager* pUserToolsManager = nullptr;
  // The in-place frame that stands in as every window's top-level frame
  // while it is active (KitGetTopLevelFrame), null while none does.
  CFrameWnd* pTopLevelStandIn = nullptr;
};
KitFramesManagers& KitGetFramesManagers();
