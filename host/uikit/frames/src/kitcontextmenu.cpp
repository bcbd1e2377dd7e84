// The context menu manager: registered menus and their display.
#include "kitcontextmenu.h"


#include "kitframewnd.h"
#include "kittearoffmanager.h"
#include "kitpopupmenu.h"
#include "kittoolbarlinks.h"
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
  return ShowPopupMenu(sub, x, y, pWndOwner, bOwnMessage, TRUE, bRightAlign) != nullptr;
}

UINT CKitContextMenuManager::TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign) {
  m_nLastCommand = 0;
  CWinThread* thread = AfxGetThread();
  if (thread == nullptr) {
    ASSERT(FALSE);
    return 0;
  }
  // In track mode the popup's bar keeps the chosen command here instead of
  // sending it, and the owner stays the one given.
  m_bTrackMode = TRUE;
  CKitPopupMenu* popup = ShowPopupMenu(hmenuPopup, x, y, pWndOwner, FALSE, TRUE, bRightAlign);
  if (popup != nullptr) popup->UpdateShadow();
  // A dialog around the owner routes its input to the menu meanwhile.
  CWnd* hostWnd = pWndOwner != nullptr && pWndOwner->GetSafeHwnd() != nullptr ? pWndOwner->GetParent() : nullptr;
  CKitPopupMenuHost* host = CKitPopupMenuHost::Of(hostWnd);
  if (host != nullptr) host->SetActiveMenu(popup);
  m_bTrackMode = FALSE;

  const HWND popupHwnd = popup != nullptr ? popup->GetSafeHwnd() : nullptr;
  while (popupHwnd != nullptr && ::IsWindow(popupHwnd)) {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit is the application's: it stays queued for its loop.
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        if (host != nullptr) host->SetActiveMenu(nullptr);
        return 0;
      }
      // A message taken after the menu closed is still delivered.
      if (!::IsWindow(popupHwnd) || !thread->PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
      if (!::IsWindow(popupHwnd)) break;
      if (popup->IsIdle()) thread->OnIdle(0);
    }
    if (::IsWindow(popupHwnd)) ::WaitMessage();
  }
  if (host != nullptr) host->SetActiveMenu(nullptr);
  return m_nLastCommand;
}

CKitPopupMenu* CKitContextMenuManager::ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner,
                                                     BOOL bOwnMessage, BOOL /*bKeepHandle*/, BOOL bRightAlign) {
  // A dialog hosts its own menus: their commands go to it.
  if (!bOwnMessage && CKitPopupMenuHost::Of(pWndOwner) != nullptr) {
    TRACE("%s", "A dialog's context menu sends its commands to the dialog itself\n");
    return nullptr;
  }
  ASSERT(hmenuPopup != nullptr);
  if (hmenuPopup == nullptr) return nullptr;
  if (g_pTearOffManager != nullptr) g_pTearOffManager->SetupTearOffMenus(hmenuPopup);
  if (m_bTrackMode) bOwnMessage = TRUE;
  CWnd* owner = pWndOwner;
  if (!bOwnMessage)
    while (owner != nullptr && (owner->GetStyle() & WS_CHILD) != 0) owner = owner->GetParent();
  auto* popup = new CKitPopupMenu;
  // The menu stays the caller's.
  popup->SetAutoDestroy(FALSE);
  popup->m_bInTrackingLoop = m_bTrackMode;
  popup->SetRightAlign(bRightAlign);
  if (CKitPopupMenu* open = CKitPopupMenu::GetActiveMenu(); open != nullptr && ::IsWindow(open->GetSafeHwnd()))
    open->SendMessage(WM_CLOSE);
  // A popup whose creation fails is gone with its window.
  return popup->Create(owner, x, y, hmenuPopup, FALSE, bOwnMessage) ? popup : nullptr;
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
