// The context menu manager's tracking.
#include "kitcontextmenu.h"

#include "kitframewnd.h"

CKitContextMenuManager* g_pContextMenuManager = nullptr;

CKitContextMenuManager::CKitContextMenuManager() {
  ASSERT(g_pContextMenuManager == nullptr);
  g_pContextMenuManager = this;
}

CKitContextMenuManager::~CKitContextMenuManager() {
  if (g_pContextMenuManager == this) g_pContextMenuManager = nullptr;
}

UINT CKitContextMenuManager::TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign) {
  if (hmenuPopup == nullptr) return 0;
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | (bRightAlign ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  m_nLastCommand = static_cast<UINT>(
      ::TrackPopupMenu(hmenuPopup, flags, x, y, 0, pWndOwner != nullptr ? pWndOwner->GetSafeHwnd() : nullptr, nullptr));
  return m_nLastCommand;
}

BOOL CKitContextMenuManager::ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                           BOOL /*bKeepHandle*/, BOOL bRightAlign) {
  if (hmenuPopup == nullptr || pWndOwner == nullptr || !pWndOwner->GetSafeHwnd()) return FALSE;
  CWnd* owner = bOwnMessage ? pWndOwner : pWndOwner->GetTopLevelParent();
  const UINT command = TrackPopupMenu(hmenuPopup, x, y, owner, bRightAlign);
  // The menu has closed; its command reaches the owner afterwards, as a
  // popup's command does.
  if (owner != nullptr && owner->IsKindOf(RUNTIME_CLASS(CKitFrameWnd))) static_cast<CKitFrameWnd*>(owner)->OnClosePopupMenu();
  if (command != 0 && owner != nullptr) owner->PostMessage(WM_COMMAND, command, 0);
  return TRUE;
}
