// Tear-off menu ids.
#include "kittearoffmanager.h"
#include "kitmenulinks.h"

#include <cstdlib>


#include "kitworkspace.h"


namespace {
// Gives sub-menus that can be torn off a command id from a fixed range and keeps that id in the
// item's caption, between two marker characters. SetupTearOffMenus walks a menu tree, takes ids
// from AllocateId and writes them with BuildTearOffCaption; Reset walks a tree to read the ids
// back and free their slots. Both work on one array of use counts, which Initialize sizes, so it
// has to run before ids can be handed out.
constexpr char kMark = '\1';

// The application's manager as the menus reach it.
class ManagerTearOff : public CKitTearOffLink {
 public:
  void SetInUse(UINT uiCmdId, BOOL bUse) override { KitGetFramesManagers().pTearOffManager->SetInUse(uiCmdId, bUse); }
  BOOL IsTearOffId(UINT uiCmdId) const override { return KitGetFramesManagers().pTearOffManager->IsTearOffId(uiCmdId); }
  UINT ParseTearOffCaption(CString& str) override { return KitGetFramesManagers().pTearOffManager->ParseTearOffCaption(str); }
  void BuildTearOffCaption(UINT uiID, CString& str) override { KitGetFramesManagers().pTearOffManager->BuildTearOffCaption(uiID, str); }
  void SetupTearOffMenus(HMENU hMenu) override { KitGetFramesManagers().pTearOffManager->SetupTearOffMenus(hMenu); }
  void Reset(HMENU hMenu) override { KitGetFramesManagers().pTearOffManager->Reset(hMenu); }
};

}  // namespace

// The returned object holds no pointer of its own and looks the manager up on each call. It must
// not be used once the manager is gone, because only this method tests for null.
CKitTearOffLink* CKitTearOffManager::Link() {
  if (!KitGetFramesManagers().pTearOffManager) return nullptr;
  static ManagerTearOff manager;
  return &manager;
}

CKitTearOffManager::~CKitTearOffManager() {
  // Another manager may have registered itself since, and its registration must survive this
  // destructor.
  if (KitGetFramesManagers().pTearOffManager == this) KitGetFramesManagers().pTearOffManager = nullptr;
}

BOOL CKitTearOffManager::Initialize(LPCTSTR lpszRegEntry, UINT uiTearOffMenuFirst, UINT uiTearOffMenuLast) {
  ASSERT(KitGetFramesManagers().pTearOffManager != nullptr);
  ASSERT(uiTearOffMenuLast >= uiTearOffMenuFirst);
  if (uiTearOffMenuFirst == 0 || uiTearOffMenuLast == 0 || uiTearOffMenuLast < uiTearOffMenuFirst) {
    ASSERT(FALSE);
    return FALSE;
  }
  KitGetFramesManagers().pTearOffManager = this;
  m_uiTearOffMenuFirst = uiTearOffMenuFirst;
  m_uiTearOffMenuLast = uiTearOffMenuLast;
  // An explicit entry wins, then the workspace's registry path; with neither the entry is empty.
  if (lpszRegEntry != nullptr) {
    m_strTearOfBarRegEntry = lpszRegEntry;
  } else if (CKitWorkspace* workspace = KitGetWorkspaceNoAssert()) {
    m_strTearOfBarRegEntry = workspace->GetRegSectionPath();
  } else {
    m_strTearOfBarRegEntry.Empty();
  }
  // Both ends of the range count, hence the 1: ids 100 to 109 give 10 slots, and slot i stands for
  // id 100 + i.
  m_arTearOffIDsUsage.SetSize(static_cast<INT_PTR>(uiTearOffMenuLast - uiTearOffMenuFirst) + 1);
  for (INT_PTR i = 0; i < m_arTearOffIDsUsage.GetSize(); ++i) m_arTearOffIDsUsage[i] = 0;
  return TRUE;
}

// Takes the lowest free slot: with a first id of 100 and counts 1, 0, 1 it returns 101 and marks
// that slot. 0 means no id, which is why Initialize refuses 0 as an end of the range.
UINT CKitTearOffManager::AllocateId() {
  if (m_uiTearOffMenuFirst == 0 || m_uiTearOffMenuLast == 0) {
    ASSERT(FALSE);
    return 0;
  }
  for (INT_PTR i = 0; i < m_arTearOffIDsUsage.GetSize(); ++i) {
    if (m_arTearOffIDsUsage[i] == 0) {
      m_arTearOffIDsUsage[i] = 1;
      return m_uiTearOffMenuFirst + static_cast<UINT>(i);
    }
  }
  return 0;
}

void CKitTearOffManager::SetInUse(UINT uiCmdId, BOOL bUse) {
  if (m_uiTearOffMenuLast == 0 || !IsTearOffId(uiCmdId)) return;
  int& count = m_arTearOffIDsUsage[uiCmdId - m_uiTearOffMenuFirst];
  count += bUse ? 1 : -1;
  // AllocateId takes only slots that equal 0, so a surplus release must not push a count below it.
  if (count < 0) count = 0;
}

void CKitTearOffManager::SetupTearOffMenus(HMENU hMenu) {
  ASSERT(hMenu != nullptr);
  if (hMenu == nullptr || !::IsMenu(hMenu)) return;
  const int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    HMENU hSub = ::GetSubMenu(hMenu, i);
    if (hSub == nullptr) continue;
    // The bar-break flag marks a sub-menu as a tear-off one; other sub-menus are only searched for
    // nested ones.
    if (::GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_MENUBARBREAK) {
      char text[256] = {0};
      ::GetMenuString(hMenu, static_cast<UINT>(i), text, sizeof(text) - 1, MF_BYPOSITION);
      // A leading mark means the item already carries an id, so a second pass over the same menu
      // takes no new one.
      if (text[0] != kMark) {
        const UINT id = AllocateId();
        if (id == 0) {
          // The range is used up: this level's remaining tear-off menus stay
          // ordinary sub-menus.
          ASSERT(FALSE);
          return;
        }
        CString caption(text);
        BuildTearOffCaption(id, caption);
        ::ModifyMenu(hMenu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | MF_POPUP | MF_MENUBARBREAK,
                     reinterpret_cast<UINT_PTR>(hSub), caption);
      }
    }
    SetupTearOffMenus(hSub);
  }
}

// Null frees the whole range; a menu frees just the ids found in its tree. The captions in the
// menu keep their ids, since only a local copy is parsed.
void CKitTearOffManager::Reset(HMENU hMenu) {
  if (hMenu == nullptr) {
    for (INT_PTR i = 0; i < m_arTearOffIDsUsage.GetSize(); ++i) m_arTearOffIDsUsage[i] = 0;
    return;
  }
  ASSERT(::IsMenu(hMenu));
  if (!::IsMenu(hMenu)) return;
  const int count = ::GetMenuItemCount(hMenu);
  for (int i = 0; i < count; ++i) {
    char text[256] = {0};
    ::GetMenuString(hMenu, static_cast<UINT>(i), text, sizeof(text) - 1, MF_BYPOSITION);
    CString caption(text);
    const UINT id = ParseTearOffCaption(caption);
    if (id != 0 && IsTearOffId(id) && m_uiTearOffMenuLast != 0) m_arTearOffIDsUsage[id - m_uiTearOffMenuFirst] = 0;
    if (HMENU hSub = ::GetSubMenu(hMenu, i)) Reset(hSub);
  }
}

// For mark, 205, mark, File, atol stops at the second mark and yields 205, and str is cut to File.
// Text without a leading mark gives 0 and stays as it is.
UINT CKitTearOffManager::ParseTearOffCaption(CString& str) const {
  if (str.IsEmpty() || str[0] != kMark) return 0;
  const UINT id = static_cast<UINT>(atol(static_cast<LPCTSTR>(str) + 1));
  ASSERT(id != 0);
  const int last = str.ReverseFind(kMark);
  str = str.Mid(last + 1);
  return id;
}

void CKitTearOffManager::BuildTearOffCaption(UINT uiId, CString& str) const {
  ASSERT(uiId != 0);
  CString caption;
  caption.Format("%c%u%c%s", kMark, uiId, kMark, static_cast<LPCTSTR>(str));
  str = caption;
}
