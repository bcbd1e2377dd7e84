// The context menu manager: registered menus and their display.
#include "kitcontextmenu.h"


#include "kitframewnd.h"
#include "kittearoffmanager.h"
#include "menuhash.h"

CKitContextMenuManager* g_pContextMenuManager = nullptr;

CKitContextMenuManager::CKitContextMenuManager() {
  ASSERT(g_pContextMenuManager == nullptr);
  g_pContextMenuManager = this;
}

CKitContextMenuManager::~CKitContextMenuManager() {
  for (POSITION pos = m_Menus.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    HMENU menu = nullptr;
    m_Menus.GetNextAssoc(pos, id, menu);
    ::DestroyMenu(menu);
  }
  if (g_pContextMenuManager == this) g_pContextMenuManager = nullptr;
}

BOOL CKitContextMenuManager::AddMenu(UINT uiMenuNameResId, UINT uiMenuResId) {
  CString name;
  name.LoadString(uiMenuNameResId);
  return AddMenu(name, uiMenuResId);
}

BOOL CKitContextMenuManager::AddMenu(LPCTSTR lpszName, UINT uiMenuResId) {
  ASSERT(lpszName != nullptr);
  if (lpszName == nullptr) return FALSE;
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(uiMenuResId));
  if (menu == nullptr) {
    ASSERT(FALSE);
    return FALSE;
  }
  HMENU existing = nullptr;
  if (m_Menus.Lookup(uiMenuResId, existing)) {
    ::DestroyMenu(menu);
    return FALSE;
  }
  if (g_pTearOffManager != nullptr) g_pTearOffManager->SetupTearOffMenus(menu);
  m_Menus.SetAt(uiMenuResId, menu);
  m_MenuNames.SetAt(lpszName, menu);
  return TRUE;
}

HMENU CKitContextMenuManager::GetMenuById(UINT nMenuResId) const {
  HMENU menu = nullptr;
  return m_Menus.Lookup(nMenuResId, menu) ? menu : nullptr;
}

HMENU CKitContextMenuManager::GetMenuByName(LPCTSTR lpszName, UINT* puiOrigResID) const {
  HMENU menu = nullptr;
  if (lpszName == nullptr || !m_MenuNames.Lookup(lpszName, menu)) return nullptr;
  if (puiOrigResID != nullptr) {
    *puiOrigResID = 0;
    for (POSITION pos = m_Menus.GetStartPosition(); pos != nullptr;) {
      UINT id = 0;
      HMENU registered = nullptr;
      m_Menus.GetNextAssoc(pos, id, registered);
      if (registered == menu) {
        *puiOrigResID = id;
        break;
      }
    }
  }
  return menu;
}

void CKitContextMenuManager::GetMenuNames(CStringList& listOfNames) const {
  listOfNames.RemoveAll();
  for (POSITION pos = m_MenuNames.GetStartPosition(); pos != nullptr;) {
    CString name;
    HMENU menu = nullptr;
    m_MenuNames.GetNextAssoc(pos, name, menu);
    listOfNames.AddTail(name);
  }
}

BOOL CKitContextMenuManager::ShowPopupMenu(UINT uiMenuResId, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                           BOOL bRightAlign) {
  HMENU menu = GetMenuById(uiMenuResId);
  if (menu == nullptr) return FALSE;
  if (x == -1 && y == -1 && pWndOwner != nullptr && pWndOwner->GetSafeHwnd() != nullptr) {
    CRect client;
    pWndOwner->GetClientRect(&client);
    pWndOwner->ClientToScreen(&client);
    x = client.left + 5;
    y = client.top + 5;
  }
  HMENU sub = ::GetSubMenu(menu, 0);
  if (sub == nullptr) {
    TRACE("Invalid menu: %d\n", uiMenuResId);
    return FALSE;
  }
  return ShowPopupMenu(sub, x, y, pWndOwner, bOwnMessage, TRUE, bRightAlign);
}

UINT CKitContextMenuManager::TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign) {
  m_nLastCommand = 0;
  if (hmenuPopup == nullptr) return 0;
  if (AfxGetThread() == nullptr) {
    ASSERT(FALSE);
    return 0;
  }
  m_bTrackMode = TRUE;
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | (bRightAlign ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  // The menu's own loop ends with the choice; nothing is posted, and a
  // WM_QUIT that ended it stays queued for the application's loop.
  m_nLastCommand = static_cast<UINT>(
      ::TrackPopupMenu(hmenuPopup, flags, x, y, 0, pWndOwner != nullptr ? pWndOwner->GetSafeHwnd() : nullptr, nullptr));
  m_bTrackMode = FALSE;
  return m_nLastCommand;
}

BOOL CKitContextMenuManager::ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                           BOOL /*bKeepHandle*/, BOOL bRightAlign) {
  ASSERT(hmenuPopup != nullptr);
  if (hmenuPopup == nullptr || pWndOwner == nullptr || !pWndOwner->GetSafeHwnd()) return FALSE;
  if (g_pTearOffManager != nullptr) g_pTearOffManager->SetupTearOffMenus(hmenuPopup);
  CWnd* owner = pWndOwner;
  if (!bOwnMessage)
    while (owner != nullptr && (owner->GetStyle() & WS_CHILD) != 0) owner = owner->GetParent();
  if (owner == nullptr) return FALSE;
  const UINT command = TrackPopupMenu(hmenuPopup, x, y, owner, bRightAlign);
  // The menu has closed; its command reaches the owner afterwards, as a
  // popup's command does.
  if (auto* frame = DYNAMIC_DOWNCAST(CKitFrameWnd, owner)) frame->OnClosePopupMenu();
  if (command != 0) owner->PostMessage(WM_COMMAND, command, 0);
  return TRUE;
}

// The registry keeps no customized context menus yet: that needs the
// toolbars' own saved state, so there is nothing to read or write.
BOOL CKitContextMenuManager::LoadState(LPCTSTR /*lpszProfileName*/) { return TRUE; }
BOOL CKitContextMenuManager::SaveState(LPCTSTR /*lpszProfileName*/) { return TRUE; }

// Every registered menu shows in its resource form again; the registry is
// left as it is until the next save.
BOOL CKitContextMenuManager::ResetState() {
  for (POSITION pos = m_Menus.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    HMENU menu = nullptr;
    m_Menus.GetNextAssoc(pos, id, menu);
    if (HMENU sub = ::GetSubMenu(menu, 0)) g_menuHash.RemoveMenu(sub);
  }
  return TRUE;
}
