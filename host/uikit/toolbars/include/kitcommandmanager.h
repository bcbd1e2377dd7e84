// The one map from command ids to images: which image of the standard
// strips (the application's toolbars) or of the user strip belongs to a
// command, and the user's menu image settings (commands shown without an
// image in menus, and commands whose menu items show a user image). Buttons
// and menu items never keep an image of their own; they ask here.
//
//   CKitCommandManager::GetCommandManager()->SetCmdImage(ID_FILE_OPEN, 3, FALSE);
//   int image = CKitCommandManager::GetCmdImage(ID_FILE_OPEN, FALSE);   // 3
//
// The menu settings are part of the workspace's saved state (LoadState and
// SaveState); the image maps are rebuilt whenever toolbars are created.
#pragma once

#include <mfc.h>

class CKitCommandManager {
 public:
  CKitCommandManager() = default;
  virtual ~CKitCommandManager() = default;
  CKitCommandManager(const CKitCommandManager&) = delete;
  CKitCommandManager& operator=(const CKitCommandManager&) = delete;

  static CKitCommandManager* GetCommandManager();
  static int GetCmdImage(UINT uiCmd, BOOL bUserImage);
  // Empties the global instance; the framework's clean-up at exit.
  static void CleanUpGlobal();

  // A command has an image in at most one of the two maps: an entry goes
  // into one only while the other has none. Commands 0 and -1 never do.
  void SetCmdImage(UINT uiCmd, int iImage, BOOL bUserImage);
  int GetCmdImageOf(UINT uiCmd, BOOL bUserImage) const;
  void RemoveUserCmdImage(UINT uiCmd);
  void RemoveAllUserCmdImages();

  void EnableMenuItemImage(UINT uiCmd, BOOL bEnable = TRUE, int nUserImage = -1);
  BOOL IsMenuItemWithoutImage(UINT uiCmd) const;
  int GetMenuUserImage(UINT uiCmd) const;

  void CleanUp();
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr);
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr);

 protected:
  CMap<UINT, UINT, int, int> m_CommandIndex;
  CMap<UINT, UINT, int, int> m_CommandIndexUser;
  CList<UINT, UINT> m_lstCommandsWithoutImages;
  CMap<UINT, UINT, int, int> m_mapMenuUserImages;
};

