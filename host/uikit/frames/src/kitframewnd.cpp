// The framework frame's docking duties.
#include "kitframewnd.h"
#include "kitsmartdocking.h"

#include "kitdocking.h"
#include "kitstartup.h"

IMPLEMENT_DYNCREATE(CKitFrameWnd, CFrameWnd)

CFrameWnd* g_pKitTopLevelFrame = nullptr;

CFrameWnd* KitGetTopLevelFrame(const CWnd* pWnd) {
  if (g_pKitTopLevelFrame != nullptr) return g_pKitTopLevelFrame;
  return pWnd != nullptr && pWnd->GetSafeHwnd() ? pWnd->GetTopLevelFrame() : nullptr;
}

BEGIN_MESSAGE_MAP(CKitFrameWnd, CFrameWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CKitFrameWnd::CKitFrameWnd() { m_dockManager.Create(this); }

void CKitFrameWnd::AdjustDockingLayout(HDWP hdwp) {
  m_dockManager.AdjustDockingLayout(hdwp);
  // The view takes what the bars left.
  if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) {
    CRect client;
    m_dockManager.GetClientAreaBounds(client);
    view->MoveWindow(client);
  }
}

void CKitFrameWnd::RecalcLayout(BOOL bNotify) {
  if (m_bInRecalcLayout || !GetSafeHwnd()) return;
  m_bInRecalcLayout = TRUE;
  m_dockManager.RecalcLayout(bNotify);
  if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) {
    CRect client;
    m_dockManager.GetClientAreaBounds(client);
    view->MoveWindow(client);
  }
  m_bInRecalcLayout = FALSE;
}

BOOL CKitFrameWnd::OnMoveMiniFrame(CWnd* pFrame) { return m_dockManager.OnMiniFrameMove(pFrame); }

void CKitFrameWnd::OnSize(UINT nType, int cx, int cy) {
  // The frame's own re-layout runs with the manager told it is sizing, so
  // that nested layout requests wait for it; not while minimized, maximized
  // or just leaving the maximized state.
  const BOOL leavingMaximized = m_bWasMaximized && nType != SIZE_MAXIMIZED;
  const BOOL marks = nType != SIZE_MINIMIZED && nType != SIZE_MAXIMIZED && !leavingMaximized;
  m_bWasMaximized = nType == SIZE_MAXIMIZED;
  if (marks) m_dockManager.m_bFrameSizing = TRUE;
  CFrameWnd::OnSize(nType, cx, cy);
  if (marks) {
    m_dockManager.m_bFrameSizing = FALSE;
    AdjustDockingLayout();
  }
  // Floating toolbars go with a minimized frame and come back with it.
  m_dockManager.ShowFloatingFrames(nType != SIZE_MINIMIZED);
}

void CKitFrameWnd::OnDestroy() {
  m_dockManager.m_bEnableLayout = FALSE;
  CFrameWnd::OnDestroy();
}

BOOL CKitFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_dockManager.ProcessControlBarContextMenuCommand(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CKitFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == DIRIRAREVI_POPUPMENU) {
    const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    return OnShowControlBarsPopupMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point);
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CKitFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_dockManager.IsSmartDockingStarted()) {
    if (CKitSmartDockingManager* smart = m_dockManager.GetSmartDockingManagerNoCreate()) smart->CancelSmartDocking();
    return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(pMsg);
}
