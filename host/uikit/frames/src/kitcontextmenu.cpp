// The context menu manager: registered menus and their display.
#include "kitcontextmenu.h"


#include "kitframewnd.h"
#include "kitmenulinks.h"
#include "kitpopupmenu.h"
#include "kitregistry.h"
#include "kittearoffmanager.h"
#include "kittoolbarlinks.h"
#include "menuhash.h"


namespace {
// The application's manager as the menus reach it.
class ManagerContextMenu : public CKitContextMenuLink {
 public:
  CWnd* ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage, BOOL bKeepHandle,
                      BOOL bRightAlign) override {
    return KitGetFramesManagers().pContextMenuManager->ShowPopupMenu(hmenuPopup, x, y, pWndOwner, bOwnMessage, bKeepHandle, bRightAlign);
  }
  UINT TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign) override {
    return KitGetFramesManagers().pContextMenuManager->TrackPopupMenu(hmenuPopup, x, y, pWndOwner, bRightAlign);
  }
  void SetLastCommand(UINT uiCmdId) override { KitGetFramesManagers().pContextMenuManager->m_nLastCommand = uiCmdId; }
};

}  // namespace

CKitContextMenuLink* CKitContextMenuManager::Link() {
  if (!KitGetFramesManagers().pContextMenuManager) return nullptr;
  static ManagerContextMenu manager;
  return &manager;
}

CKitContextMenuManager::CKitContextMenuManager() {
  ASSERT(KitGetFramesManagers().pContextMenuManager == nullptr);
  KitGetFramesManagers().pContextMenuManager = this;
}

CKitContextMenuManager::~CKitContextMenuManager() {
  for (POSITION pos = m_Menus.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    HMENU menu = nullptr;
    m_Menus.GetNextAssoc(pos, id, menu);
    ::DestroyMenu(menu);
  }
  DeleteOriginalItems();
  if (KitGetFramesManagers().pContextMenuManager == this) KitGetFramesManagers().pContextMenuManager = nullptr;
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
  if (KitGetFramesManagers().pTearOffManager != nullptr) KitGetFramesManagers().pTearOffManager->SetupTearOffMenus(menu);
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
  // A point of -1, -1 (a request from the keyboard) is placed by the showing below.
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
  // A request from the keyboard (Shift+F10, the Application key) has no
  // point: the menu opens at the owner's top left.
  if (x == -1 && y == -1 && pWndOwner != nullptr && pWndOwner->GetSafeHwnd() != nullptr) {
    CRect client;
    pWndOwner->GetClientRect(&client);
    pWndOwner->ClientToScreen(&client);
    x = client.left + 5;
    y = client.top + 5;
  }
  if (KitGetFramesManagers().pTearOffManager != nullptr) KitGetFramesManagers().pTearOffManager->SetupTearOffMenus(hmenuPopup);
  if (m_bTrackMode) bOwnMessage = TRUE;
  CWnd* owner = pWndOwner;
  if (!bOwnMessage)
    while (owner != nullptr && (owner->GetStyle() & WS_CHILD) != 0) owner = owner->GetParent();
  auto* popup = new CKitPopupMenu;
  // The menu stays the caller's.
  popup->SetAutoDestroy(FALSE);
  popup->SetInTrackingLoop(m_bTrackMode);
  popup->SetRightAlign(bRightAlign);
  if (CKitPopupMenu* open = CKitPopupMenu::GetActiveMenu(); open != nullptr && ::IsWindow(open->GetSafeHwnd()))
    open->SendMessage(WM_CLOSE);
  // A popup whose creation fails is gone with its window.
  return popup->Create(owner, x, y, hmenuPopup, FALSE, bOwnMessage) ? popup : nullptr;
}

namespace {

constexpr char kSection[] = "ZIDContextMenuManager";
// The style and id of the bar a menu's state is read into and written from.
constexpr DWORD kStateBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE;
constexpr UINT kStateBarId = 0xE800;

void DeleteButtons(CObList& list) {
  while (!list.IsEmpty()) delete list.RemoveHead();
}

// Copies of the buttons, each of its own class.
void CopyButtons(const CObList& from, CObList& to) {
  for (POSITION pos = from.GetHeadPosition(); pos != nullptr;) {
    auto* button = DYNAMIC_DOWNCAST(CKitToolbarButton, from.GetNext(pos));
    if (button == nullptr) continue;
    auto* copy = DYNAMIC_DOWNCAST(CKitToolbarButton, button->GetRuntimeClass()->CreateObject());
    if (copy == nullptr) continue;
    copy->CopyFrom(*button);
    to.AddTail(copy);
  }
}

// Each registered menu with its context menu, the first sub-menu (a menu
// without one has nothing to keep).
template <class Visit>
BOOL ForEachContextMenu(const CMap<UINT, UINT, HMENU, HMENU>& menus, Visit visit) {
  for (POSITION pos = menus.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    HMENU menu = nullptr;
    menus.GetNextAssoc(pos, id, menu);
    HMENU sub = menu != nullptr ? ::GetSubMenu(menu, 0) : nullptr;
    if (sub != nullptr && !visit(id, sub)) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL CKitContextMenuManager::LoadState(LPCTSTR lpszProfileName) {
  const CString path = MakeRegistryPath(kSection, lpszProfileName);
  return ForEachContextMenu(m_Menus, [&](UINT id, HMENU sub) {
    CWnd* parent = AfxGetMainWnd();
    if (parent == nullptr || parent->GetSafeHwnd() == nullptr) parent = CWnd::GetDesktopWindow();
    CKitPopupMenuBar bar;
    if (!bar.Create(parent, kStateBarStyle, kStateBarId)) return TRUE;
    if (!bar.ImportFromMenu(sub, FALSE)) return FALSE;
    bar.BuildOrigItems(id);
    // A state that does not read in full, or that was written for another
    // form of the resource, leaves the menu in its resource form.
    if (bar.LoadState(path, 0, id) && !bar.IsResourceChanged()) g_menuHash.SaveMenuBar(sub, &bar);
    CopyOriginalItemsFromBar(id, &bar);
    return TRUE;
  });
}

BOOL CKitContextMenuManager::SaveState(LPCTSTR lpszProfileName) {
  const CString path = MakeRegistryPath(kSection, lpszProfileName);
  return ForEachContextMenu(m_Menus, [&](UINT id, HMENU sub) {
    CKitPopupMenuBar bar;
    if (!bar.Create(CWnd::GetDesktopWindow(), kStateBarStyle, kStateBarId)) return TRUE;
    // Menus never customized are not written.
    if (!g_menuHash.LoadMenuBar(sub, &bar)) return TRUE;
    CopyOriginalItemsToBar(id, &bar);
    return bar.SaveState(path, 0, id);
  });
}

// Every registered menu shows in its resource form again; the registry is
// left as it is until the next save.
BOOL CKitContextMenuManager::ResetState() {
  ForEachContextMenu(m_Menus, [](UINT, HMENU sub) {
    g_menuHash.RemoveMenu(sub);
    return TRUE;
  });
  DeleteOriginalItems();
  return TRUE;
}

void CKitContextMenuManager::DeleteOriginalItems() {
  for (POSITION pos = m_MenuOriginalItems.GetStartPosition(); pos != nullptr;) {
    UINT id = 0;
    CObList* list = nullptr;
    m_MenuOriginalItems.GetNextAssoc(pos, id, list);
    DeleteButtons(*list);
    delete list;
  }
  m_MenuOriginalItems.RemoveAll();
}

void CKitContextMenuManager::CopyOriginalItemsFromBar(UINT uiMenuResId, CKitPopupMenuBar* pBar) {
  ASSERT(pBar != nullptr);
  const CObList& items = pBar->GetOriginalItems();
  CObList* list = nullptr;
  if (m_MenuOriginalItems.Lookup(uiMenuResId, list)) {
    DeleteButtons(*list);
    if (items.IsEmpty()) {
      m_MenuOriginalItems.RemoveKey(uiMenuResId);
      delete list;
      return;
    }
  } else {
    if (items.IsEmpty()) return;
    list = new CObList(10);
    m_MenuOriginalItems.SetAt(uiMenuResId, list);
  }
  CopyButtons(items, *list);
}

void CKitContextMenuManager::CopyOriginalItemsToBar(UINT uiMenuResId, CKitPopupMenuBar* pBar) {
  ASSERT(pBar != nullptr);
  CObList* list = nullptr;
  if (!m_MenuOriginalItems.Lookup(uiMenuResId, list) || list->IsEmpty()) return;
  // The bar takes copies; the manager keeps its own for the next save.
  CObList copies;
  CopyButtons(*list, copies);
  pBar->SetOriginalItems(copies);
}
