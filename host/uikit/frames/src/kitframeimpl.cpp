// The frame implementation: menu bar binding, input pre-processing while a
// popup menu is open, and the frame's share of the saved layout.
#include "kitframeimpl.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <mfc/oledoc.h>
#include <win/assert.h>

#include "kitcustomizebutton.h"
#include "kitdockbar.h"
#include "kitdockmanager.h"
#include "kitdropdowntoolbar.h"
#include "kitglobals.h"
#include "kitkeyboardmanager.h"
#include "kitlocalres.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitprintpreview.h"
#include "kitregistry.h"
#include "kitslider.h"
#include "kitsmartdocking.h"
#include "kittoolbardiscard.h"
#include "kittoolbarlinks.h"
#include "kitusertools.h"
#include "kitworkspace.h"

// Carries the work that framework frames share: it puts a menu bar in place of the window's menu,
// filters input, restores placement and toolbars, and fills the list for adding or removing
// buttons. Messages enter through PreTranslateFrameMessage, which sends keys to ProcessKeyboard
// and mouse input to ProcessMouseClick and ProcessMouseMove. Those act on the static active popup,
// which OnShowPopupMenu sets and OnClosePopupMenu clears. The dock manager and menu bar arrive
// after construction, so their users test for null. User toolbars need InitUserToolbars first, for
// their id range and registry path.
CKitFrameImpl::CKitFrameImpl(CFrameWnd* pFrame) : m_pFrame(pFrame), m_pUserToolbarRTC(RUNTIME_CLASS(CKitToolBar)) {
  ASSERT(pFrame != nullptr);
}

// The frame owns the toolbars in both lists. Each one leaves its list before it is deleted, so
// neither list holds a pointer to a dead object.
CKitFrameImpl::~CKitFrameImpl() {
  while (!m_listUserToolbars.IsEmpty()) delete m_listUserToolbars.RemoveHead();
  while (!m_listTearOffToolbars.IsEmpty()) delete m_listTearOffToolbars.RemoveHead();
}

void CKitFrameImpl::SetDockManager(CKitDockManager* pManager) {
  ASSERT(pManager != nullptr);
  // The manager is kept but not deleted by the destructor, so it has to outlive its use here.
  m_pDockManager = pManager;
}

BOOL CKitFrameImpl::NegotiateBorderSpace(CKitDockManager& manager, UINT nBorderCmd, LPRECT lpRectBorder) {
  switch (nBorderCmd) {
    case CFrameWnd::borderGet: {
      NV_ASSERT(lpRectBorder != nullptr, "the border is asked into a rectangle");
      m_pFrame->CFrameWnd::NegotiateBorderSpace(nBorderCmd, lpRectBorder);
      CRect rect;
      // The manager's rectangle replaces what the base class has just written, so an in-place OLE
      // object is offered the client area as the docking layout sees it.
      manager.GetClientAreaBounds(rect);
      *lpRectBorder = rect;
      return TRUE;
    }
    case CFrameWnd::borderRequest:
      // A request is granted without a look at the rectangle; the space is really applied by
      // borderSet, in the base class.
      return TRUE;
    case CFrameWnd::borderSet:
      return m_pFrame->CFrameWnd::NegotiateBorderSpace(nBorderCmd, lpRectBorder);
    default:
      NV_ASSERT(FALSE, "an unknown border command");
      return TRUE;
  }
}

// This raises the accessibility event and nothing more. The active menu is recorded in
// OnShowPopupMenu.
void CKitFrameImpl::NotifyPopupMenuShown(CKitPopupMenu* pMenuPopup) {
  if (pMenuPopup != nullptr && globalData.IsAccessibilitySupport())
    globalData.NotifyWinEvent(EVENT_SYSTEM_MENUPOPUPSTART, pMenuPopup->GetSafeHwnd(), 0, 0);
}

void CKitFrameImpl::OnClosePopupMenu(CKitPopupMenu* pMenuPopup) {
  if (pMenuPopup != nullptr && globalData.IsAccessibilitySupport())
    globalData.NotifyWinEvent(EVENT_SYSTEM_MENUEND, pMenuPopup->GetSafeHwnd(), 0, 0);
  // A popup that is no longer the active one may close later than its successor opened. Clearing
  // the pointer without this comparison would lose the menu that is open now.
  if (pMenuPopup != nullptr && pMenuPopup == CKitPopupMenu::GetActiveMenu()) CKitPopupMenu::m_pActiveMenu = nullptr;
  // The manager is told of the closing even when the menu pointer is null.
  if (m_pDockManager != nullptr) m_pDockManager->OnClosePopupMenu();
}

void CKitFrameImpl::SetMenuBar(CKitMenuBar* pMenuBar) {
  if (pMenuBar != nullptr && m_pMenuBar == pMenuBar) return;  // the bar registered itself when it was made
  // A frame takes one menu bar in its life: a second, different bar asserts, while the same bar
  // given again has already returned above.
  ASSERT(m_pMenuBar == nullptr);
  m_pMenuBar = pMenuBar;
  if (m_pFrame->GetSafeHwnd() != nullptr) {
    // The handle has to be read before SetMenu takes the menu off the window. SetMenu does not
    // destroy the old menu, so the handle stays usable for filling the bar here and for
    // GetCommandName later.
    m_hDefaultMenu = ::GetMenu(m_pFrame->GetSafeHwnd());
    // The bar stands in for the frame's own menu from now on.
    ::SetMenu(m_pFrame->GetSafeHwnd(), nullptr);
  }
  // Without a window, or with a window that had no menu, there is no handle to copy from and the
  // bar is not filled here.
  if (pMenuBar != nullptr && m_hDefaultMenu != nullptr) {
    pMenuBar->OnDefaultMenuLoaded(m_hDefaultMenu);
    pMenuBar->CreateFromMenu(m_hDefaultMenu, TRUE, FALSE);
  }
  // MFC's LoadFrame keeps the frame's resource id in m_nIDHelp, so the bar learns which menu
  // resource belongs to it.
  if (pMenuBar != nullptr) pMenuBar->SetDefaultMenuResId(m_pFrame->m_nIDHelp);
}

void CKitFrameImpl::DeactivateMenu() {
  // While toolbars are being customized a pressed menu button keeps its open menu.
  if (CKitToolBar::GetCustomizeModeFlag()) return;
  if (CKitPopupMenu::GetActiveMenu() != nullptr && m_pMenuBar != nullptr) m_pMenuBar->ReleasePressedButton();
}

namespace {

// Permanent windows of this thread only: a toolbar object whose window went
// away, or one of another thread, is no one to ask.
BOOL IsLiveToolbar(CKitToolBar* pToolBar) {
  // FromHandlePermanent looks in the calling thread's handle map and makes no temporary object.
  // Getting the same pointer back therefore shows that object and window still belong together.
  return pToolBar != nullptr && pToolBar->GetSafeHwnd() != nullptr &&
         CWnd::FromHandlePermanent(pToolBar->GetSafeHwnd()) == pToolBar;
}

// Reads the key as it is at this moment; the top bit means down. Mouse clicks and the F1 test use
// this, key handling uses WasDownWithKey.
BOOL IsDown(int vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; }

// A modifier as it was when the key being handled was pressed. The keyboard
// itself may be further on: a quick Alt+F has released Alt by the time the
// F is read.
BOOL WasDownWithKey(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// The active-menu pointer can name a popup whose window is gone. IsWindow answers FALSE for a null
// handle, so one test covers both cases before a message is sent.
BOOL IsPopupAlive(CKitPopupMenu* pPopup) { return pPopup != nullptr && ::IsWindow(pPopup->GetSafeHwnd()); }

}  // namespace

// TRUE means the key is used up, FALSE that it goes on. The order decides who wins: an open popup,
// then a minimized frame, customize mode, accelerators, and last the Alt mnemonics.
// *pbProcessAccel becomes FALSE in one case alone, when a toolbar control has the focus and no
// mnemonic took the key.
BOOL CKitFrameImpl::ProcessKeyboard(int nKey, BOOL* pbProcessAccel) {
  if (pbProcessAccel != nullptr) *pbProcessAccel = TRUE;
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  if (IsPopupAlive(popup)) {
    // Sent and not posted, so the menu has acted on the key by the time this returns.
    // PreFrameCommand counts on that when it passes Escape.
    popup->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(nKey), 0);
    return TRUE;
  }
  // A minimized frame swallows the key, so no accelerator or mnemonic runs in it.
  if (m_pFrame->GetSafeHwnd() != nullptr && m_pFrame->IsIconic()) return TRUE;
  if (CKitToolBar::GetCustomizeModeFlag()) return FALSE;

  // A control inside a toolbar is a child of that toolbar: only a toolbar
  // holding the focus window needs its buttons asked.
  BOOL focusInToolbar = FALSE;
  const HWND focus = ::GetFocus();
  // The focus handle is part of the condition: with no focus window the list is not walked at all.
  // GetNext moves pos on before a continue can skip the rest.
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr && !focusInToolbar && focus;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    if (toolbar == nullptr || !::IsChild(toolbar->GetSafeHwnd(), focus) || !IsLiveToolbar(toolbar)) continue;
    for (int i = 0; i < toolbar->GetCount(); ++i) {
      CKitToolbarButton* button = toolbar->GetButton(i);
      if (button != nullptr && button->HasFocus()) {
        focusInToolbar = TRUE;
        break;
      }
    }
  }

  BYTE flags = 0;
  // The flags use the bits of an accelerator table. Ctrl+Shift+S gives 0x08 | 0x04 = 0x0C, and
  // 0x0D once FVIRTKEY is added below.
  if (WasDownWithKey(VK_CONTROL)) flags |= FCONTROL;
  if (WasDownWithKey(VK_MENU)) flags |= FALT;
  if (WasDownWithKey(VK_SHIFT)) flags |= FSHIFT;

  // With the focus in a toolbar control the accelerator tables are not asked, so that keys such as
  // Ctrl+C can reach the control.
  if (!focusInToolbar) {
    // A key the frame's tables know is left to accelerator translation.
    const BYTE virtFlags = static_cast<BYTE>(flags | FVIRTKEY);
    if (CKitKeyboardManager::IsKeyHandled(static_cast<WORD>(nKey), virtFlags, m_pFrame, TRUE)) return FALSE;
    CFrameWnd* active = m_pFrame->GetActiveFrame();
    // In an MDI frame the active child may have a table of its own. GetActiveFrame gives the frame
    // itself when there is no child, and this test then avoids asking the same frame twice.
    if (active != nullptr && active != m_pFrame &&
        CKitKeyboardManager::IsKeyHandled(static_cast<WORD>(nKey), virtFlags, active, FALSE))
      return FALSE;
  }
  // Equality, not a bit test: Alt+F matches, but Ctrl+Alt+F does not. AltGr arrives as Ctrl+Alt,
  // so typing a character with it sets off no mnemonic.
  if (flags == FALT && OnMenuChar(static_cast<UINT>(nKey))) return TRUE;
  // The key belongs to the control in the toolbar. The caller is told to skip accelerator
  // translation, which would otherwise take the key away.
  if (focusInToolbar && pbProcessAccel != nullptr) *pbProcessAccel = FALSE;
  return FALSE;
}

// The menu bar is asked first and then the toolbars in list order; the first to accept the
// character ends the search. A letter used by both therefore goes to the menu bar.
BOOL CKitFrameImpl::OnMenuChar(UINT nChar) {
  const BOOL preview = m_pDockManager != nullptr && m_pDockManager->m_bPrintPreview;
  if (!preview && m_pMenuBar != nullptr && (m_pMenuBar->GetStyle() & WS_VISIBLE) &&
      m_pMenuBar->ProcessMnemonic(nChar))
    return TRUE;
  for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
    // In print preview only the preview's own bar answers.
    if (preview && (toolbar == nullptr || !toolbar->IsKindOf(RUNTIME_CLASS(CKitPrintPreviewToolBar)))) continue;
    // The menu bar is left out here because its turn came above, under its own conditions of being
    // visible and outside print preview.
    if (!IsLiveToolbar(toolbar) || toolbar == reinterpret_cast<CKitToolBar*>(m_pMenuBar)) continue;
    if ((toolbar->GetStyle() & WS_VISIBLE) == 0) continue;
    // The list is not limited to this frame. Without this test Alt and a letter could press a
    // button on another frame's toolbar.
    if (toolbar->GetTopLevelFrame() != m_pFrame) continue;
    if (toolbar->ProcessMnemonic(nChar)) return TRUE;
  }
  return FALSE;
}

// The point is in screen coordinates and hwnd is the window the click was meant for. TRUE swallows
// the click. FALSE lets it go on, which also happens in cases where a menu has just been closed.
BOOL CKitFrameImpl::ProcessMouseClick(UINT uiMsg, CPoint pt, HWND hwnd) {
  // Customize mode or a held Alt turns a left press on a toolbar's embedded control into a drag of
  // its button. Other mouse messages skip this part.
  if (uiMsg == WM_LBUTTONDOWN && (CKitToolBar::GetCustomizeModeFlag() || IsDown(VK_MENU))) {
    for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr;) {
      auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
      if (!IsLiveToolbar(toolbar)) continue;
      CPoint client = pt;
      toolbar->ScreenToClient(&client);
      const int index = toolbar->HitTest(client);
      CKitToolbarButton* button = index >= 0 ? toolbar->GetButton(index) : nullptr;
      if (button == nullptr) continue;
      // A click meant for a control inside the toolbar starts a button drag.
      if (button->GetHwnd() != nullptr && button->GetHwnd() == hwnd && button->Rect().PtInRect(client)) {
        // The control's window would get the press, so the toolbar is sent it instead, with the
        // point in the toolbar's own client coordinates.
        toolbar->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(client.x, client.y));
        return TRUE;
      }
      // A button lies under the point but the click is not for its control, so no further toolbar
      // is searched. The popup tests below still run.
      break;
    }
  }
  // In customize mode the click goes on and no popup is closed by it.
  if (CKitToolBar::GetCustomizeModeFlag()) return FALSE;
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  if (!IsPopupAlive(popup)) return FALSE;

  const int hit = popup->HitTestPoint(pt);
  // The shadow is part of the popup's window but looks like the background. A click there closes
  // the menu and is swallowed, as the window beneath would not get it anyway.
  if (hit == CKitPopupMenu::AreaShadowRight || hit == CKitPopupMenu::AreaShadowBottom) {
    popup->SendMessage(WM_CLOSE);
    m_pFrame->SetFocus();
    return TRUE;
  }
  // A hit on another part of the popup is the popup's own business and goes on to it.
  if (hit != CKitPopupMenu::AreaOutside) return FALSE;

  CKitToolbarMenuButton* parentButton = popup->GetParentButton();
  CWnd* parentWnd = parentButton != nullptr ? parentButton->GetParentWnd() : nullptr;
  if (parentWnd != nullptr && parentWnd->GetSafeHwnd() != nullptr) {
    CPoint client = pt;
    parentWnd->ScreenToClient(&client);
    if (parentButton->Rect().PtInRect(client)) {
      // A click on the button that opened the menu only closes it.
      if (parentWnd->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar))) return TRUE;
      // A menu that is busy with a command is not closed under that command, though the click is
      // still swallowed.
      if (!popup->IsInCommand()) popup->SendMessage(WM_CLOSE);
      // Swallowing the click keeps it from the button, which could otherwise open the menu again
      // at once.
      return TRUE;
    }
    if (auto* parentBar = DYNAMIC_DOWNCAST(CKitPopupMenuBar, parentWnd)) {
      // Here the popup is a submenu and the click missed the item that opened it, so a close still
      // waiting in the parent menu is carried out now.
      parentBar->CloseDelayedSubMenu();
      if (auto* parentPopup = DYNAMIC_DOWNCAST(CKitPopupMenu, parentBar->GetParent())) {
        const int parentHit = parentPopup->HitTestPoint(pt);
        // The click is on the parent menu itself, which gets it and deals with its submenu.
        if (parentHit == CKitPopupMenu::AreaItems || parentHit == CKitPopupMenu::AreaLogo ||
            parentHit == CKitPopupMenu::AreaTearOffStrip)
          return FALSE;
        if (parentHit == CKitPopupMenu::AreaShadowRight || parentHit == CKitPopupMenu::AreaShadowBottom) {
          // The parent's shadow is treated like the popup's own shadow above: close, give the
          // focus to the frame, swallow.
          parentPopup->SendMessage(WM_CLOSE);
          m_pFrame->SetFocus();
          return TRUE;
        }
      }
    }
  }
  // From here the click is outside the popup and not on a live part of its parent. A menu running
  // a command is left open.
  if (popup->IsInCommand()) return FALSE;
  popup->SendMessage(WM_CLOSE);
  CWnd* focus = CWnd::GetFocus();
  // OnShowPopupMenu may have given the focus to the bar that opened the menu, so it returns to the
  // frame now. The click itself goes on: clicking into the document both closes the menu and
  // places the caret.
  if (focus != nullptr && focus->IsKindOf(RUNTIME_CLASS(CKitToolBar))) m_pFrame->SetFocus();
  return FALSE;
}

namespace {

// Whether a move outside the open menus still belongs to them: over a menu
// title of the bar the outermost menu came from (the menu bar), where the
// open menu follows the pointer to the next title.
bool OverAnotherMenuTitle(CKitPopupMenu* popup, CPoint ptScreen) {
  CKitPopupMenuBar* menuBar = popup->GetMenuBar();
  CKitToolBar* dest = menuBar ? menuBar->FindDestBar(ptScreen) : nullptr;
  // One return covers two cases: no bar under the point gives false, and another popup's menu bar
  // gives true, so that moves over parent menus still arrive.
  if (!dest || dest->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar))) return dest != nullptr;
  CPoint client = ptScreen;
  dest->ScreenToClient(&client);
  auto* title = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, dest->GetButton(dest->HitTest(client)));
  // A disabled title does not count, so a move over it is swallowed like one over the background.
  return title && !(title->m_nStyle & TBBS_DISABLED);
}

}  // namespace

// TRUE swallows the move. Outside customize mode and with a menu open, that happens when the point
// is outside the active popup and over no other menu title or popup bar.
BOOL CKitFrameImpl::ProcessMouseMove(CPoint pt) {
  if (CKitToolBar::GetCustomizeModeFlag()) return FALSE;
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  if (!IsPopupAlive(popup)) return FALSE;
  CRect rect;
  popup->GetWindowRect(&rect);
  // This tests the innermost popup alone; its parent menus are found by OverAnotherMenuTitle.
  if (rect.PtInRect(pt)) return FALSE;
  // Outside every open menu the move is swallowed, so nothing else reacts
  // to the mouse while a menu is open; over another menu title of the bar
  // the menus came from it goes on, and that menu opens in place of this one.
  return !OverAnotherMenuTitle(popup, pt);
}

// Bit 30 of lParam is set when the key was already down, so a held F1 counts once. With Shift,
// Ctrl or Alt it is an ordinary key and goes through ProcessKeyboard.
BOOL CKitFrameImpl::IsF1HelpKey(const MSG* pMsg) {
  return pMsg != nullptr && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 && (pMsg->lParam & (1L << 30)) == 0 &&
         !IsDown(VK_SHIFT) && !IsDown(VK_CONTROL) && !IsDown(VK_MENU);
}

BOOL CKitFrameImpl::OnShowPopupMenu(CKitPopupMenu* pMenuPopup, CFrameWnd* /*pWndFrame*/) {
  // FALSE refuses the menu during a smart docking drag. The test stands before the assignment
  // below, so the active menu stays as it was.
  if (m_pDockManager != nullptr && m_pDockManager->IsSmartDockingStarted()) return FALSE;
  // From here key and mouse filtering follow this popup. A null pointer clears the active menu.
  CKitPopupMenu::m_pActiveMenu = pMenuPopup;
  if (IsAddRemoveButtonsPopup(pMenuPopup)) FillAddRemoveButtonsMenu(pMenuPopup);
  if (pMenuPopup == nullptr || CKitToolBar::GetCustomizeModeFlag()) return TRUE;
  // The bar the menu chain started from takes the focus, so that keys keep
  // reaching the menus.
  CKitBaseControlBar* bar = nullptr;
  // Each step up overwrites bar, so the last value wins: the bar under the outermost menu. For a
  // submenu of File the first step finds the File menu's popup bar and the second the menu bar.
  for (CKitPopupMenu* current = pMenuPopup; current != nullptr && current->GetParentButton() != nullptr;
       current = current->GetParentPopupMenu())
    bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, current->GetParentButton()->GetParentWnd());
  // Floating bars do not take the focus, and a bar that has it already is not given it again.
  if (bar != nullptr && !bar->IsKindOf(RUNTIME_CLASS(CKitPopupMenuBar)) && bar->IsDocked() &&
      CWnd::GetFocus() != bar)
    bar->SetFocus();
  return TRUE;
}

// ---- state -------------------------------------------------------------------

BOOL CKitFrameImpl::OnLoadFrame() {
  // Before the window exists only the icon size is read: the bars are made
  // at that size from the start.
  CKitWorkspace* workspace = KitGetWorkspaceNoAssert();
  // Without a workspace there is no registry path to read from, and the answer is FALSE.
  return workspace != nullptr && CKitToolBar::LoadLargeIconsState(workspace->GetRegSectionPath());
}

void CKitFrameImpl::LoadStateOnLoad() {
  if (CKitWorkspace* workspace = KitGetWorkspaceNoAssert()) workspace->LoadState(nullptr, this);
}

// Writes the stored position into cs before the window is made. Where nothing is stored, or no
// workspace exists, cs stays as it came.
void CKitFrameImpl::RestorePosition(CREATESTRUCT& cs) {
  CKitWorkspace* workspace = KitGetWorkspaceNoAssert();
  if (workspace == nullptr || cs.hInstance == nullptr) return;
  // A window left to the default place and size has no rectangle yet.
  const bool placed = cs.x != CW_USEDEFAULT && cs.cx != CW_USEDEFAULT;
  // CW_USEDEFAULT is the smallest int, so adding two of them would overflow; such a window starts
  // from an empty rectangle. Otherwise x 100 and width 800 give a right edge of 900.
  CRect rect = placed ? CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy) : CRect(0, 0, 0, 0);
  int flags = 0;
  int showCmd = SW_SHOWNORMAL;
  if (!workspace->LoadWindowPlacement(rect, flags, showCmd)) return;
  // Any stored state but maximized opens as a normal window, so a frame does not come back
  // minimized.
  if (showCmd != SW_SHOWMAXIMIZED) showCmd = SW_SHOWNORMAL;
  if (CWinApp* app = AfxGetApp()) {
    const int start = app->m_nCmdShow;
    // A start that asks for a minimized or maximized window, as a shortcut can, wins over the
    // stored state.
    if (start != SW_SHOWMINIMIZED && start != SW_SHOWMAXIMIZED && start != SW_MINIMIZE && start != SW_SHOWMINNOACTIVE)
      app->m_nCmdShow = showCmd;
  }
  CRect work;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // The nearest monitor is taken, so a frame stored on a screen that has been unplugged still gets
  // a real work area.
  HMONITOR monitor = ::MonitorFromPoint(rect.TopLeft(), MONITOR_DEFAULTTONEAREST);
  if (monitor != nullptr && ::GetMonitorInfo(monitor, &mi)) {
    work = mi.rcWork;
  } else {
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  }
  // A maximized frame is created over the work area of its own monitor, so that it is maximized
  // there. The stored rectangle served just to find that monitor.
  if (showCmd == SW_SHOWMAXIMIZED) {
    cs.x = work.left;
    cs.y = work.top;
    cs.cx = work.Width();
    cs.cy = work.Height();
    return;
  }
  CRect visible;
  // The corner moves into the work area but the size stays whole. With a work area of 0 to 1920, a
  // stored left of -50 and width of 800 give x 0 and cx 800. A rectangle wholly outside changes
  // nothing, and the frame opens where cs already said.
  if (visible.IntersectRect(&rect, &work)) {
    cs.x = visible.left;
    cs.y = visible.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
  }
}

void CKitFrameImpl::StoreWindowPlacement() {
  CKitWorkspace* workspace = KitGetWorkspaceNoAssert();
  // The window must still exist, so this has to run before the frame is destroyed.
  if (workspace == nullptr || m_pFrame->GetSafeHwnd() == nullptr) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  if (!m_pFrame->GetWindowPlacement(&wp)) return;
  // A frame closed while minimized is stored as normal, in step with what RestorePosition accepts.
  if (wp.showCmd != SW_SHOWMAXIMIZED) wp.showCmd = SW_SHOWNORMAL;
  // The placement is in work-area coordinates; the stored rectangle is in
  // the screen's.
  CRect work;
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  CRect rect(wp.rcNormalPosition);
  // With a taskbar 40 pixels high along the top, work.top is 40, and a normal position with top
  // 100 is stored as 140.
  rect.OffsetRect(work.left, work.top);
  workspace->StoreWindowPlacement(rect, static_cast<int>(wp.flags), static_cast<int>(wp.showCmd));
}

void CKitFrameImpl::OnCloseFrame() {
  ASSERT(m_pFrame != nullptr);
  // The layout saved is always the normal one.
  if (m_fullScreenMgr.IsFullScreen()) m_fullScreenMgr.RestoreState(m_pFrame);
  CKitWorkspace* workspace = KitGetWorkspaceNoAssert();
  if (workspace == nullptr) return;
  // Both this call and the placement below come after full screen has been left, so neither
  // records the full-screen layout. Leaving full screen happens even without a workspace.
  workspace->OnClosingMainFrame(this);
  StoreWindowPlacement();
}

void CKitFrameImpl::LoadDockState(LPCTSTR lpszProfileName) {
  // SaveDockState passes the same pair of profile name and resource id. The two calls have to
  // agree, or the saved layout is not found again.
  if (m_pDockManager != nullptr) m_pDockManager->LoadState(lpszProfileName, m_nIDDefaultResource);
}

void CKitFrameImpl::SaveDockState(LPCTSTR lpszProfileName) {
  if (m_pDockManager != nullptr) m_pDockManager->SaveState(lpszProfileName, m_nIDDefaultResource);
}

// The MFC state object is ignored: the manager applies the state it holds itself, so its own
// loading has to come first.
void CKitFrameImpl::SetDockState(const CDockState& /*state*/) {
  if (m_pDockManager != nullptr) m_pDockManager->ApplyLoadedState();
}
BOOL CKitFrameImpl::IsDockStateValid(const CDockState& /*state*/) { return TRUE; }

void CKitFrameImpl::BuildToolbarsSubmenu(CMenu* pMenu) {
  if (pMenu == nullptr || m_pDockManager == nullptr) return;
  m_pDockManager->BuildControlBarsMenu(*pMenu, TRUE);
  m_pDockManager->m_bContextMenuOpen = TRUE;
}

// ---- user-defined and torn-off toolbars ------------------------------------------

namespace {
constexpr DWORD kToolbarStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_HIDE_INPLACE;
// Added through SetBarStyle once the window exists, on top of the styles it has by then. New,
// reloaded and torn-off toolbars all get the same set.
constexpr DWORD kToolbarBarStyle = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
// The string resource that CreateNewToolBar shows when the id range is full; the number of
// toolbars allowed is formatted into it.
constexpr UINT kTooManyToolbars = 16243;
}  // namespace

// Sets the id range and the registry path that the other user toolbar calls work with. An end of
// -1 means no user toolbars and leaves earlier values alone. With no entry given the workspace's
// section is used, and without a workspace the path is empty.
void CKitFrameImpl::InitUserToolbars(LPCTSTR lpszRegEntry, UINT uiUserToolbarFirst, UINT uiUserToolbarLast) {
  ASSERT(uiUserToolbarLast >= uiUserToolbarFirst);
  if (uiUserToolbarFirst == static_cast<UINT>(-1) || uiUserToolbarLast == static_cast<UINT>(-1)) return;
  m_uiUserToolbarFirst = uiUserToolbarFirst;
  m_uiUserToolbarLast = uiUserToolbarLast;
  if (lpszRegEntry != nullptr) {
    m_strControlBarRegEntry = lpszRegEntry;
  } else if (CKitWorkspace* workspace = KitGetWorkspaceNoAssert()) {
    m_strControlBarRegEntry = workspace->GetRegSectionPath();
  } else {
    m_strControlBarRegEntry.Empty();
  }
}

// The class has to be creatable at run time and derive from CKitToolBar, since new objects are
// cast to that type. A null class keeps the former one.
void CKitFrameImpl::SetNewUserToolBarRTC(CRuntimeClass* pClass) {
  ASSERT(pClass != nullptr);
  if (pClass != nullptr) m_pUserToolbarRTC = pClass;
}

// Judged by the control id alone, not by the list, so a toolbar without a window is not counted as
// user-defined.
BOOL CKitFrameImpl::IsUserDefinedToolbar(const CKitToolBar* pToolBar) const {
  if (pToolBar == nullptr || pToolBar->GetSafeHwnd() == nullptr) return FALSE;
  const UINT id = static_cast<UINT>(pToolBar->GetDlgCtrlID());
  return id >= m_uiUserToolbarFirst && id <= m_uiUserToolbarLast;
}

CKitToolBar* CKitFrameImpl::GetUserToolbarByIndex(int iIndex) const {
  // FindIndex gives null past the end of the list, so that case needs no test of its own; a
  // negative index is caught here.
  POSITION pos = iIndex >= 0 ? m_listUserToolbars.FindIndex(iIndex) : nullptr;
  return pos != nullptr ? static_cast<CKitToolBar*>(m_listUserToolbars.GetAt(pos)) : nullptr;
}

void CKitFrameImpl::SetupUserToolbarsMenu(CMenu& menu, UINT uiViewUserToolbarCmdFirst,
                                          UINT uiViewUserToolbarCmdLast) {
  for (UINT i = 0; i < menu.GetMenuItemCount();) {
    const UINT id = menu.GetMenuItemID(static_cast<int>(i));
    // Items in the command range stand for toolbars by offset: with a first command of 5000, item
    // 5002 names the toolbar at index 2. A submenu reports its id as -1, which lies above a usual
    // range, and is stepped over.
    if (id < uiViewUserToolbarCmdFirst || id > uiViewUserToolbarCmdLast) {
      ++i;
      continue;
    }
    CKitToolBar* toolbar = GetUserToolbarByIndex(static_cast<int>(id - uiViewUserToolbarCmdFirst));
    if (toolbar == nullptr) {
      // The next item moves up into this place.
      if (!menu.DeleteMenu(i, MF_BYPOSITION)) ++i;
      continue;
    }
    CString name;
    toolbar->GetWindowText(name);
    // The text changes but the id stays, so the command still leads to the same list index.
    menu.ModifyMenu(i, MF_BYPOSITION | MF_STRING, id, name);
    ++i;
  }
}

UINT CKitFrameImpl::GetFreeCtrlBarID(UINT uiFirstID, UINT uiLastID, const CObList& lstCtrlBars) {
  if (uiFirstID == static_cast<UINT>(-1) || uiLastID == static_cast<UINT>(-1) || uiLastID < uiFirstID) return 0;
  // A range of 100 to 109 has room for 10 bars. Once the list holds 10, the answer is 0, which
  // stands for no free id.
  if (static_cast<UINT>(lstCtrlBars.GetCount()) >= uiLastID - uiFirstID + 1) return 0;
  // The lowest free id wins: with 100, 101 and 103 taken the result is 102. The last id cannot be
  // -1 here, so ++id passes the end of the range and does not wrap round to 0.
  for (UINT id = uiFirstID; id <= uiLastID; ++id) {
    BOOL used = FALSE;
    for (POSITION pos = lstCtrlBars.GetHeadPosition(); pos != nullptr && !used;) {
      auto* bar = DYNAMIC_DOWNCAST(CWnd, lstCtrlBars.GetNext(pos));
      // A bar without a window has no control id and blocks none, though it still counts towards
      // the limit above.
      used = bar != nullptr && bar->GetSafeHwnd() != nullptr && static_cast<UINT>(bar->GetDlgCtrlID()) == id;
    }
    if (!used) return id;
  }
  return 0;
}

CKitToolBar* CKitFrameImpl::CreateNewToolBar(LPCTSTR lpszName) {
  ASSERT(lpszName != nullptr);
  const UINT id = GetFreeCtrlBarID(m_uiUserToolbarFirst, m_uiUserToolbarLast, m_listUserToolbars);
  if (id == 0) {
    // The limit is the size of the range; with user toolbars off there is
    // room for none.
    const BOOL off = m_uiUserToolbarFirst == static_cast<UINT>(-1) || m_uiUserToolbarLast == static_cast<UINT>(-1) ||
                     m_uiUserToolbarLast < m_uiUserToolbarFirst;
    const int limit = off ? 0 : static_cast<int>(m_uiUserToolbarLast - m_uiUserToolbarFirst + 1);
    CKitLocalResource scope;
    CString format, text;
    format.LoadString(kTooManyToolbars);
    text.Format(format, limit);
    AfxMessageBox(text, MB_ICONINFORMATION);
    return nullptr;
  }
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, m_pUserToolbarRTC->CreateObject());
  // Until it joins the list no one else owns the toolbar, so a failure has to delete it here.
  // Deleting null does nothing.
  if (toolbar == nullptr || !toolbar->Create(m_pFrame, kToolbarStyle, id)) {
    TRACE("Failed to create a new toolbar!\n");
    delete toolbar;
    return nullptr;
  }
  toolbar->SetWindowText(lpszName != nullptr ? lpszName : "");
  toolbar->SetBarStyle(toolbar->GetBarStyle() | kToolbarBarStyle);
  toolbar->SetEnabledAlignment(CBRS_ALIGN_ANY);
  // It starts floating with its corner at the middle of the screen.
  CRect rect;
  toolbar->GetWindowRect(&rect);
  // Just the corner is moved and the size is kept. With a full-screen width of 1920 and a left
  // edge of 10, the shift is 950 and the bar starts at 960.
  rect.OffsetRect(::GetSystemMetrics(SM_CXFULLSCREEN) / 2 - rect.left, ::GetSystemMetrics(SM_CYFULLSCREEN) / 2 - rect.top);
  toolbar->FloatControlBar(rect, DOCK_BY_NONE, TRUE);
  toolbar->m_nMRUWidth = 32767;
  m_pFrame->RecalcLayout(TRUE);
  // From here the frame owns the toolbar and its destructor deletes it. The entry also marks the
  // id as used for the next GetFreeCtrlBarID.
  m_listUserToolbars.AddTail(toolbar);
  return toolbar;
}

// Works just for toolbars in the user list; any other pointer gives FALSE and is left untouched.
BOOL CKitFrameImpl::DeleteToolBar(CKitToolBar* pToolBar) {
  POSITION pos = pToolBar != nullptr ? m_listUserToolbars.Find(pToolBar) : nullptr;
  if (pos == nullptr) return FALSE;
  // The entry goes before the object is discarded, so the list does not point to it afterwards.
  // Later toolbars move down one index, which shifts the commands that SetupUserToolbarsMenu gives
  // them.
  m_listUserToolbars.RemoveAt(pos);
  // A deleted toolbar must not come back at the next start.
  pToolBar->RemoveStateFromRegistry(m_strControlBarRegEntry, -1, static_cast<UINT>(-1));
  KitDiscardToolbar(pToolBar);
  m_pFrame->RecalcLayout(TRUE);
  return TRUE;
}

namespace {
BOOL HoldsBarWithId(const CObList& list, UINT id) {
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    // The plain cast relies on the list holding nothing but toolbars; CreateNewToolBar and
    // LoadUserToolbars both check the type before they add one.
    auto* bar = static_cast<CKitToolBar*>(list.GetNext(pos));
    if (bar->GetSafeHwnd() != nullptr && static_cast<UINT>(bar->GetDlgCtrlID()) == id) return TRUE;
  }
  return FALSE;
}
}  // namespace

void CKitFrameImpl::LoadUserToolbars() {
  ASSERT(m_pUserToolbarRTC != nullptr);
  if (m_uiUserToolbarFirst == static_cast<UINT>(-1) || m_uiUserToolbarLast == static_cast<UINT>(-1)) return;
  for (UINT id = m_uiUserToolbarFirst; id <= m_uiUserToolbarLast && id != static_cast<UINT>(-1); ++id) {
    // A second load keeps the bars of the first: one bar per id.
    if (HoldsBarWithId(m_listUserToolbars, id)) continue;
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, m_pUserToolbarRTC->CreateObject());
    // The window is made before it is known whether this id has a stored state, because LoadState
    // is called on a finished toolbar. Ids without one are undone below.
    if (toolbar == nullptr || !toolbar->Create(m_pFrame, kToolbarStyle, id)) {
      TRACE("Failed to create a new toolbar!\n");
      delete toolbar;
      continue;
    }
    // Ids without a stored state make no toolbar.
    if (!toolbar->LoadState(m_strControlBarRegEntry, -1, static_cast<UINT>(-1))) {
      // The window goes first, while the object is still whole. Left to the CWnd destructor, the
      // derived class would no longer get its destroy messages.
      toolbar->DestroyWindow();
      delete toolbar;
      continue;
    }
    toolbar->SetBarStyle(toolbar->GetBarStyle() | kToolbarBarStyle);
    toolbar->SetEnabledAlignment(CBRS_ALIGN_ANY);
    // Reloaded toolbars are docked, with no dock bar or place named, whereas CreateNewToolBar lets
    // a new one float.
    if (m_pDockManager != nullptr) m_pDockManager->DockControlBar(toolbar, 0, nullptr);
    m_listUserToolbars.AddTail(toolbar);
  }
}

void CKitFrameImpl::SaveUserToolbars(BOOL bFrameBarsOnly) {
  for (POSITION pos = m_listUserToolbars.GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = static_cast<CKitToolBar*>(m_listUserToolbars.GetNext(pos));
    if (toolbar->GetSafeHwnd() == nullptr) continue;
    // With bFrameBarsOnly set, a toolbar that now stands under another top-level frame is passed
    // over.
    if (bFrameBarsOnly && toolbar->GetTopLevelFrame() != m_pFrame) continue;
    // The path and both -1 arguments match those in LoadUserToolbars and DeleteToolBar; change
    // them together, or stored toolbars are neither found nor removed.
    toolbar->SaveState(m_strControlBarRegEntry, -1, static_cast<UINT>(-1));
  }
}

void CKitFrameImpl::AddTearOffToolbar(CKitToolBar* pToolBar) {
  ASSERT(pToolBar != nullptr);
  // The list owns its toolbars, so a second entry for the same one would make the destructor
  // delete it twice.
  if (pToolBar != nullptr && m_listTearOffToolbars.Find(pToolBar) == nullptr) m_listTearOffToolbars.AddTail(pToolBar);
}

BOOL CKitFrameImpl::RemoveTearOffToolbar(CKitToolBar* pToolBar) {
  POSITION pos = pToolBar != nullptr ? m_listTearOffToolbars.Find(pToolBar) : nullptr;
  if (pos == nullptr) return FALSE;
  // The toolbar is taken off the list but not deleted, so the caller is responsible for it from
  // now on.
  m_listTearOffToolbars.RemoveAt(pos);
  return TRUE;
}

CString CKitFrameImpl::GetTearOffBase() {
  CKitWorkspace* workspace = KitGetWorkspaceNoAssert();
  // The name is joined on without a separator, so the section path has to bring its own. Numbered
  // entries add a dash and an index, as in ControlBars-TearOff-0.
  return (workspace != nullptr ? workspace->GetRegSectionPath() : CString()) + "ControlBars-TearOff";
}

void CKitFrameImpl::SaveTearOffMenus(BOOL bFrameBarsOnly) {
  const CString base = GetTearOffBase();
  // Old entries are cleared from 0 up to the first that cannot be deleted. If three bars were
  // saved before and one is saved now, entries 1 and 2 would otherwise come back at the next load.
  for (int n = 0;; ++n) {
    CString key;
    key.Format("%s-%d", static_cast<LPCTSTR>(base), n);
    if (!KitDeleteRegistryState(key)) break;
  }
  int n = 0;
  for (POSITION pos = m_listTearOffToolbars.GetHeadPosition(); pos != nullptr;) {
    auto* toolbar = static_cast<CKitToolBar*>(m_listTearOffToolbars.GetNext(pos));
    if (toolbar->GetSafeHwnd() == nullptr) continue;
    if (bFrameBarsOnly && toolbar->GetTopLevelFrame() != m_pFrame) continue;
    // A hidden torn-off toolbar is not saved and so is gone at the next start.
    if ((toolbar->GetStyle() & WS_VISIBLE) == 0) continue;
    CString key;
    key.Format("%s-%d", static_cast<LPCTSTR>(base), n);
    CString name;
    toolbar->GetWindowText(name);
    const CObject* state = toolbar;
    // Loading stops at the first index it cannot read: a bar whose values
    // did not all reach the registry takes no index, and the next bar
    // writes over what it left.
    const BOOL written = KitSaveRegistryState(key, [&](CKitRegistry& reg) {
      return reg.Write("ID", static_cast<int>(toolbar->GetDlgCtrlID())) && reg.Write("Name", name) &&
             reg.Write("State", state);
    });
    if (!written) continue;
    // The index moves on only after a full write, which leaves no gaps. The bar's own state goes
    // under the same base and number as its entry, where LoadTearOffMenus looks for it.
    toolbar->SaveState(base, n++, static_cast<UINT>(-1));
  }
}

void CKitFrameImpl::LoadTearOffMenus() {
  // Loading replaces the torn-off bars already there, unlike LoadUserToolbars, which keeps its
  // own.
  while (!m_listTearOffToolbars.IsEmpty())
    KitDiscardToolbar(static_cast<CKitToolBar*>(m_listTearOffToolbars.RemoveHead()));
  const CString base = GetTearOffBase();
  for (int n = 0;; ++n) {
    CString key;
    key.Format("%s-%d", static_cast<LPCTSTR>(base), n);
    int id = 0;
    CString name;
    CObject* made = nullptr;
    // Only a toolbar class may come out of the stored state: any other
    // class is damaged data, refused before an object is made.
    const BOOL read = KitLoadRegistryState(key, [&](CKitRegistry& reg) {
      return reg.Read("ID", id) && reg.Read("Name", name) &&
             reg.ReadObjectOf("State", RUNTIME_CLASS(CKitToolBar), made);
    });
    // The first index that cannot be read ends the loop, which is why SaveTearOffMenus numbers its
    // entries without gaps.
    if (!read) break;
    auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, made);
    if (toolbar == nullptr || !toolbar->Create(m_pFrame, kToolbarStyle, static_cast<UINT>(id))) {
      TRACE("Failed to create a new toolbar!\n");
      // made is deleted and not toolbar, because toolbar is null when the cast failed while the
      // object may exist. No list holds it yet.
      delete made;
      break;
    }
    toolbar->SetWindowText(name);
    toolbar->SetBarStyle(toolbar->GetBarStyle() | kToolbarBarStyle);
    toolbar->SetEnabledAlignment(CBRS_ALIGN_ANY);
    m_listTearOffToolbars.AddTail(toolbar);
    // The state is read with the index of this entry and before docking, so the bar is complete
    // when the manager receives it.
    toolbar->LoadState(base, n, static_cast<UINT>(-1));
    if (m_pDockManager != nullptr) m_pDockManager->DockControlBar(toolbar, 0, nullptr);
  }
}

// ---- the "Add or Remove Buttons" list -----------------------------------------------

namespace {

// Both 0 and -1 stand for no command, and the list shows them under the one value kNoCommand.
UINT ListedCommandOf(UINT id) { return id == 0 || id == static_cast<UINT>(-1) ? CKitFrameImpl::kNoCommand : id; }

BOOL IsListableButton(const CKitToolbarButton* pButton) {
  return pButton != nullptr && !(pButton->m_nStyle & TBBS_SEPARATOR) &&
         !pButton->IsKindOf(RUNTIME_CLASS(CCustomizeButton));
}

// The toolbar's buttons as present items, each at its index on the bar.
std::vector<CKitFrameImpl::AddRemoveItem> ListPresentButtons(const CKitToolBar* pToolBar,
                                                             const CKitFrameImpl::CommandNamer& name) {
  std::vector<CKitFrameImpl::AddRemoveItem> items;
  // Skipped buttons still use up their index: a button, a separator and a button give items at 0
  // and 2. Item indices are therefore places on the bar, not in the list.
  for (int i = 0; i < pToolBar->GetCount(); ++i) {
    const CKitToolbarButton* button = pToolBar->GetButton(i);
    if (!IsListableButton(button)) continue;
    CString text = button->m_strText;
    // A button that shows just an image has no text and is named after its command.
    if (text.IsEmpty()) text = name(button->m_nID);
    items.push_back({button->m_nID, button->GetImageIndex(), text, button->m_bUserImage, i, TRUE, FALSE});
  }
  return items;
}

// The buttons of the reset list that are not listed, as absent items at
// their positions in that list. A palette button whose commands hold a
// listed one stands on the bar under another command: it is not gone.
std::vector<CKitFrameImpl::AddRemoveItem> ListRemovedButtons(const CKitToolBar* pToolBar,
                                                             const std::function<bool(UINT)>& listed,
                                                             const CKitFrameImpl::CommandNamer& name) {
  std::vector<CKitFrameImpl::AddRemoveItem> items;
  int position = 0;
  // The position is counted in the loop header, so entries skipped by continue count too, and an
  // item's index is its true place in the reset list.
  for (POSITION pos = pToolBar->GetOrigResetButtons().GetHeadPosition(); pos != nullptr; ++position) {
    auto* button = DYNAMIC_DOWNCAST(CKitToolbarButton, pToolBar->GetOrigResetButtons().GetNext(pos));
    // The caller decides what listed means: ListAddRemoveButtons checks its own vector,
    // BuildAddRemoveButtonsMenu asks the customize button class.
    if (!IsListableButton(button) || listed(button->m_nID)) continue;
    // A group's button stands for the commands of its drop-down toolbar:
    // one that shows another of them now is listed under that command
    // already. A group gone from the bar is listed, to be brought back.
    if (auto* group = DYNAMIC_DOWNCAST(CKitDropDownToolbarButton, button);
        group != nullptr && group->GetDropDownToolBar() != nullptr) {
      const CKitToolBar* commands = group->GetDropDownToolBar();
      BOOL shown = FALSE;
      for (int i = 0; i < commands->GetCount() && !shown; ++i)
        if (const CKitToolbarButton* command = commands->GetButton(i)) shown = listed(command->m_nID);
      if (shown) continue;
    }
    if (auto* menuButton = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, button); menuButton && menuButton->IsMenuPaletteMode()) {
      BOOL shown = FALSE;
      for (POSITION sub = menuButton->GetCommands().GetHeadPosition(); sub != nullptr && !shown;)
        shown = listed(static_cast<CKitToolbarButton*>(menuButton->GetCommands().GetNext(sub))->m_nID);
      if (shown) continue;
    }
    items.push_back({button->m_nID, button->GetImageIndex(), name(button->m_nID), button->m_bUserImage, position,
                     FALSE, FALSE});
  }
  return items;
}

CString FrameworkString(UINT id, const char* fallback) {
  CKitLocalResource scope;
  CString text;
  // The fallback text serves when the resources do not hold the string.
  if (!text.LoadString(id)) text = fallback;
  return text;
}

}  // namespace

BOOL CKitFrameImpl::SetCustomizeTarget(CWnd* pToolBar) {
  // Any window that is not a toolbar clears the target, since the cast then gives null.
  CKitCustomizeMenuButton::SetTargetToolBar(DYNAMIC_DOWNCAST(CKitToolBar, pToolBar));
  return TRUE;
}

CWnd* CKitFrameImpl::GetCustomizeTarget() { return CKitCustomizeMenuButton::GetTargetToolBar(); }

CString CKitFrameImpl::DefaultCommandName(UINT uiCmd) {
  CString text;
  if (uiCmd == 0 || uiCmd == static_cast<UINT>(-1) || !text.LoadString(uiCmd)) return CString();
  // An MFC command string holds the status text, a newline and the tooltip. "Open a
  // document\nOpen" gives "Open"; a string without a newline is used whole.
  const int newline = text.Find('\n');
  return newline >= 0 ? text.Mid(newline + 1) : text;
}

CString CKitFrameImpl::GetCommandName(UINT uiCmd) const {
  HMENU menu = m_hDefaultMenu;
  // m_hDefaultMenu is unset when SetMenuBar found no window menu; the bar's own default menu is
  // then searched.
  if (menu == nullptr && m_pMenuBar != nullptr) menu = m_pMenuBar->GetDefaultMenu();
  CString text;
  if (menu != nullptr && CKitMenuBar::FindMenuItemText(menu, uiCmd, text)) {
    // Menu text loses its shortcut and its mnemonic mark: "&Open...\tCtrl+O" becomes "Open...". If
    // nothing is left, the command's string resource gives the name.
    const int tab = text.Find('\t');
    if (tab >= 0) text = text.Left(tab);
    text.Remove('&');
    if (!text.IsEmpty()) return text;
  }
  return DefaultCommandName(uiCmd);
}

std::vector<CKitFrameImpl::AddRemoveItem> CKitFrameImpl::ListAddRemoveButtons(const CKitToolBar* pToolBar,
                                                                             const CommandNamer& name) {
  std::vector<AddRemoveItem> items;
  if (pToolBar == nullptr) return items;
  items = ListPresentButtons(pToolBar, name);
  const size_t present = items.size();
  std::vector<UINT> listed;
  // The ids are collected raw, before they are mapped to kNoCommand below, because the reset
  // buttons are compared by raw id too.
  for (const AddRemoveItem& item : items) listed.push_back(item.nID);
  const auto isListed = [&listed](UINT id) { return std::find(listed.begin(), listed.end(), id) != listed.end(); };
  for (const AddRemoveItem& item : ListRemovedButtons(pToolBar, isListed, name)) {
    // Absent buttons go in at their reset position, in rising order. With A and C on the bar and
    // A, B, C in the reset list, B has position 1 and the result is A, B, C. A position past the
    // end is appended.
    if (static_cast<size_t>(item.nIndex) <= items.size()) {
      items.insert(items.begin() + item.nIndex, item);
    } else {
      items.push_back(item);
    }
  }
  for (AddRemoveItem& item : items) item.nID = ListedCommandOf(item.nID);
  // The separator appears only if the bar has listed buttons, but the reset entry below comes even
  // for an empty bar.
  if (present > 0) items.push_back({0, -1, CString(), FALSE, -1, FALSE, TRUE});
  items.push_back({kNoCommand, -1, FrameworkString(16300, "&Reset Toolbar"), FALSE, kResetIndex, TRUE, FALSE});
  return items;
}

// Recognized by its place in the chain: an options menu of kind 1, below it the add or remove
// entry, and below that this list. A parent without an opening button skips the text test and is
// judged by the menu kind.
BOOL CKitFrameImpl::IsAddRemoveButtonsPopup(CKitPopupMenu* pMenuPopup) {
  CKitPopupMenu* parent = pMenuPopup != nullptr ? pMenuPopup->GetParentPopupMenu() : nullptr;
  if (parent == nullptr) return FALSE;
  if (const CKitToolbarMenuButton* button = parent->GetParentButton();
      button != nullptr && button->m_strText.Find(FrameworkString(17018, "&Add or Remove Buttons")) < 0)
    return FALSE;
  const CKitPopupMenu* options = parent->GetParentPopupMenu();
  return options != nullptr && options->GetMenuKind() == 1;
}

void CKitFrameImpl::FillAddRemoveButtonsMenu(CKitPopupMenu* pMenuPopup) {
  CKitPopupMenu* parent = pMenuPopup != nullptr ? pMenuPopup->GetParentPopupMenu() : nullptr;
  CKitPopupMenu* options = parent != nullptr ? parent->GetParentPopupMenu() : nullptr;
  if (options == nullptr) return;
  CKitToolBar* target = nullptr;
  // An options menu with an opening button comes from a toolbar's customize button; one without
  // comes from a floating frame, and its owner then leads to the toolbar.
  if (CKitToolbarMenuButton* opener = options->GetParentButton()) {
    auto* chevron = DYNAMIC_DOWNCAST(CCustomizeButton, opener);
    if (chevron == nullptr) return;
    // The list's one placeholder item names the toolbar by its control id.
    const CKitToolbarMenuButton* placeholder = pMenuPopup->GetMenuItem(0);
    char* end = nullptr;
    const long id = placeholder != nullptr ? std::strtol(placeholder->m_strText, &end, 10) : 0;
    // The whole text has to be a number: "120" is taken, "12a" is not. An empty text also leaves
    // end at the terminator and so needs its own test.
    if (placeholder != nullptr && end != nullptr && *end == '\0' && !placeholder->m_strText.IsEmpty()) {
      for (POSITION pos = CKitToolBar::GetAllToolbars().GetHeadPosition(); pos != nullptr && target == nullptr;) {
        auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, CKitToolBar::GetAllToolbars().GetNext(pos));
        if (toolbar != nullptr && toolbar->GetSafeHwnd() != nullptr && toolbar->GetDlgCtrlID() == id &&
            toolbar->IsAddRemoveButtonsEnabled())
          target = toolbar;
      }
    }
    // With no usable id, or no enabled toolbar carrying it, the toolbar that holds the customize
    // button is meant.
    if (target == nullptr) target = chevron->m_pParentToolBar;
  } else {
    // The options menu of a floating toolbar's caption.
    auto* miniFrame = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, options->GetOwner());
    if (miniFrame == nullptr) return;
    target = DYNAMIC_DOWNCAST(CKitToolBar, miniFrame->GetControlBar());
  }
  if (target == nullptr) return;

  // Done only now, with the placeholder read and the target known. The early returns above leave
  // the menu as it was.
  pMenuPopup->RemoveAllItems();
  // BuildAddRemoveButtonsMenu reads this target, so it is set before the hook below can lead
  // there.
  SetCustomizeTarget(target);
  CKitCustomizeMenuButton::m_mapPresentCommands.RemoveAll();
  const CommandNamer name = [this](UINT id) { return GetCommandName(id); };
  int added = 0;
  for (const AddRemoveItem& item : ListPresentButtons(target, name)) {
    const UINT id = item.nID;
    // The map takes the raw id, which is what the removed buttons are checked by; the menu item
    // itself shows the mapped command.
    CKitCustomizeMenuButton::m_mapPresentCommands.SetAt(id, id);
    CKitCustomizeMenuButton button(ListedCommandOf(id), nullptr, item.iImage, item.strText, item.bUserImage);
    button.SetItemIndex(item.nIndex, TRUE);
    // Counts the items that really went in, so the separator below has something to divide from
    // the reset entry.
    if (pMenuPopup->InsertItem(button) >= 0) ++added;
  }
  pMenuPopup->SetMenuKind(0);
  // The hook runs between the bar's buttons and the reset entry, so what it appends stands above
  // the reset entry.
  CallShowAddRemoveButtonsHook(pMenuPopup, target->GetResourceID());
  if (added > 0) pMenuPopup->InsertSeparator();
  CKitCustomizeMenuButton reset(kNoCommand, nullptr, -1, FrameworkString(16300, "&Reset Toolbar"));
  reset.SetItemIndex(kResetIndex, TRUE);
  pMenuPopup->InsertItem(reset);
}

BOOL CKitFrameImpl::CallShowAddRemoveButtonsHook(CKitPopupMenu* pMenuPopup, UINT uiToolbarID) {
  CKitToolbarFrameHooks* hooks = CKitToolbarFrameHooks::Of(m_pFrame);
  // A frame without hooks gives FALSE, and the menu goes on with the present buttons alone.
  return hooks != nullptr && hooks->OnShowAddRemoveButtonsMenu(pMenuPopup, uiToolbarID);
}

void CKitFrameImpl::BuildAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT /*uiToolbarID*/) {
  auto* toolbar = DYNAMIC_DOWNCAST(CKitToolBar, GetCustomizeTarget());
  // This relies on FillAddRemoveButtonsMenu having set the target; without one the menu is left as
  // it is.
  if (toolbar == nullptr || pMenuPane == nullptr) return;
  const CommandNamer name = [this](UINT id) { return GetCommandName(id); };
  const auto isListed = [](UINT id) { return CKitCustomizeMenuButton::IsCommandPresent(id); };
  for (const AddRemoveItem& item : ListRemovedButtons(toolbar, isListed, name)) {
    CKitCustomizeMenuButton button(ListedCommandOf(item.nID), nullptr, item.iImage, item.strText, item.bUserImage);
    button.SetItemIndex(item.nIndex, FALSE);
    // The item is tried at its reset position first. If the menu refuses that place, for instance
    // because it is shorter, the item goes to the end.
    if (pMenuPane->InsertItem(button, item.nIndex) < 0) pMenuPane->InsertItem(button);
  }
}

// ---- the framework frames' shared message handling ---------------------------------

void CKitFrameImpl::TrackAltAlone(const MSG& msg, BOOL bPopupOpen) {
  // m_bAltAlone tells whether Alt has been the only input since its first press. Alt pressed and
  // released keeps it TRUE; Alt+F, or Alt with a click, makes it FALSE. Mouse moves and key
  // releases do not change it here, and the release handling in PreTranslateFrameMessage reads and
  // clears it.
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (msg.wParam == VK_MENU || msg.wParam == VK_LMENU || msg.wParam == VK_RMENU) {
        // Held down it repeats: the press that counts is the first. Alt
        // that closes an open menu ends the menu there.
        if ((msg.lParam & 0x40000000) == 0) m_bAltAlone = !bPopupOpen;
      } else {
        m_bAltAlone = FALSE;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
      m_bAltAlone = FALSE;
      break;
    default:
      break;
  }
}

// There are three answers: TRUE for a message that is finished, FALSE for one that must skip
// accelerator translation but still be delivered, and kPassOn for the usual path.
int CKitFrameImpl::PreTranslateFrameMessage(MSG* pMsg, BOOL bKeepAccelerators) {
  BOOL translate = TRUE;
  CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu();
  const BOOL popupAlive = popup != nullptr && ::IsWindow(popup->GetSafeHwnd());
  // Runs before the switch, so a message that is swallowed further down is still counted. The
  // popup state was taken before any handler could close the menu.
  TrackAltAlone(*pMsg, popupAlive);
  switch (pMsg->message) {
    case WM_SYSKEYDOWN:
    case WM_CONTEXTMENU:
      if (popupAlive && pMsg->wParam == VK_MENU) {
        // The press is used up by closing the menu. TrackAltAlone has set m_bAltAlone to FALSE for
        // it, so the release does not move the focus to the menu bar.
        popup->SendMessage(WM_CLOSE);
        return TRUE;
      }
      if (ProcessKeyboard(static_cast<int>(pMsg->wParam))) return TRUE;
      break;
    case WM_SYSKEYUP: {
      const BOOL f10 = pMsg->wParam == VK_F10 && (::GetKeyState(VK_CONTROL) & 0x8000) == 0 &&
                       (::GetKeyState(VK_SHIFT) & 0x8000) == 0;
      if (m_pMenuBar != nullptr && (pMsg->wParam == VK_MENU || f10)) {
        // Alt (or F10) alone moves the focus to the menu bar and back; an Alt
        // that served a click, a drag or another key only ends there.
        const BOOL alone = f10 || m_bAltAlone;
        m_bAltAlone = FALSE;
        // A second Alt gives the focus back to the frame, whether or not Alt was pressed alone.
        if (CWnd::GetFocus() == m_pMenuBar) {
          m_pFrame->SetFocus();
        } else if (alone && (pMsg->lParam & 0x20000000) == 0) {
          m_pMenuBar->SetFocus();
        }
        // Swallowed in each case, because Windows would otherwise start its own menu mode when Alt
        // is released.
        return TRUE;
      }
      if (popupAlive) return TRUE;
      break;
    }
    case WM_KEYDOWN:
      // A plain F1 bypasses ProcessKeyboard, so an open menu does not swallow it and help can
      // start. With bKeepAccelerators the null pointer leaves translate TRUE.
      if (!IsF1HelpKey(pMsg) &&
          ProcessKeyboard(static_cast<int>(pMsg->wParam), bKeepAccelerators ? nullptr : &translate))
        return TRUE;
      if (pMsg->wParam == VK_ESCAPE) {
        // Escape gets here only if no popup took it, and it ends one thing per press: full screen
        // first, then a docking drag, then a captured slider.
        if (m_fullScreenMgr.IsFullScreen()) {
          m_fullScreenMgr.RestoreState(m_pFrame);
          return TRUE;
        }
        // Escape while smart docking markers show cancels the drag.
        if (m_pDockManager != nullptr && m_pDockManager->IsSmartDockingStarted()) {
          if (CKitSmartDockingManager* smart = m_pDockManager->GetSmartDockingManagerNoCreate())
            smart->CancelSmartDocking();
          return TRUE;
        }
        CWnd* capture = CWnd::GetCapture();
        if (capture != nullptr && capture->IsKindOf(RUNTIME_CLASS(CKitSlider))) {
          capture->SendMessage(WM_CANCELMODE);
          return TRUE;
        }
      }
      // A toolbar control has the focus: FALSE sends the key there without a try at the
      // accelerators.
      if (!translate) return FALSE;
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP: {
      // Non-client messages carry screen coordinates, so no conversion is needed. The casts to
      // short keep the sign on monitors left of the primary one: 0xFF38 is -200, not 65336.
      const CPoint pt(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
      if (ProcessMouseClick(pMsg->message, pt, pMsg->hwnd)) return TRUE;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // These points are relative to pMsg->hwnd, while ProcessMouseClick expects the screen's, so
      // they are converted first.
      CPoint pt(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
      ::ClientToScreen(pMsg->hwnd, &pt);
      if (ProcessMouseClick(pMsg->message, pt, pMsg->hwnd)) return TRUE;
      // The click closed the window it was meant for.
      if (!::IsWindow(pMsg->hwnd)) return TRUE;
      break;
    }
    case WM_MOUSEMOVE: {
      CPoint pt(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
      ::ClientToScreen(pMsg->hwnd, &pt);
      if (ProcessMouseMove(pt)) return TRUE;
      break;
    }
    default:
      break;
  }
  return kPassOn;
}

// TRUE means the command ends here, with bResult as its result; FALSE lets the frame route it as
// usual.
BOOL CKitFrameImpl::PreFrameCommand(WPARAM wParam, BOOL& bResult) {
  bResult = TRUE;
  if (HIWORD(wParam) == 1) {
    // From an accelerator: counted, and kept from running while a popup
    // menu is open (the Escape closes it instead).
    const UINT id = LOWORD(wParam);
    CKitToolBar::AddCommandUsage(id);
    // An open menu takes the Escape, and the command is dropped. A minimized frame swallows the
    // key as well, so accelerators do nothing there.
    if (ProcessKeyboard(VK_ESCAPE, nullptr)) return TRUE;
    if (KitGetFramesManagers().pUserToolsManager != nullptr && KitGetFramesManagers().pUserToolsManager->InvokeTool(id)) return TRUE;
  }
  bResult = FALSE;
  // In customize mode commands stop here with a FALSE result, so a click on a button edits it and
  // does not run it.
  return CKitToolBar::GetCustomizeModeFlag();
}

void CKitFrameImpl::DestroyChildWindows(HWND frame, HWND hwndKeep) {
  // The handles are collected first, because destroying a window while walking its siblings would
  // break the chain.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(frame, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if (child != hwndKeep) children.push_back(child);
  // Destroying one child can take others along or move them to another parent, so each handle is
  // checked again just before its turn.
  for (HWND child : children)
    if (::IsWindow(child) && ::GetParent(child) == frame) ::DestroyWindow(child);
}

// ---- the View menu's bars and context help ---------------------------------------------

void CKitFrameImpl::UpdateViewBarItem(CCmdUI* pCmdUI) {
  CKitBaseControlBar* bar = m_pDockManager != nullptr ? m_pDockManager->FindControlBarById(pCmdUI->m_nID, TRUE) : nullptr;
  if (bar == nullptr) {
    // The id names no bar of this manager, so another handler gets the chance to update the item.
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

COleClientItem* CKitFrameImpl::GetInPlaceActiveItem(CFrameWnd* pFrame) {
  // Each step may come to nothing: no active frame, no view, or a document that is not an OLE one.
  // All of these give null, which means no active item.
  CFrameWnd* active = pFrame != nullptr ? pFrame->GetActiveFrame() : nullptr;
  CView* view = active != nullptr ? active->GetActiveView() : nullptr;
  if (view == nullptr) return nullptr;
  auto* doc = DYNAMIC_DOWNCAST(COleDocument, view->GetDocument());
  return doc != nullptr ? doc->GetInPlaceActiveItem(view) : nullptr;
}

void CKitFrameImpl::AfterFrameMenuUpdate(HMENU hMenuAlt, COleClientItem* pInPlaceItem) {
  if (m_pMenuBar == nullptr || (m_pMenuBar->GetStyle() & WS_VISIBLE) == 0) return;
  // With a visible menu bar the window's own menu is taken off again after an update. An object
  // being edited in place is the exception, as its menu has to show on the frame.
  if (pInPlaceItem != nullptr && pInPlaceItem->GetInPlaceWindow() != nullptr)
    ::SetMenu(m_pFrame->GetSafeHwnd(), hMenuAlt);
  else
    ::SetMenu(m_pFrame->GetSafeHwnd(), nullptr);
}

BOOL CKitFrameImpl::ToggleViewBar(UINT nID) {
  CKitBaseControlBar* bar = m_pDockManager != nullptr ? m_pDockManager->FindControlBarById(nID, TRUE) : nullptr;
  // FALSE tells the caller that the id is no bar here, so the command can go on to others.
  if (bar == nullptr) return FALSE;
  bar->ShowControlBar((bar->GetStyle() & WS_VISIBLE) == 0, FALSE, FALSE);
  return TRUE;
}

void CKitFrameImpl::EnterContextHelp(BOOL& bInContextHelp, const std::function<void()>& runContextHelp) {
  bInContextHelp = TRUE;
  // The toolbars enter help mode before the frame does, and only if the frame is able to follow.
  if (!m_pFrame->m_bHelpMode && m_pFrame->CanEnterHelpMode()) CKitToolBar::SetHelpMode(TRUE);
  runContextHelp();
  // The frame's own mode decides once the call is over: if it did not stay in help mode, the
  // toolbars leave it too.
  if (!m_pFrame->m_bHelpMode) CKitToolBar::SetHelpMode(FALSE);
  bInContextHelp = FALSE;
}
