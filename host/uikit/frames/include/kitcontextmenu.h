// The application's context menu manager: the menus it registered from
// menu resources (by resource id and by display name), shown at a screen
// point either sending their command to the owner or, tracked, answering
// the chosen command to the caller.
//
//   KitGetFramesManagers().pContextMenuManager->AddMenu("Chart", IDR_CHART_MENU);
//   KitGetFramesManagers().pContextMenuManager->ShowPopupMenu(IDR_CHART_MENU, pt.x, pt.y, this);
#pragma once

#include <mfc.h>

#include "kitframesmanagers.h"

class CKitPopupMenu;
class CKitPopupMenuBar;

class CKitContextMenuLink;

class CKitContextMenuManager : public CObject {
 public:
  // The application's manager as the bars and menus reach it, null while it
  // has none: what the frames fill the foundation's need with
  // (KitInstallFrames).
  static CKitContextMenuLink* Link();
  CKitContextMenuManager();
  ~CKitContextMenuManager() override;
  CKitContextMenuManager(const CKitContextMenuManager&) = delete;
  CKitContextMenuManager& operator=(const CKitContextMenuManager&) = delete;

  // Registers the menu resource under the name (or the string resource);
  // FALSE when the id is registered already or the menu does not load.
  BOOL AddMenu(UINT uiMenuNameResId, UINT uiMenuResId);
  BOOL AddMenu(LPCTSTR lpszName, UINT uiMenuResId);
  HMENU GetMenuById(UINT nMenuResId) const;
  HMENU GetMenuByName(LPCTSTR lpszName, UINT* puiOrigResID = nullptr) const;
  void GetMenuNames(CStringList& listOfNames) const;

  // Shows the menu as a framework popup; its command goes to the owner (its
  // frame unless bOwnMessage; a dialog owner needs bOwnMessage). The handle
  // stays the caller's. The popup, null when none was shown.
  virtual CKitPopupMenu* ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                       BOOL bKeepHandle, BOOL bRightAlign);
  // The registered menu's first sub-menu; (-1, -1) with an owner opens it
  // 5 pixels into the owner's client area.
  virtual BOOL ShowPopupMenu(UINT uiMenuResId, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage = FALSE,
                             BOOL bRightAlign = FALSE);
  // Shows the menu at the screen point for the owner and answers the chosen
  // command, 0 when the menu was dismissed; nothing is sent. A quit message
  // ends it at once and stays queued.
  virtual UINT TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign = FALSE);
  // The customized form of each registered menu, kept as a toolbar state per
  // menu under "ZIDContextMenuManager". Loading puts a state that reads in
  // full, for the resource it was written for, into the menu cache; a menu
  // whose items cannot be built ends the load with FALSE. Saving writes only
  // the menus the cache holds, with the original items read at loading.
  virtual BOOL LoadState(LPCTSTR lpszProfileName = nullptr);
  virtual BOOL SaveState(LPCTSTR lpszProfileName = nullptr);
  // Every menu back to its resource form; the registry stays as it is.
  virtual BOOL ResetState();

  UINT m_nLastCommand = 0;
  BOOL m_bTrackMode = FALSE;

 protected:
  void CopyOriginalItemsToBar(UINT uiMenuResId, CKitPopupMenuBar* pBar);
  void CopyOriginalItemsFromBar(UINT uiMenuResId, CKitPopupMenuBar* pBar);
  void DeleteOriginalItems();

  CMap<UINT, UINT, HMENU, HMENU> m_Menus{10};
  CMap<CString, LPCTSTR, HMENU, HMENU> m_MenuNames{10};
  // Copies of the original items a menu's stored state held; owned here.
  CMap<UINT, UINT, CObList*, CObList*> m_MenuOriginalItems{10};
};
