// The menu-bar state cache.
#include "menuhash.h"

#include "kitglobals.h"
#include "kittoolbars.h"

namespace {

// A fresh temporary file: not shared, deleted by the system when its handle closes.
HANDLE createStateFile() {
  char dir[MAX_PATH + 1] = {};
  char name[MAX_PATH + 1] = {};
  if (::GetTempPath(MAX_PATH, dir) == 0) return INVALID_HANDLE_VALUE;
  if (::GetTempFileName(dir, "ZID", 0, name) == 0) return INVALID_HANDLE_VALUE;
  // GetTempFileName with 0 has already created the file, so CREATE_ALWAYS reopens it where
  // CREATE_NEW would fail.
  HANDLE h = ::CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) ::DeleteFile(name);  // the name GetTempFileName reserved
  return h;
}

}  // namespace

CMenuHash& KitGetMenuHash() {
  // Allocated once and never deleted, so the reference stays valid even while other statics are
  // destroyed at exit.
  static CMenuHash* hash = new CMenuHash;
  return *hash;
}

CMenuHash::~CMenuHash() { m_MenuFiles.RemoveAll(); }

BOOL CMenuHash::HasMenu(HMENU hMenu) const {
  HANDLE h = nullptr;
  return m_MenuFiles.Lookup(hMenu, h);
}

BOOL CMenuHash::SaveMenuState(HMENU hMenu, CObject* pState, BOOL bHasContent) {
  // A refusal here leaves any state saved earlier for this menu in place.
  if (!pState || !bHasContent) return FALSE;

  // The new state goes to a file of its own first; the stored one is
  // dropped only after the new one is complete.
  HANDLE hNew = createStateFile();
  if (hNew == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = TRUE;
  try {
    CFile file(hNew);
    CArchive ar(&file, CArchive::store, 4096);
    m_bIsActive = TRUE;
    pState->Serialize(ar);
    ar.Flush();
    // Closing inside the try lets a late write error reach the catch, before the old state is
    // given up.
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    ok = FALSE;
  }
  m_bIsActive = FALSE;
  if (!ok) {
    ::CloseHandle(hNew);
    return FALSE;
  }

  HANDLE hOld = nullptr;
  // Closing the old handle also deletes its file, because it was opened delete-on-close.
  if (m_MenuFiles.Lookup(hMenu, hOld)) ::CloseHandle(hOld);
  m_MenuFiles.SetAt(hMenu, hNew);
  return TRUE;
}

BOOL CMenuHash::LoadMenuState(HMENU hMenu, CObject* pState) {
  HANDLE h = nullptr;
  if (!pState || !m_MenuFiles.Lookup(hMenu, h)) return FALSE;
  // The last save or load left the file pointer past the data; rewinding lets one state be loaded
  // repeatedly.
  if (::SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FALSE;
  BOOL ok = TRUE;
  try {
    // A CFile built from a handle does not close it on destruction, so the stored state outlives
    // this read.
    CFile file(h);
    CArchive ar(&file, CArchive::load, 4096);
    m_bIsActive = TRUE;
    pState->Serialize(ar);
  } catch (CException* e) {
    e->Delete();
    // The entry stays in the map, but pState may already be partly read.
    ok = FALSE;
  }
  m_bIsActive = FALSE;
  return ok;
}

BOOL CMenuHash::RemoveMenu(HMENU hMenu) {
  HANDLE h = nullptr;
  if (!m_MenuFiles.Lookup(hMenu, h)) return FALSE;
  ::CloseHandle(h);
  m_MenuFiles.RemoveKey(hMenu);
  return TRUE;
}

void CMenuHash::CleanUp() {
  POSITION pos = m_MenuFiles.GetStartPosition();
  while (pos) {
    HMENU hMenu = nullptr;
    HANDLE h = nullptr;
    // Advances pos, which becomes null after the last entry; the map itself is emptied only after
    // the walk.
    m_MenuFiles.GetNextAssoc(pos, hMenu, h);
    ::CloseHandle(h);
  }
  m_MenuFiles.RemoveAll();
}

BOOL CMenuHash::SaveMenuBar(HMENU hMenu, CKitToolBar* pBar) {
  // A bar with no buttons is not saved and returns FALSE.
  return pBar != nullptr && SaveMenuState(hMenu, pBar, pBar->GetCount() > 0);
}

BOOL CMenuHash::LoadMenuBar(HMENU hMenu, CKitToolBar* pBar) { return LoadMenuState(hMenu, pBar); }
