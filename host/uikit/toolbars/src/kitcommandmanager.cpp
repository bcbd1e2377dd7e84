// The command manager.
#include "kitcommandmanager.h"

#include "kitglobals.h"
#include "kitregistry.h"

namespace {

constexpr char kKey[] = "ZIDCommandManager";
constexpr char kWithoutImages[] = "CommandsWithoutImages";
constexpr char kMenuUserImages[] = "MenuUserImages";

// Zero and (UINT)-1 cannot carry an image; the second is the id the Toolbar Options popup gives
// its items that only open a sub-menu.
bool IsImageCommand(UINT uiCmd) { return uiCmd != 0 && uiCmd != (UINT)-1; }

}  // namespace

CKitCommandManager* CKitCommandManager::GetCommandManager() {
  // Built on first use and never destroyed, so no start-up or exit order
  // applies; the clean-up at exit empties it.
  static CKitCommandManager* manager = new CKitCommandManager;
  return manager;
}

int CKitCommandManager::GetCmdImage(UINT uiCmd, BOOL bUserImage) {
  return GetCommandManager()->GetCmdImageOf(uiCmd, bUserImage);
}

void CKitCommandManager::CleanUpGlobal() { GetCommandManager()->CleanUp(); }

void CKitCommandManager::SetCmdImage(UINT uiCmd, int iImage, BOOL bUserImage) {
  if (!IsImageCommand(uiCmd)) return;
  // A command sits in one of the two maps at most, and the map that has it first keeps it. After
  // SetCmdImage(100, 5, FALSE), a call with (100, 2, TRUE) is dropped, while (100, 7, FALSE)
  // replaces the 5.
  int other = -1;
  if (bUserImage) {
    if (!m_CommandIndex.Lookup(uiCmd, other)) m_CommandIndexUser.SetAt(uiCmd, iImage);
  } else {
    if (!m_CommandIndexUser.Lookup(uiCmd, other)) m_CommandIndex.SetAt(uiCmd, iImage);
  }
}

int CKitCommandManager::GetCmdImageOf(UINT uiCmd, BOOL bUserImage) const {
  // Only the map asked for is searched, so -1 can also mean that the command has an image of the
  // other kind.
  int image = -1;
  return (bUserImage ? m_CommandIndexUser : m_CommandIndex).Lookup(uiCmd, image) ? image : -1;
}

// Taking the entry out also lets a later SetCmdImage store a standard image for the command, which
// the user entry blocks while it is there.
void CKitCommandManager::RemoveUserCmdImage(UINT uiCmd) { m_CommandIndexUser.RemoveKey(uiCmd); }

void CKitCommandManager::RemoveAllUserCmdImages() { m_CommandIndexUser.RemoveAll(); }

// Being on the list and having a menu user image exclude each other, so each branch clears the
// state the other one sets.
void CKitCommandManager::EnableMenuItemImage(UINT uiCmd, BOOL bEnable, int nUserImage) {
  POSITION pos = m_lstCommandsWithoutImages.Find(uiCmd);
  if (bEnable) {
    if (pos) m_lstCommandsWithoutImages.RemoveAt(pos);
    if (nUserImage >= 0)
      m_mapMenuUserImages.SetAt(uiCmd, nUserImage);
    else
      m_mapMenuUserImages.RemoveKey(uiCmd);
  } else {
    // The user image is forgotten here, not parked: enabling the command again brings it back only
    // if the caller passes its index once more.
    m_mapMenuUserImages.RemoveKey(uiCmd);
    // Adding only when absent keeps the list free of duplicates, which is why the enabling branch
    // can do with a single RemoveAt.
    if (!pos) m_lstCommandsWithoutImages.AddTail(uiCmd);
  }
}

BOOL CKitCommandManager::IsMenuItemWithoutImage(UINT uiCmd) const {
  return m_lstCommandsWithoutImages.Find(uiCmd) != nullptr;
}

int CKitCommandManager::GetMenuUserImage(UINT uiCmd) const {
  int image = -1;
  return m_mapMenuUserImages.Lookup(uiCmd, image) ? image : -1;
}

// Only the contents go; the manager itself stays usable and later calls fill it afresh.
void CKitCommandManager::CleanUp() {
  m_CommandIndex.RemoveAll();
  m_CommandIndexUser.RemoveAll();
  m_lstCommandsWithoutImages.RemoveAll();
  m_mapMenuUserImages.RemoveAll();
}

BOOL CKitCommandManager::LoadState(LPCTSTR lpszProfileName) {
  const CString key = MakeRegistryPath("ZIDToolBars", lpszProfileName) + kKey;
  return KitLoadRegistryState(key, [this](CKitRegistry& reg) {
    // The stored list replaces the one in memory: once the key is there,
    // a missing or damaged value leaves no command without its image (and
    // the menu images are not read).
    m_lstCommandsWithoutImages.RemoveAll();
    // Reading into a local list keeps a read that fails part way from leaving half a list in the
    // member.
    CList<UINT, UINT> withoutImages;
    if (!reg.Read(kWithoutImages, withoutImages)) return FALSE;
    m_lstCommandsWithoutImages.AddTail(&withoutImages);
    return reg.Read(kMenuUserImages, m_mapMenuUserImages);
  });
}

BOOL CKitCommandManager::SaveState(LPCTSTR lpszProfileName) {
  const CString key = MakeRegistryPath("ZIDToolBars", lpszProfileName) + kKey;
  return KitSaveRegistryState(key, [this](CKitRegistry& reg) {
    // The menu images are written only if the list was, and a failure of either makes the save
    // fail.
    return reg.Write(kWithoutImages, m_lstCommandsWithoutImages) && reg.Write(kMenuUserImages, m_mapMenuUserImages);
  });
}
