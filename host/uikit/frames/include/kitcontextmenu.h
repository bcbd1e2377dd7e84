// The application's context menu manager, as far as the bars use it: the
// one process-wide manager and the modal tracking of a menu that answers the
// chosen command. Registered menus, their customization and saved state
// arrive with the frames work.
#pragma once

#include <mfc.h>

class CKitContextMenuManager : public CObject {
 public:
  CKitContextMenuManager();
  ~CKitContextMenuManager() override;
  CKitContextMenuManager(const CKitContextMenuManager&) = delete;
  CKitContextMenuManager& operator=(const CKitContextMenuManager&) = delete;

  // Shows the menu at the screen point for the owner and answers the chosen
  // command, 0 when the menu was dismissed.
  virtual UINT TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign = FALSE);
  // Shows the menu; its command goes to the owner. The handle stays the
  // caller's. TRUE when it was shown.
  virtual BOOL ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage, BOOL bKeepHandle,
                             BOOL bRightAlign);

  UINT m_nLastCommand = 0;
};

// The manager, or null when the application has none.
extern CKitContextMenuManager* g_pContextMenuManager;
