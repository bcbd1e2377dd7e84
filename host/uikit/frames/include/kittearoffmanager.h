// The ids of tear-off menus: a sub-menu marked for tearing off needs the
// control id of the toolbar it becomes. The manager hands these ids out of
// the application's range, counts their users, and carries each id in the
// sub-menu's caption ("\1" id "\1" text) through menus, the menu cache and
// saved toolbar states.
#pragma once

#include <mfc.h>

#include "kitframesmanagers.h"

class CKitTearOffLink;

class CKitTearOffManager : public CObject {
 public:
  // The application's manager as the menus reach it, null while it has
  // none: what the frames fill the toolbars' need with (KitInstallFrames).
  static CKitTearOffLink* Link();
  CKitTearOffManager() = default;
  ~CKitTearOffManager() override;
  CKitTearOffManager(const CKitTearOffManager&) = delete;
  CKitTearOffManager& operator=(const CKitTearOffManager&) = delete;

  BOOL Initialize(LPCTSTR lpszRegEntry, UINT uiTearOffMenuFirst, UINT uiTearOffMenuLast);
  // Gives every marked sub-menu of the tree that has no id yet a free one.
  void SetupTearOffMenus(HMENU hMenu);
  // Frees the ids carried by the tree's captions; null frees every id.
  void Reset(HMENU hMenu);
  // The lowest free id, now used once; 0 when none is free.
  UINT AllocateId();
  void SetInUse(UINT uiCmdId, BOOL bUse = TRUE);
  BOOL IsTearOffId(UINT uiCmdId) const { return uiCmdId >= m_uiTearOffMenuFirst && uiCmdId <= m_uiTearOffMenuLast; }
  // The id a caption carries (0 for none); the caption keeps its visible text.
  UINT ParseTearOffCaption(CString& str) const;
  void BuildTearOffCaption(UINT uiId, CString& str) const;

  LPCTSTR GetRegPath() const { return m_strTearOfBarRegEntry; }
  int GetUseCount(UINT uiCmdId) const {
    return IsTearOffId(uiCmdId) && m_uiTearOffMenuLast != 0 ? m_arTearOffIDsUsage[uiCmdId - m_uiTearOffMenuFirst] : 0;
  }

 protected:
  UINT m_uiTearOffMenuFirst = 0;
  UINT m_uiTearOffMenuLast = 0;
  CString m_strTearOfBarRegEntry;
  CArray<int, int> m_arTearOffIDsUsage;
};
