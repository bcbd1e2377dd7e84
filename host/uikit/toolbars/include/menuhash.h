// The menu-bar state cache: for every menu turned into a bar, the bar's own
// archive kept in a temporary file of its own, so the bar can be rebuilt
// later from the same menu handle. The files are delete-on-close: nothing
// stays on disk once their handles are closed, whatever way the program ends.
#pragma once

#include <mfc.h>

class CKitToolBar;

class CMenuHash : public CObject {
 public:
  CMenuHash() : m_MenuFiles(10) {}
  ~CMenuHash() override;

  // The bar's state for the menu, written by the bar's own Serialize. A new
  // state replaces the stored one only once it is completely written: when
  // writing fails the earlier state stays stored and readable, and the
  // answer is FALSE. A state without content (a bar without buttons) is not
  // stored.
  BOOL SaveMenuState(HMENU hMenu, CObject* pState, BOOL bHasContent = TRUE);
  // Reads the stored state into pState (again and again: each load starts at
  // the beginning). FALSE when nothing is stored or reading fails; the stored
  // state stays either way.
  BOOL LoadMenuState(HMENU hMenu, CObject* pState);
  // A menu bar's state through the bar's own Serialize; a bar without
  // buttons is not stored.
  BOOL SaveMenuBar(HMENU hMenu, CKitToolBar* pBar);
  BOOL LoadMenuBar(HMENU hMenu, CKitToolBar* pBar);
  BOOL RemoveMenu(HMENU hMenu);
  void CleanUp();
  // TRUE only while a state is being written or read: buttons then always use
  // their newest record form.
  BOOL IsActive() const { return m_bIsActive; }
  BOOL HasMenu(HMENU hMenu) const;

 protected:
  CMap<HMENU, HMENU, HANDLE, HANDLE> m_MenuFiles;
  BOOL m_bIsActive = FALSE;
};

// The one cache, made on first use.
CMenuHash& KitGetMenuHash();
#define g_menuHash (KitGetMenuHash())
