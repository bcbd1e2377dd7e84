// The framework's single-document frame.
#include "kitframewnd.h"

#include <vector>

#include <win/assert.h>

#include "kitdocking.h"
#include "kitglobals.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitprintpreview.h"
#include "kitsmartdocking.h"
#include "kitstartup.h"
#include "kitusertools.h"

// Runs a single-document frame whose bars are laid out by a dock manager instead of by MFC.
// Messages arrive through the map, WindowProc and the virtual overrides; menu, command and
// saved-state work is passed to m_frameImpl, and bar layout to m_dockManager. A layout has two
// steps: the bars take their places, then the client pane gets the space they leave. Both steps
// can be reached again from inside a layout, so they are guarded by flags. On destruction, layout
// is switched off before the child windows go.
IMPLEMENT_DYNCREATE(CKitFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CKitFrameWnd, CFrameWnd)
  ON_WM_SIZE()
  ON_WM_SIZING()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_ACTIVATE()
  ON_WM_MENUCHAR()
  ON_WM_ACTIVATEAPP()
  ON_WM_GETMINMAXINFO()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_REBAR, OnUpdateBarMenu)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarToggle)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarToggle)
  ON_COMMAND_EX(ID_VIEW_REBAR, OnBarToggle)
END_MESSAGE_MAP()

CKitFrameWnd::CKitFrameWnd() : m_frameImpl(this) {
  m_dockManager.Create(this);
  m_frameImpl.SetDockManager(&m_dockManager);
}

BOOL CKitFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  m_dockManager.Create(this);
  m_frameImpl.SetDockManager(&m_dockManager);
  // Comes before the base call, so that whatever the restore changes in cs is used when the window
  // is created.
  m_frameImpl.RestorePosition(cs);
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CKitFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_frameImpl.m_nIDDefaultResource = nIDResource;
  m_frameImpl.OnLoadFrame();
  if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  // State is loaded only onto a frame whose window exists; a failed creation has already returned.
  m_frameImpl.LoadStateOnLoad();
  return TRUE;
}

// ---- layout ------------------------------------------------------------------------

void CKitFrameWnd::AdjustDockingLayout(HDWP hdwp) {
  // A call that arrives while the manager is still adjusting is dropped, which keeps the layout
  // from recursing.
  if (m_dockManager.IsInAdjustLayout()) return;
  m_dockManager.AdjustDockingLayout(hdwp);
  AdjustClientArea();
  // With no bars showing, RecalcLayout takes its other branch and lets the print preview or the
  // base class lay out the frame.
  if (m_dockManager.AreAllBarsHidden()) RecalcLayout(TRUE);
}

void CKitFrameWnd::AdjustClientArea() {
  CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
  if (pane == nullptr) return;
  CRect rect;
  m_dockManager.GetClientAreaBounds(rect);
  // m_rectBorder is the border space MFC keeps for an in-place active object. With bounds of (0,
  // 50, 800, 600) and a top border of 20, the pane's area becomes (0, 70, 800, 600).
  rect.left += m_rectBorder.left;
  rect.top += m_rectBorder.top;
  rect.right -= m_rectBorder.right;
  rect.bottom -= m_rectBorder.bottom;
  // May enlarge the rectangle for the pane's own window borders, so it must follow the subtraction
  // and precede the placing.
  pane->CalcWindowRect(rect, adjustBorder);
  // There are no splitter windows here: a pane clips its children too.
  pane->ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  // Below the bars.
  pane->SetWindowPos(&CWnd::wndBottom, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE);
}

void CKitFrameWnd::RecalcLayout(BOOL bNotify) {
  // The flag is MFC's own and stops nested layouts; without a window there is nothing to lay out.
  if (m_bInRecalcLayout || !GetSafeHwnd()) return;
  m_bInRecalcLayout = TRUE;
  if (!m_bMinimized) {
    if (!m_dockManager.IsInPrintPreview() && !m_dockManager.AreAllBarsHidden()) {
      m_dockManager.RecalcLayout(bNotify);
      AdjustClientArea();
    } else if (!KitLayOutPrintPreview(this, m_dockManager, bNotify)) {
      // The base RecalcLayout returns at once while this flag is set, so it has to be cleared
      // before that call.
      m_bInRecalcLayout = FALSE;
      CFrameWnd::RecalcLayout(bNotify);
      AdjustClientArea();
    }
  }
  m_bInRecalcLayout = FALSE;
}

void CKitFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  CFrameWnd* top = KitGetTopLevelFrame(this);
  // Leaving the preview passes null, so the top-level frame does not hold on to a preview that has
  // ended.
  if (auto* main = DYNAMIC_DOWNCAST(CKitFrameWnd, top)) main->SetPrintPreviewFrame(bPreview ? this : nullptr);
  // Must be set before the layouts below, because RecalcLayout picks its branch by asking the
  // manager whether a preview is on.
  m_dockManager.SetPrintPreviewMode(bPreview);
  // The framework's bars are the dock manager's: MFC must not toggle them.
  const DWORD states = pState != nullptr ? pState->dwStates : 0;
  CFrameWnd::OnSetPreviewMode(bPreview, pState);
  if (pState != nullptr) pState->dwStates = states;
  AdjustDockingLayout();
  RecalcLayout(TRUE);
}

void CKitFrameWnd::OnSize(UINT nType, int cx, int cy) {
  // Set before the base OnSize, which can call RecalcLayout; that method leaves a minimized frame
  // alone.
  m_bMinimized = nType == SIZE_MINIMIZED;
  // Floating toolbars go with a minimized frame and come back with it.
  m_dockManager.ShowFloatingFrames(!m_bMinimized);
  if (!m_bMinimized && nType != SIZE_MAXIMIZED && !m_bWasMaximized) {
    // An ordinary resize: the manager's own re-layout waits for the frame's.
    m_dockManager.m_bFrameSizing = TRUE;
    CFrameWnd::OnSize(nType, cx, cy);
    AdjustDockingLayout();
    m_dockManager.m_bFrameSizing = FALSE;
    return;
  }
  CFrameWnd::OnSize(nType, cx, cy);
  // Maximizing arrives as SIZE_MAXIMIZED and sets m_bWasMaximized below. The later SIZE_RESTORED
  // finds the flag still set, skips the ordinary path above, gets a full layout here and then
  // clears the flag.
  if (nType == SIZE_MAXIMIZED || (nType == SIZE_RESTORED && m_bWasMaximized)) RecalcLayout(TRUE);
  m_bWasMaximized = nType == SIZE_MAXIMIZED;
}

void CKitFrameWnd::OnSizing(UINT fwSide, LPRECT pRect) {
  CFrameWnd::OnSizing(fwSide, pRect);
  AdjustDockingLayout();
}

// ---- input ----------------------------------------------------------------------------

BOOL CKitFrameWnd::PreTranslateMessage(MSG* pMsg) {
  const int result = m_frameImpl.PreTranslateFrameMessage(pMsg, FALSE);
  // Any value other than kPassOn is final, whether it means handled or not, and the base class
  // then never sees the message.
  if (result != CKitFrameImpl::kPassOn) return result;
  return CFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CKitFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  BOOL result = FALSE;
  if (m_frameImpl.PreFrameCommand(wParam, result)) return result;
  return CFrameWnd::OnCommand(wParam, lParam);
}

BOOL CKitFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The normal MFC command route goes first; the bars' context menu commands get only what that
  // route left unhandled.
  if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_dockManager.ProcessControlBarContextMenuCommand(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CKitFrameWnd::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
  if (m_frameImpl.OnMenuChar(nChar)) return static_cast<LRESULT>(0xFFFF0002u);
  return CFrameWnd::OnMenuChar(nChar, nFlags, pMenu);
}

void CKitFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) {
    // Losing activation ends menu use, except during toolbar customizing, when the menu is left as
    // it is.
    if (!CKitToolBar::GetCustomizeModeFlag()) m_frameImpl.DeactivateMenu();
  } else if (nState == WA_CLICKACTIVE) {
    UpdateWindow();
  }
}

LRESULT CKitFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
  // Floating bars are windows of their own: they hear the idle update too.
  m_dockManager.SendMessageToMiniFrames(WM_IDLEUPDATECMDUI, 0, 0);
  // The base handler itself: going through the window procedure again would
  // find this handler in the map and call it for ever.
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  return 0;
}

BOOL CKitFrameWnd::ShowControlBars(BOOL bShow) {
  const BOOL result = m_dockManager.ShowAllBars(bShow);
  AdjustDockingLayout();
  return result;
}

void CKitFrameWnd::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CFrameWnd::OnActivateApp(bActive, dwThreadID);
  // Floating toolbars hide while the application is inactive.
  m_dockManager.ShowFloatingFrames(bActive);
}

void CKitFrameWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CFrameWnd::OnGetMinMaxInfo(lpMMI);
  // Runs after the base class so that the full-screen manager has the last word on the limits.
  m_frameImpl.m_fullScreenMgr.OnGetMinMaxInfo(lpMMI);
}

void CKitFrameWnd::OnUpdateBarMenu(CCmdUI* pCmdUI) { m_frameImpl.UpdateViewBarItem(pCmdUI); }

BOOL CKitFrameWnd::OnBarToggle(UINT nID) { return m_frameImpl.ToggleViewBar(nID); }

// ---- menus ----------------------------------------------------------------------------

COleClientItem* CKitFrameWnd::GetInPlaceActiveItem() { return CKitFrameImpl::GetInPlaceActiveItem(this); }

void CKitFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  CFrameWnd::OnUpdateFrameMenu(hMenuAlt);
  m_frameImpl.AfterFrameMenuUpdate(hMenuAlt, GetInPlaceActiveItem());
}

void CKitFrameWnd::DelayUpdateFrameMenu(HMENU hMenuAlt) {
  // Updates the menu at once; the base call afterwards still records the handle for MFC's own
  // update at idle time.
  OnUpdateFrameMenu(hMenuAlt);
  CFrameWnd::DelayUpdateFrameMenu(hMenuAlt);
}

BOOL CKitFrameWnd::OnSetMenu(HMENU hmenu) {
  CKitMenuBar* menuBar = GetMenuBar();
  if (menuBar == nullptr) return FALSE;
  // A null handle means the default menu. Without a menu bar the method has already returned FALSE
  // and changed nothing.
  menuBar->CreateFromMenu(hmenu != nullptr ? hmenu : m_frameImpl.m_hDefaultMenu, FALSE, FALSE);
  return TRUE;
}

LRESULT CKitFrameWnd::OnSetMenu(WPARAM wParam, LPARAM lParam) {
  OnSetMenu(reinterpret_cast<HMENU>(wParam));
  // The menu has gone to the menu bar, so the default handling is given a null handle in its
  // place.
  return DefWindowProc(WM_MDISETMENU, 0, lParam);
}

BOOL CKitFrameWnd::NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) {
  return m_frameImpl.NegotiateBorderSpace(m_dockManager, nBorderCmd, lpRectBorder);
}

// ---- context help --------------------------------------------------------------------

void CKitFrameWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  if (CKitFrameImpl::IsContextHelpRequest(dwData, m_bInContextHelp))
    EnterContextHelp();
  else
    CFrameWnd::WinHelp(dwData, nCmd);
}

void CKitFrameWnd::HtmlHelp(DWORD_PTR dwData, UINT nCmd) {
  if (CKitFrameImpl::IsContextHelpRequest(dwData, m_bInContextHelp))
    EnterContextHelp();
  else
    CFrameWnd::HtmlHelp(dwData, nCmd);
}

void CKitFrameWnd::EnterContextHelp() {
  // OnContextHelp is handed over as a callback, so m_frameImpl decides when it runs.
  m_frameImpl.EnterContextHelp(m_bInContextHelp, [this] { OnContextHelp(); });
}

// ---- popup menus ---------------------------------------------------------------------

BOOL CKitFrameWnd::ShowPopupMenu(CKitPopupMenu* pMenuPopup) {
  // A FALSE here refuses the menu, and no notification is sent.
  if (!m_frameImpl.OnShowPopupMenu(pMenuPopup, this)) return FALSE;
  // A menu that was already shown is not announced again; a null pointer still goes on to
  // OnShowPopupMenu.
  if (pMenuPopup != nullptr && pMenuPopup->WasShown()) return TRUE;
  return OnShowPopupMenu(pMenuPopup);
}

BOOL CKitFrameWnd::OnShowPopupMenu(CKitPopupMenu* pMenuPopup) {
  CKitFrameImpl::NotifyPopupMenuShown(pMenuPopup);
  return TRUE;
}

BOOL CKitFrameWnd::OnMenuTornOff(CKitPopupMenu* pMenuPopup, CKitToolBar* pBar) { return OnTearOffMenu(pMenuPopup, pBar); }

BOOL CKitFrameWnd::AddTearOffToolbar(CKitToolBar* pBar) {
  m_frameImpl.AddTearOffToolbar(pBar);
  return pBar != nullptr;
}

BOOL CKitFrameWnd::OnShowAddRemoveButtonsMenu(CKitPopupMenu* pMenuPane, UINT uiToolbarID) {
  m_frameImpl.BuildAddRemoveButtonsMenu(pMenuPane, uiToolbarID);
  return TRUE;
}

void CKitFrameWnd::OnClosePopupMenu(CKitPopupMenu* pMenuPopup) { m_frameImpl.OnClosePopupMenu(pMenuPopup); }

// ---- lifetime ---------------------------------------------------------------------------

void CKitFrameWnd::OnClose() {
  if (m_pPreviewFrame != nullptr) {
    // A preview shown by this frame closes first; the frame stays open.
    CFrameWnd* preview = m_pPreviewFrame;
    // Cleared before the message is sent, so the next close request takes the ordinary path below.
    m_pPreviewFrame = nullptr;
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    return;
  }
  // Must come before the base OnClose, which can destroy the window and its bars.
  m_frameImpl.OnCloseFrame();
  CFrameWnd::OnClose();
}

void CKitFrameWnd::OnDestroy() {
  // A shared table belongs to someone else and is left alone. The frame's own table is destroyed
  // and its handle cleared, so nothing uses it afterwards.
  if (m_hAccelTable != nullptr && !m_bSharedAccel) {
    ::DestroyAcceleratorTable(m_hAccelTable);
    m_hAccelTable = nullptr;
  }
  m_dockManager.m_bEnableLayout = FALSE;
  // The children go while nothing lays them out any more.
  CKitFrameImpl::DestroyChildWindows(GetSafeHwnd(), nullptr);
  CFrameWnd::OnDestroy();
}

LRESULT CKitFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // These messages are tested before the message map is searched, and the handler's result goes
  // straight back to the sender.
  if (message == DIRIRAREVI_POPUPMENU) return OnToolbarContextMenu(wParam, lParam);
  if (message == DIRIRAREVI_CREATE) return OnToolbarCreateNew(wParam, lParam);
  if (message == DIRIRAREVI_DELETE) return OnToolbarDelete(wParam, lParam);
  // No accessibility objects are offered.
  if (message == KITM_GETOBGECT) return 0;
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CKitFrameWnd::OnToolbarCreateNew(WPARAM /*wParam*/, LPARAM lParam) {
  NV_ASSERT(lParam != 0, "a new toolbar needs a name");
  // The sender passes the name as a string pointer in lParam and gets the outcome of the creation
  // as the message result.
  return reinterpret_cast<LRESULT>(m_frameImpl.CreateNewToolBar(reinterpret_cast<LPCTSTR>(lParam)));
}

LRESULT CKitFrameWnd::OnToolbarDelete(WPARAM /*wParam*/, LPARAM lParam) {
  // The cast is unchecked, so lParam must point to a live CKitToolBar.
  return m_frameImpl.DeleteToolBar(reinterpret_cast<CKitToolBar*>(lParam));
}

LRESULT CKitFrameWnd::OnToolbarContextMenu(WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign, since screen coordinates are negative left of or above the
  // primary monitor: a low word of 0xFFF6 gives -10, not 65526.
  const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  // FromHandle may return a temporary wrapper, so the pointer must not be stored beyond this
  // message.
  return OnShowControlBarsPopupMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point);
}

LRESULT CKitFrameWnd::OnRelayoutDockBars(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  m_dockManager.RelayoutDockBars();
  return 0;
}
