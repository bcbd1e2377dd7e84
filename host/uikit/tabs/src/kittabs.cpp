// Tabbed bars, outlook bar, tasks pane and toolbox: run-time classes and
// what the tab windows ask of their tabbed bar.
#include "kittabs.h"

IMPLEMENT_DYNCREATE(CKitBaseTabbedBar, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CKitTabbedControlBar, CKitBaseTabbedBar)
IMPLEMENT_DYNCREATE(CKitDockingCBWrapper, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CKitTabbedToolbar, CKitToolBar)
IMPLEMENT_DYNCREATE(CKitCaptionBar, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitOutlookBar, CKitBaseTabbedBar)
IMPLEMENT_DYNCREATE(CKitOutlookBarPane, CKitToolBar)
IMPLEMENT_DYNCREATE(CKitOutlookButton, CKitToolbarButton)
IMPLEMENT_DYNCREATE(CKitTask, CObject)
IMPLEMENT_DYNCREATE(CKitTasksGroup, CObject)
IMPLEMENT_DYNCREATE(CKitTasksPane, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CKitToolBoxEx, CKitTasksPane)
IMPLEMENT_DYNCREATE(CKitToolBox, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CKitToolBoxPage, CWnd)
IMPLEMENT_DYNCREATE(CKitToolBoxButton, CObject)

BOOL CKitBaseTabbedBar::AddTab(CWnd* pNewBar, BOOL bVisible, BOOL bSetActive, BOOL bDetachable) {
  if (m_pTabWnd == nullptr || pNewBar == nullptr) return FALSE;
  if (auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, pNewBar)) {
    bar->OnBeforeChangeParent(m_pTabWnd, TRUE);
    bar->SetParent(m_pTabWnd);
  }
  if (auto* docking = DYNAMIC_DOWNCAST(CKitDockingControlBar, pNewBar)) docking->EnableGripper(FALSE);
  CString label;
  pNewBar->GetWindowText(label);
  if (!m_pTabWnd->AddTab(pNewBar, label, (UINT)-1, bDetachable)) return FALSE;
  const int index = m_pTabWnd->GetTabsNum() - 1;
  if (HICON icon = reinterpret_cast<HICON>(pNewBar->SendMessage(WM_GETICON, ICON_SMALL, 0)))
    m_pTabWnd->SetTabHicon(index, icon);
  m_pTabWnd->EnableTabDetach(index, bDetachable);
  if (!bVisible)
    m_pTabWnd->ShowTab(index, FALSE, TRUE);
  else if (bSetActive)
    m_pTabWnd->SetActiveTab(index);
  return TRUE;
}

BOOL CKitBaseTabbedBar::RemoveControlBar(CWnd* pBar) {
  if (m_pTabWnd == nullptr || pBar == nullptr) return FALSE;
  const int index = m_pTabWnd->GetTabFromHwnd(pBar->GetSafeHwnd());
  if (index < 0) return FALSE;
  m_pTabWnd->RemoveTab(index);
  return TRUE;
}

void CKitBaseTabbedBar::FollowActiveTabCaption(const CString& strLabel) {
  SetWindowText(strLabel);
  CWnd* redraw = IsDocked() ? static_cast<CWnd*>(this) : GetParent();
  if (redraw != nullptr) redraw->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void CKitTabbedControlBar::FollowActiveTabStyle(CKitBaseControlBar* pActiveBar) {
  const DWORD closable = pActiveBar->GetControlBarStyle() & BAR_STYLE_CLOSE;
  SetControlBarStyle((GetControlBarStyle() & ~BAR_STYLE_CLOSE) | closable);
}

void CKitOutlookBarPane::OnEraseWorkArea(CDC* pDC, CRect rectWorkArea) {
  if (pDC && m_clrBackColor != (COLORREF)-1) pDC->FillSolidRect(rectWorkArea, m_clrBackColor);
}
