// The commands the user assigned to a double click in each kind of view.
// Views, their names and icons are registered on every run; only the
// assignments are kept in the registry.
#pragma once

#include <mfc.h>

#include "kitframesmanagers.h"

class CKitMouseManager : public CObject {
  DECLARE_SERIAL(CKitMouseManager)
 public:
  CKitMouseManager();
  ~CKitMouseManager() override;
  CKitMouseManager(const CKitMouseManager&) = delete;
  CKitMouseManager& operator=(const CKitMouseManager&) = delete;

  // FALSE when the name is registered already.
  BOOL AddView(int iViewId, LPCTSTR lpszViewName, UINT uiIconId = 0);
  BOOL AddView(int iViewId, UINT uiViewNameResId, UINT uiIconId = 0);
  void GetViewNames(CStringList& listOfNames) const;
  int GetViewIdByName(LPCTSTR lpszName) const;
  UINT GetViewIconId(int iViewId) const;
  UINT GetViewDblClickCommand(int iId) const;
  // 0 removes the view's assignment.
  void SetCommandForDblClick(int iViewId, UINT uiCmd);

  BOOL LoadState(LPCTSTR lpszProfileName = nullptr);
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr);
  void Serialize(CArchive& ar) override;

 protected:
  CMap<CString, LPCTSTR, int, int> m_ViewsNames{10};
  CMap<int, int, UINT, UINT> m_ViewsToCommands{10};
  CMap<int, int, UINT, UINT> m_ViewsToIcons{10};
};
