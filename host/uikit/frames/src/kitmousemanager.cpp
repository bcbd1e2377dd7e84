// Double-click commands of views.
#include "kitmousemanager.h"


#include "kitregistry.h"

// Keeps the command that a double click in a view runs, keyed by view id, next to two maps that
// AddView fills: name to id and id to icon. Serialize carries the command map alone, and LoadState
// and SaveState pass it through one registry value. Names and icons therefore have to be
// registered anew in each run, and a command can be stored for an id that has no name yet.
IMPLEMENT_SERIAL(CKitMouseManager, CObject, 1)


CKitMouseManager::CKitMouseManager() {
  // One manager may be alive at a time. It publishes itself here, and the destructor clears the
  // shared pointer only while it still names this object.
  ASSERT(KitGetFramesManagers().pMouseManager == nullptr);
  KitGetFramesManagers().pMouseManager = this;
}

CKitMouseManager::~CKitMouseManager() {
  if (KitGetFramesManagers().pMouseManager == this) KitGetFramesManagers().pMouseManager = nullptr;
}

BOOL CKitMouseManager::AddView(int iViewId, LPCTSTR lpszViewName, UINT uiIconId) {
  ASSERT(lpszViewName != nullptr);
  if (lpszViewName == nullptr) return FALSE;
  int existing = 0;
  // Names are unique but ids are not checked: after adding "A" and "B" with id 5 and icons 100 and
  // 200, both names give 5 and the icon is 200.
  if (m_ViewsNames.Lookup(lpszViewName, existing)) return FALSE;
  m_ViewsNames.SetAt(lpszViewName, iViewId);
  if (uiIconId != 0) m_ViewsToIcons.SetAt(iViewId, uiIconId);
  return TRUE;
}

BOOL CKitMouseManager::AddView(int iViewId, UINT uiViewNameResId, UINT uiIconId) {
  CString name;
  name.LoadString(uiViewNameResId);
  return AddView(iViewId, name, uiIconId);
}

void CKitMouseManager::GetViewNames(CStringList& listOfNames) const {
  listOfNames.RemoveAll();
  for (POSITION pos = m_ViewsNames.GetStartPosition(); pos != nullptr;) {
    CString name;
    int id = 0;
    m_ViewsNames.GetNextAssoc(pos, name, id);
    listOfNames.AddTail(name);
  }
}

int CKitMouseManager::GetViewIdByName(LPCTSTR lpszName) const {
  ASSERT(lpszName != nullptr);
  int id = -1;
  if (lpszName == nullptr || !m_ViewsNames.Lookup(lpszName, id)) return -1;
  return id;
}

UINT CKitMouseManager::GetViewIconId(int iViewId) const {
  UINT icon = 0;
  return m_ViewsToIcons.Lookup(iViewId, icon) ? icon : 0;
}

UINT CKitMouseManager::GetViewDblClickCommand(int iId) const {
  UINT cmd = 0;
  return m_ViewsToCommands.Lookup(iId, cmd) ? cmd : 0;
}

void CKitMouseManager::SetCommandForDblClick(int iViewId, UINT uiCmd) {
  // Command 0 means none, both here and as the result of GetViewDblClickCommand, so it removes the
  // entry instead of storing it.
  if (uiCmd != 0) {
    m_ViewsToCommands.SetAt(iViewId, uiCmd);
  } else {
    m_ViewsToCommands.RemoveKey(iViewId);
  }
}

void CKitMouseManager::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<int>(m_ViewsToCommands.GetCount());
    for (POSITION pos = m_ViewsToCommands.GetStartPosition(); pos != nullptr;) {
      int view = 0;
      UINT cmd = 0;
      m_ViewsToCommands.GetNextAssoc(pos, view, cmd);
      ar << view << cmd;
    }
    return;
  }
  // The assignments are read into a map of their own and replace the
  // current ones only when all of them were read: a damaged value changes
  // nothing.
  CMap<int, int, UINT, UINT> loaded(10);
  int count = 0;
  ar >> count;
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  for (int i = 0; i < count; ++i) {
    int view = 0;
    UINT cmd = 0;
    ar >> view >> cmd;
    // If a view id comes twice in the archive, the later command wins.
    loaded.SetAt(view, cmd);
  }
  m_ViewsToCommands.RemoveAll();
  for (POSITION pos = loaded.GetStartPosition(); pos != nullptr;) {
    int view = 0;
    UINT cmd = 0;
    loaded.GetNextAssoc(pos, view, cmd);
    m_ViewsToCommands.SetAt(view, cmd);
  }
}

BOOL CKitMouseManager::LoadState(LPCTSTR lpszProfileName) {
  const CString path = MakeRegistryPath("ZIDMouseManager", lpszProfileName);
  return KitLoadStateBlob(path, "Mouse", [this](CArchive& ar) { Serialize(ar); });
}

BOOL CKitMouseManager::SaveState(LPCTSTR lpszProfileName) {
  const CString path = MakeRegistryPath("ZIDMouseManager", lpszProfileName);
  return KitSaveStateBlob(path, "Mouse", [this](CArchive& ar) { Serialize(ar); });
}
