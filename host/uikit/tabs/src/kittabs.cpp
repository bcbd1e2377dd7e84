// Tabbed bars, outlook bar, tasks pane and toolbox: run-time classes and
// what the tab windows ask of their tabbed bar; the docking wrapper.
#include "kittabs.h"

#include <win/assert.h>

#include "kitframes.h"
#include "kitregistry.h"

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

BOOL CKitBaseTabbedBar::FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide) {
  if (m_pTabWnd == nullptr || pBar == nullptr) return FALSE;
  CString label;
  pBar->GetWindowText(label);
  if (label.IsEmpty() && m_pTabWnd->GetTabLabel(nTabID, label)) pBar->SetWindowText(label);
  m_pTabWnd->RemoveTab(nTabID);
  if (nDockMethod == DOCK_BY_MOUSE) m_pTabWnd->SendMessage(WM_LBUTTONUP);
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, pBar);
  if (bar == nullptr) return FALSE;
  bar->FloatControlBar(bar->GetRecentDockInfo().m_rectRecentFloatingRect, nDockMethod, !bHide);
  return TRUE;
}

void CKitBaseTabbedBar::DestroyEmpty() {
  if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE))) {
    mini->RemoveControlBar(this, TRUE);
    return;
  }
  UndockControlBar(FALSE);
  DestroyWindow();
}

void CKitBaseTabbedBar::ReplaceBySingleTab(int nDockMethod) {
  auto* remaining = m_pTabWnd != nullptr ? DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pTabWnd->GetTabWnd(0)) : nullptr;
  if (remaining == nullptr) return;
  CWnd* mini = GetParentMiniFrame(TRUE);
  CWnd* newParent = mini != nullptr ? mini : static_cast<CWnd*>(GetDockSiteFrameWnd());
  if (newParent == nullptr) return;
  CRect rect;
  GetWindowRect(rect);
  newParent->ScreenToClient(rect);
  remaining->SetParent(newParent);
  if (!ReplaceControlBar(remaining, nDockMethod, TRUE)) {
    remaining->SetParent(m_pTabWnd);
    return;
  }
  remaining->SetBarAlignment(GetCurrentAlignment());
  m_pTabWnd->RemoveTab(0);
  remaining->EnableGripper(TRUE);
  remaining->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  remaining->ShowControlBar(TRUE, FALSE, FALSE);
  ShowWindow(SW_HIDE);
  newParent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CKitTabbedControlBar::FollowActiveTabStyle(CKitBaseControlBar* pActiveBar) {
  const DWORD closable = pActiveBar->GetControlBarStyle() & BAR_STYLE_CLOSE;
  SetControlBarStyle((GetControlBarStyle() & ~BAR_STYLE_CLOSE) | closable);
}

// ------------------------------------------------------------------ wrapper

BEGIN_MESSAGE_MAP(CKitDockingCBWrapper, CKitDockingControlBar)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CKitDockingCBWrapper::SetWrappedWnd(CWnd* pWnd) {
  NV_ASSERT(pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr && GetSafeHwnd() != nullptr,
            "both windows exist");
  if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return FALSE;
  pWnd->SetParent(this);
  m_pWrappedWnd = pWnd;
  if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pWnd)) {
    SetEnabledAlignment(bar->GetEnabledAlignment());
    m_bRecentVisible = bar->GetRecentVisibleState();
    SetRestoredFromRegistry(bar->IsRestoredFromRegistry());
    if (auto* control = DYNAMIC_DOWNCAST(CKitControlBar, pWnd))
      GetRecentDockInfo().m_rectRecentFloatingRect = control->GetRecentDockInfo().m_rectRecentFloatingRect;
  } else {
    SetEnabledAlignment(m_dwEnabledAlign);
  }
  CRect client;
  GetClientRect(client);
  pWnd->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CKitDockingCBWrapper::OnSize(UINT nType, int cx, int cy) {
  CKitDockingControlBar::OnSize(nType, cx, cy);
  if (m_pWrappedWnd != nullptr && m_pWrappedWnd->GetSafeHwnd() != nullptr)
    m_pWrappedWnd->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CKitDockingCBWrapper::OnEraseBkgnd(CDC*) { return FALSE; }

void CKitDockingCBWrapper::PostNcDestroy() {
  CKitDockingControlBar::PostNcDestroy();
  if (m_bAutoDelete) delete this;
}

CString CKitDockingCBWrapper::StateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const {
  const CString path = MakeRegistryPath("ZIDControlBars", lpszProfileName);
  CString key;
  if (uiID == (UINT)-1)
    key.Format("%sKitDockingCBWrapper-%d", static_cast<LPCTSTR>(path), nIndex);
  else
    key.Format("%sKitDockingCBWrapper-%d%x", static_cast<LPCTSTR>(path), nIndex, uiID);
  return key;
}

BOOL CKitDockingCBWrapper::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    if (reg.CreateKey(StateKey(lpszProfileName, nIndex, uiID))) {
      CString name;
      GetWindowText(name);
      reg.Write("BarName", name);
    }
  }
  return CKitDockingControlBar::SaveState(lpszProfileName, nIndex, uiID);
}

BOOL CKitDockingCBWrapper::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  {
    RegistryHolder holder(0);
    CKitRegistry& reg = holder.Create(FALSE, FALSE);
    if (!reg.Open(StateKey(lpszProfileName, nIndex, uiID))) return FALSE;
    CString name;
    if (reg.Read("BarName", name) && !name.IsEmpty()) SetWindowText(name);
  }
  return CKitDockingControlBar::LoadState(lpszProfileName, nIndex, uiID);
}

void CKitOutlookBarPane::OnEraseWorkArea(CDC* pDC, CRect rectWorkArea) {
  if (pDC && m_clrBackColor != (COLORREF)-1) pDC->FillSolidRect(rectWorkArea, m_clrBackColor);
}
