// Popup menus over dialogs: keys to the menu, outside clicks close it, an
// accelerator closes it instead of running.
#include "kitdlgimpl.h"

#include <win/assert.h>

#include "kitpopupmenu.h"
#include "kitusertools.h"

HHOOK CKitDlgImpl::g_hDlgMouseHook = nullptr;
CKitDlgImpl* CKitDlgImpl::g_pMenuDlgImpl = nullptr;

namespace {

bool IsShadow(int hit) {
  return hit == CKitPopupMenu::AreaShadowRight || hit == CKitPopupMenu::AreaShadowBottom;
}
bool IsOnMenu(int hit) {
  return hit == CKitPopupMenu::AreaItems || hit == CKitPopupMenu::AreaLogo ||
         hit == CKitPopupMenu::AreaTearOffStrip;
}

}  // namespace

CKitPopupMenu* CKitDlgImpl::OpenPopup() {
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  return popup && ::IsWindow(popup->GetSafeHwnd()) ? popup : nullptr;
}

void CKitDlgImpl::SetActiveMenu(CKitPopupMenu* pMenu) {
  CKitPopupMenu::m_pActiveMenu = pMenu;
  if (pMenu) {
    if (!g_hDlgMouseHook) g_hDlgMouseHook = ::SetWindowsHookEx(WH_MOUSE, DialogMouseHookProc, nullptr, ::GetCurrentThreadId());
    g_pMenuDlgImpl = this;
  } else {
    if (g_hDlgMouseHook) {
      ::UnhookWindowsHookEx(g_hDlgMouseHook);
      g_hDlgMouseHook = nullptr;
    }
    g_pMenuDlgImpl = nullptr;
  }
}

LRESULT CALLBACK CKitDlgImpl::DialogMouseHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  NV_ASSERT(lParam != 0, "a mouse hook gets its record");
  switch (wParam) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
      if (CKitDlgImpl* impl = g_pMenuDlgImpl) {
        CPoint pt;
        ::GetCursorPos(&pt);
        CRect rect;
        impl->m_pDlg->GetWindowRect(rect);
        // A press on another window of the thread: the click itself passes.
        if (!rect.PtInRect(pt)) impl->HandleClickOutsideMenu(pt);
      }
      break;
    default: break;
  }
  return ::CallNextHookEx(g_hDlgMouseHook, nCode, wParam, lParam);
}

BOOL CKitDlgImpl::FilterDialogMessage(MSG* pMsg) {
  CKitPopupMenu* popup = OpenPopup();
  switch (pMsg->message) {
    case WM_SYSKEYDOWN:
      if (popup && pMsg->wParam == VK_MENU) {
        popup->SendMessage(WM_CLOSE);
        return TRUE;
      }
      return FALSE;
    case WM_SYSKEYUP:
      return popup != nullptr;
    case WM_KEYDOWN:
      if (!popup) return FALSE;
      popup->SendMessage(WM_KEYDOWN, pMsg->wParam, 0);
      return TRUE;
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP:
      return HandleClickOutsideMenu(CPoint(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)));
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: {
      CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
      ::ClientToScreen(pMsg->hwnd, &pt);
      const HWND target = pMsg->hwnd;
      // A click that closed its own window is spent: nothing is left to take it.
      return HandleClickOutsideMenu(pt) || !::IsWindow(target);
    }
    case WM_MOUSEMOVE: {
      CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
      ::ClientToScreen(pMsg->hwnd, &pt);
      return HandleMouseMoveOutsideMenu(pt);
    }
    default:
      return FALSE;
  }
}

BOOL CKitDlgImpl::HandleClickOutsideMenu(CPoint ptScreen) {
  CKitPopupMenu* popup = OpenPopup();
  if (CKitToolBar::GetCustomizeModeFlag() || !popup) return FALSE;
  const int hit = popup->HitTestPoint(ptScreen);
  if (IsShadow(hit)) {
    popup->SendMessage(WM_CLOSE);
    m_pDlg->SetFocus();
    return TRUE;
  }
  if (IsOnMenu(hit)) return FALSE;

  CKitToolbarMenuButton* button = popup->GetParentButton();
  CWnd* buttonWnd = button ? button->GetParentWnd() : nullptr;
  if (buttonWnd && ::IsWindow(buttonWnd->GetSafeHwnd())) {
    // A sub-menu of another popup: its button sits on that popup's bar.
    auto* bar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, buttonWnd);
    CPoint ptClient = ptScreen;
    buttonWnd->ScreenToClient(&ptClient);
    if (button->Rect().PtInRect(ptClient)) {
      if (!bar && !popup->IsInCommand()) popup->SendMessage(WM_CLOSE);
      return TRUE;
    }
    if (bar) {
      bar->CloseDelayedSubMenu();
      if (auto* parentPopup = DYNAMIC_DOWNCAST(CKitPopupMenu, bar->GetParent())) {
        const int parentHit = parentPopup->HitTestPoint(ptScreen);
        if (IsOnMenu(parentHit)) return FALSE;
        if (IsShadow(parentHit)) {
          parentPopup->SendMessage(WM_CLOSE);
          m_pDlg->SetFocus();
          return TRUE;
        }
      }
    }
  }
  if (popup->IsInCommand()) return FALSE;
  popup->SendMessage(WM_CLOSE);
  if (DYNAMIC_DOWNCAST(CKitToolBar, CWnd::GetFocus())) m_pDlg->SetFocus();
  return FALSE;
}

namespace {

// Whether a move outside the open menus still belongs to them: over a menu
// title of the bar the outermost menu came from (the menu bar), where the
// open menu follows the pointer to the next title.
bool OverAnotherMenuTitle(CKitPopupMenu* popup, CPoint ptScreen) {
  CKitPopupMenuBar* menuBar = popup->GetMenuBar();
  CKitToolBar* dest = menuBar ? menuBar->FindDestBar(ptScreen) : nullptr;
  if (!dest || dest->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar))) return dest != nullptr;
  CPoint client = ptScreen;
  dest->ScreenToClient(&client);
  auto* title = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, dest->GetButton(dest->HitTest(client)));
  return title && !(title->m_nStyle & TBBS_DISABLED);
}

}  // namespace

BOOL CKitDlgImpl::HandleMouseMoveOutsideMenu(CPoint ptScreen) {
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  if (CKitToolBar::GetCustomizeModeFlag() || !popup) return FALSE;
  CRect rect;
  if (::IsWindow(popup->GetSafeHwnd())) {
    popup->GetWindowRect(rect);
    if (rect.PtInRect(ptScreen)) return FALSE;
  }
  // Over another title of the menu bar the open menu follows the pointer.
  return !OverAnotherMenuTitle(popup, ptScreen);
}

BOOL CKitDlgImpl::HandleAcceleratorCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != 1) return FALSE;
  const UINT id = LOWORD(wParam);
  CKitToolBar::AddCommandUsage(id);
  if (CKitPopupMenu* popup = OpenPopup()) {
    popup->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    return TRUE;
  }
  return KitGetFramesManagers().pUserToolsManager && KitGetFramesManagers().pUserToolsManager->InvokeTool(id);
}

void CKitDlgImpl::UpdateStayActive(UINT nState, CWnd* pWndOther) {
  m_pDlg->m_nFlags &= ~WF_STAYACTIVE;
  CWnd* active = nState != WA_INACTIVE ? m_pDlg : pWndOther;
  if (active && active->GetSafeHwnd()) {
    if (active->GetSafeHwnd() == m_pDlg->GetSafeHwnd() || active->SendMessage(WM_FLOATSTATUS, FS_SYNCACTIVE) != 0)
      m_pDlg->m_nFlags |= WF_STAYACTIVE;
  }
  // The caption was told to go inactive while the flag still held it lit:
  // activation went to nobody here (another program took the keyboard) or
  // to a window that does not keep ours lit. Told again, it goes dark.
  if (nState == WA_INACTIVE && !(m_pDlg->m_nFlags & WF_STAYACTIVE)) m_pDlg->SendMessage(WM_NCACTIVATE, FALSE);
}

void CKitDlgImpl::AdjustNcActivate(BOOL& bActive) {
  if (m_pDlg->m_nFlags & WF_STAYACTIVE) bActive = TRUE;
  if (!m_pDlg->IsWindowEnabled()) bActive = FALSE;
}

void CKitDlgImpl::ReleaseMenuTracking() {
  if (g_pMenuDlgImpl && g_pMenuDlgImpl->m_pDlg->GetSafeHwnd() == m_pDlg->GetSafeHwnd()) g_pMenuDlgImpl = nullptr;
}
