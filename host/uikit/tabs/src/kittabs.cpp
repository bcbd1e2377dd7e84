// Tabs, tabbed bars, outlook bar, tasks pane and toolbox: run-time classes
// and the per-tab answers the tab looks read.
#include "kittabs.h"

IMPLEMENT_DYNCREATE(CKitBaseTabWnd, CWnd)
IMPLEMENT_DYNCREATE(CKitTabWnd, CKitBaseTabWnd)
IMPLEMENT_DYNCREATE(CKitTabButton, CKitButton)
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

CKitBaseTabWnd::~CKitBaseTabWnd() {
  for (INT_PTR i = 0; i < m_arTabs.GetSize(); ++i) delete m_arTabs[i];
}

const CKitBaseTabWnd::TabInfo* CKitBaseTabWnd::Tab(int iTab) const {
  return iTab >= 0 && iTab < GetTabsNum() ? m_arTabs[iTab] : nullptr;
}

int CKitBaseTabWnd::AddTab(LPCTSTR lpszLabel, BOOL bVisible, int iIcon) {
  auto* tab = new TabInfo;
  tab->strLabel = lpszLabel ? lpszLabel : "";
  tab->bVisible = bVisible;
  tab->iIcon = iIcon;
  m_arTabs.Add(tab);
  if (m_iActiveTab < 0 && bVisible) m_iActiveTab = GetTabsNum() - 1;
  return GetTabsNum() - 1;
}

int CKitBaseTabWnd::GetVisibleTabsNum() const {
  int n = 0;
  for (int i = 0; i < GetTabsNum(); ++i) n += m_arTabs[i]->bVisible ? 1 : 0;
  return n;
}

BOOL CKitBaseTabWnd::IsTabVisible(int iTab) const {
  const TabInfo* tab = Tab(iTab);
  return tab && tab->bVisible;
}

BOOL CKitBaseTabWnd::GetTabLabel(int iTab, CString& strLabel) const {
  const TabInfo* tab = Tab(iTab);
  if (!tab) return FALSE;
  strLabel = tab->strLabel;
  return TRUE;
}

BOOL CKitBaseTabWnd::SetTabLabel(int iTab, const CString& strLabel) {
  if (!Tab(iTab)) return FALSE;
  m_arTabs[iTab]->strLabel = strLabel;
  return TRUE;
}

COLORREF CKitBaseTabWnd::GetTabBkColor(int iTab) const {
  const TabInfo* tab = Tab(iTab);
  return tab ? tab->clrBack : (COLORREF)-1;
}

BOOL CKitBaseTabWnd::SetTabBkColor(int iTab, COLORREF clr) {
  if (!Tab(iTab)) return FALSE;
  m_arTabs[iTab]->clrBack = clr;
  if (clr != (COLORREF)-1) m_bHasTabColors = TRUE;
  return TRUE;
}

COLORREF CKitBaseTabWnd::GetTabTextColor(int iTab) const {
  const TabInfo* tab = Tab(iTab);
  return tab ? tab->clrText : (COLORREF)-1;
}

int CKitBaseTabWnd::GetTabIcon(int iTab) const {
  const TabInfo* tab = Tab(iTab);
  return tab ? tab->iIcon : -1;
}

HICON CKitBaseTabWnd::GetTabHicon(int iTab) const {
  const TabInfo* tab = Tab(iTab);
  return tab ? tab->hIcon : nullptr;
}

BOOL CKitBaseTabWnd::HasImage(int iTab) const {
  const TabInfo* tab = Tab(iTab);
  if (!tab) return FALSE;
  return tab->hIcon != nullptr || (m_pImageList != nullptr && tab->iIcon >= 0);
}

BOOL CKitTabWnd::SetActiveTab(int iTab) {
  if (iTab < 0 || iTab >= GetTabsNum()) return FALSE;
  m_iActiveTab = iTab;
  return TRUE;
}

void CKitOutlookBarPane::OnEraseWorkArea(CDC* pDC, CRect rectWorkArea) {
  if (pDC && m_clrBackColor != (COLORREF)-1) pDC->FillSolidRect(rectWorkArea, m_clrBackColor);
}
