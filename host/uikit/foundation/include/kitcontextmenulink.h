// The framework's context menus as every area reaches them.
#pragma once

#include <mfc.h>

// The context menu manager as the bars, menus and tab windows reach it: it
// shows a menu as a framework popup or tracks one for its command, and hears
// the command chosen from a popup it tracks. The manager lives with the
// frames, which fill where it is found (KitFoundationNeeds).
class CKitContextMenuLink {
 public:
  virtual ~CKitContextMenuLink() = default;
  // Shows the popup for the owner (see the manager's ShowPopupMenu) and
  // answers its window, null when none showed.
  virtual CWnd* ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                       BOOL bKeepHandle, BOOL bRightAlign) = 0;
  // Tracks the popup for the owner and answers the chosen command, 0 when
  // it was dismissed (see the manager's TrackPopupMenu).
  virtual UINT TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign) = 0;
  virtual void SetLastCommand(UINT uiCmdId) = 0;

  // Null while the application has no context menu manager. The frames
  // fill the lookup at start (KitFoundationNeeds::contextMenuManager).
  static CKitContextMenuLink* Get();
};
