// The tab list, the active tab and its successors, images, heights and the
// owner notifications of every tab window.
#include "kitbasetabwnd.h"

#include <win/assert.h>

#include <algorithm>
#include <vector>

#include "kitbasetabbedbar.h"
#include "kitdockingcbwrapper.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitstartup.h"
#include "kittabwnd.h"

IMPLEMENT_DYNAMIC(CKitBaseTabWnd, CWnd)

CKitTabTooltipRequest CKitBaseTabWnd::m_TooltipRequest;

// The list view flag is settled here from the window class, compared without regard to case. A
// window that has no handle yet when its tab is made is not recognised later.
CKitTabInfo::CKitTabInfo(const CString& strText, UINT uiIcon, CWnd* pWnd, int iTabID, BOOL bIsDetachable)
    : m_strText(strText), m_uiIcon(uiIcon), m_pWnd(pWnd), m_iTabID(iTabID), m_bIsDetachable(bIsDetachable) {
  if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
    char cls[64] = {};
    ::GetClassName(pWnd->GetSafeHwnd(), cls, sizeof cls);
    m_bIsListView = lstrcmpi(cls, WC_LISTVIEW) == 0;
  }
}

// The icon is the record's own copy, made by SetTabHicon, so it is destroyed with the record.
CKitTabInfo::~CKitTabInfo() {
  if (m_hIcon != nullptr) ::DestroyIcon(m_hIcon);
}

CKitBaseTabWnd::CKitBaseTabWnd() = default;

CKitBaseTabWnd::~CKitBaseTabWnd() {
  // A window destroyed without WM_DESTROY reaching us (or never created)
  // still owns its records.
  for (INT_PTR i = 0; i < m_arTabs.GetSize(); ++i) delete m_arTabs[i];
  m_arTabs.RemoveAll();
  if (m_pInPlaceEdit != nullptr) {
    // The edit window is ended while its object still exists; the object is deleted after it.
    if (m_pInPlaceEdit->GetSafeHwnd() != nullptr) m_pInPlaceEdit->DestroyWindow();
    delete m_pInPlaceEdit;
  }
}

// Without a parent frame, wrapping of plain windows is switched off for this tab window.
int CKitBaseTabWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (KitGetParentFrame(this) == nullptr) m_bEnableWrapper = FALSE;
  // Registering fails where OLE is not initialised on the thread.
  m_DropTarget.Register(this);
  return 0;
}

// The order matters: the drop target is revoked and a rename in progress ended while the window
// and its tabs still exist, then the records go, and the base class comes last.
void CKitBaseTabWnd::OnDestroy() {
  m_DropTarget.Revoke();
  EndRename();
  CleanUp();
  CWnd::OnDestroy();
}

void CKitBaseTabWnd::OnSysColorChange() {
  CWnd::OnSysColorChange();
  InitAutoColors();
}

// ------------------------------------------------------------ notifications

LRESULT CKitBaseTabWnd::NotifyOwners(UINT message, WPARAM wParam, LPARAM lParam, BOOL bStopAtParentVeto) {
  if (GetSafeHwnd() == nullptr) return 0;
  CWnd* parent = GetParent();
  LRESULT reply = 0;
  if (parent != nullptr) {
    reply = parent->SendMessage(message, wParam, lParam);
    if (reply != 0 && bStopAtParentVeto) return reply;
  }
  CFrameWnd* frame = KitGetTopLevelFrame(this);
  if (frame != nullptr && frame != parent) return frame->SendMessage(message, wParam, lParam);
  return bStopAtParentVeto ? 0 : reply;
}

void CKitBaseTabWnd::FireChangeActiveTab(int nNewTab) {
  NotifyOwners(KITM_ONCHANGE_ACTIVE_TAB, nNewTab, reinterpret_cast<LPARAM>(this), FALSE);
  m_bActiveTabChangeSent = TRUE;
}

// TRUE means that an owner objects and the change should not take place; a reply of 0 lets it go
// ahead.
BOOL CKitBaseTabWnd::FireChangingActiveTab(int nNewTab) {
  return NotifyOwners(KITM_ON_CHANGING_ACTIVE_TAB, nNewTab, reinterpret_cast<LPARAM>(this), TRUE) != 0;
}

// ------------------------------------------------------- inserting, removing

BOOL CKitBaseTabWnd::AddTab(CWnd* pTabWnd, UINT uiResTabLabel, UINT uiImageId, BOOL bDetachable) {
  if (pTabWnd != nullptr && pTabWnd->GetDlgCtrlID() == -1) {
    TRACE("Unable to add a new tab with control bar ID -1. \n");
    return FALSE;
  }
  CString label;
  label.LoadString(uiResTabLabel);
  return AddTab(pTabWnd, label, uiImageId, bDetachable);
}

BOOL CKitBaseTabWnd::AddTab(CWnd* pTabWnd, LPCTSTR lpszTabLabel, UINT uiImageId, BOOL bDetachable) {
  // The id -1 is refused because layouts name tabs by control id, and a stored -1 is rejected as
  // damage when it is read back. A window without a handle has no id to check yet and is let
  // through.
  if (pTabWnd != nullptr && pTabWnd->GetSafeHwnd() != nullptr && pTabWnd->GetDlgCtrlID() == -1) {
    TRACE("Unable to add a new tab with control bar ID -1. \n");
    return FALSE;
  }
  InsertTab(pTabWnd, lpszTabLabel, -1, uiImageId, bDetachable);
  return TRUE;
}

void CKitBaseTabWnd::InsertTab(CWnd* pNewWnd, UINT uiResTabLabel, int nInsertAt, UINT uiImageId, BOOL bDetachable) {
  if (pNewWnd != nullptr && pNewWnd->GetDlgCtrlID() == -1) {
    TRACE("Unable to add a new tab with control bar ID -1. \n");
    return;
  }
  CString label;
  label.LoadString(uiResTabLabel);
  InsertTab(pNewWnd, label, nInsertAt, uiImageId, bDetachable);
}

void CKitBaseTabWnd::InsertTab(CWnd* pNewWnd, LPCTSTR lpszTabLabel, int nInsertAt, UINT uiImageId,
                               BOOL bDetachable) {
  NV_ASSERT(lpszTabLabel != nullptr, "a tab needs a label");
  if (lpszTabLabel == nullptr) return;
  // CreateWrapper may return another window than the one passed in. From here on the record, the
  // active window and the visibility all concern this held window, and GetTabWndNoWrapper leads
  // back to the inner one.
  CWnd* held = CreateWrapper(pNewWnd, lpszTabLabel, bDetachable);
  if (GetSafeHwnd() != nullptr && !IsWindowVisible()) ShowWindow(SW_SHOW);
  // An index below 0 or past the end means appending; AddTab relies on this by passing -1.
  if (nInsertAt < 0 || nInsertAt > m_iTabsNum) nInsertAt = m_iTabsNum;

  CWnd* oldActive = GetActiveWnd();
  // Only a docking bar can leave a tab, so the flag is cleared for other windows whatever the
  // caller asked for.
  if (held == nullptr || !held->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) bDetachable = FALSE;

  // The id handed out here stays with the record when tabs move, unlike its index, and the tooltip
  // tool is registered under it. Ids are not reused until RemoveAllTabs starts again from 1.
  auto* tab = new CKitTabInfo(lpszTabLabel, uiImageId, held, m_iNextTabID, bDetachable);
  m_arTabs.InsertAt(nInsertAt, tab);
  ++m_iTabsNum;
  if (m_ToolTip.GetSafeHwnd() != nullptr) {
    CRect empty(0, 0, 0, 0);
    m_ToolTip.AddTool(this, m_bCustomToolTips ? LPSTR_TEXTCALLBACK : lpszTabLabel, &empty, tab->m_iTabID);
  }
  ++m_iNextTabID;

  OnChangeTabs();
  RecalcLayout();

  if (m_iTabsNum == 1) {
    SetActiveTab(0);
  } else {
    // With more than one tab the index has to be kept in step by hand. With tab 1 active,
    // inserting at 0 makes the active index 2, still the same window. Inserting at 1 leaves the
    // index at 1, which now means the new tab, and the old one at 2 is recorded as the previous.
    m_iPrevActiveTab = m_iActiveTab;
    if (nInsertAt == m_iActiveTab) {
      // The new tab takes the active place: it becomes the active one and
      // the old active tab moves one to the right.
      ++m_iPrevActiveTab;
      if (m_bHideInactiveWnd && oldActive != nullptr && oldActive->GetSafeHwnd() != nullptr)
        oldActive->ShowWindow(SW_HIDE);
      if (held != nullptr && held->GetSafeHwnd() != nullptr) held->ShowWindow(SW_SHOWNORMAL);
    } else {
      if (m_iActiveTab >= 0 && nInsertAt < m_iActiveTab) {
        // The active tab moved one to the right; the index follows it.
        ++m_iActiveTab;
        m_iPrevActiveTab = m_iActiveTab;
      }
      if (m_bHideInactiveWnd && held != nullptr && held->GetSafeHwnd() != nullptr) held->ShowWindow(SW_HIDE);
    }
  }
  if (!m_bHideInactiveWnd && oldActive != nullptr && oldActive->GetSafeHwnd() != nullptr)
    oldActive->BringWindowToTop();
}

void CKitBaseTabWnd::DeleteTabRecord(CKitTabInfo* pTab) {
  // The record is out of the list before its window goes, so a window that
  // looks for its tab while it is destroyed finds none.
  if (m_ToolTip.GetSafeHwnd() != nullptr) m_ToolTip.DelTool(this, pTab->m_iTabID);
  // Destroys the held window only while automatic destruction is on; otherwise the window outlives
  // its tab and belongs to whoever removed it.
  if (m_bAutoDestroyWindow && pTab->m_pWnd != nullptr && pTab->m_pWnd->GetSafeHwnd() != nullptr)
    pTab->m_pWnd->DestroyWindow();
  delete pTab;
}

// Removes one tab and picks a successor when the removed tab was the active one or stood before
// it. With bRecalcLayout FALSE the active index is left at -1 and no owner is told, so a caller
// that removes several tabs must choose an active tab itself at the end. Removing the only tab
// goes through RemoveAllTabs, which lays out and notifies in either case.
BOOL CKitBaseTabWnd::RemoveTab(int iTab, BOOL bRecalcLayout) {
  if (iTab < 0 || iTab >= m_iTabsNum) {
    TRACE("RemoveTab: illegal tab number %d\n", iTab);
    return FALSE;
  }
  if (m_iTabsNum == 1) {
    RemoveAllTabs();
    return TRUE;
  }
  CKitTabInfo* tab = m_arTabs[iTab];
  m_arTabs.RemoveAt(iTab);
  --m_iTabsNum;
  DeleteTabRecord(tab);

  int successor = -1;
  // The formerly active tab's window, when it stays: a successor other than
  // that tab must not leave it shown over the new one.
  CWnd* oldActive = iTab < m_iActiveTab ? GetTabWnd(m_iActiveTab - 1) : nullptr;
  if (iTab <= m_iActiveTab) {
    if (m_bActivateLastVisibleTab) {
      GetLastVisibleTab(successor);
    } else {
      // Finds the nearest visible tab at or to the right of the gap, or else the nearest to its
      // left. With four visible tabs, removing active tab 2 gives 2, the former tab 3; removing
      // active tab 3 leaves 3 out of range, so the search goes on to the left and gives 2.
      successor = m_iActiveTab;
      for (int i = m_iTabsNum - 1; i >= 0; --i) {
        if (i < iTab && successor >= 0 && successor < m_iTabsNum) break;
        if (m_arTabs[i]->m_bVisible) successor = i;
      }
      if (successor >= m_iTabsNum) successor = -1;
    }
    m_iActiveTab = -1;
  }
  OnChangeTabs();
  if (!bRecalcLayout) return TRUE;

  RecalcLayout();
  if (successor != -1) {
    // The successor may still name a hidden tab, so the search starts from it and wraps round to
    // the front. When no tab is visible nothing is activated, and the owners are told -1.
    int first = -1;
    GetFirstVisibleTab(successor, first);
    if (first != -1) SetActiveTab(first);
    if (m_bHideInactiveWnd && oldActive != nullptr && oldActive != GetActiveWnd() && oldActive->GetSafeHwnd() != nullptr)
      oldActive->ShowWindow(SW_HIDE);
    FireChangeActiveTab(m_iActiveTab);
  }
  return TRUE;
}

// Empties the list from its end and tells the owners -1 as the active tab. The id counter starts
// again at 1, so ids kept from before no longer identify a tab.
void CKitBaseTabWnd::RemoveAllTabs() {
  m_iActiveTab = -1;
  m_iNextTabID = 1;
  while (m_iTabsNum > 0) {
    --m_iTabsNum;
    CKitTabInfo* tab = m_arTabs[m_iTabsNum];
    m_arTabs.RemoveAt(m_iTabsNum);
    DeleteTabRecord(tab);
  }
  NV_ASSERT(m_ToolTip.GetSafeHwnd() == nullptr || m_ToolTip.GetToolCount() == 0, "every tab's tool went with it");
  m_arTabs.RemoveAll();
  OnChangeTabs();
  RecalcLayout();
  FireChangeActiveTab(-1);
}

// Unlike RemoveAllTabs it does no layout, removes no tooltips and notifies no one, because it runs
// while the window is being destroyed.
void CKitBaseTabWnd::CleanUp() {
  // Every record is deleted exactly once, a control bar's too: taken out of
  // the list first, so that a bar leaving its tabbed bar while it is
  // destroyed no longer finds it.
  while (m_iTabsNum > 0 && m_arTabs.GetSize() > 0) {
    CKitTabInfo* tab = m_arTabs[0];
    m_arTabs.RemoveAt(0);
    // The count is taken from the list each time round, so that it already agrees with it when
    // DestroyWindow below makes other code look at the tabs.
    m_iTabsNum = static_cast<int>(m_arTabs.GetSize());
    if (m_bAutoDestroyWindow && tab->m_pWnd != nullptr && tab->m_pWnd->GetSafeHwnd() != nullptr)
      tab->m_pWnd->DestroyWindow();
    delete tab;
  }
  m_arTabs.RemoveAll();
  m_iTabsNum = 0;
  m_iActiveTab = -1;
}

// ------------------------------------------------------- showing and hiding

int CKitBaseTabWnd::GetVisibleTabsNum() const {
  int n = 0;
  for (int i = 0; i < m_iTabsNum; ++i) n += m_arTabs[i]->m_bVisible ? 1 : 0;
  return n;
}

BOOL CKitBaseTabWnd::IsTabVisible(int iTab) const {
  if (Tab(iTab) == nullptr) {
    TRACE("IsTabVisible: illegal tab number %d\n", iTab);
    return FALSE;
  }
  return m_arTabs[iTab]->m_bVisible;
}

// Changes the flag of one tab and moves the active tab on when the active one is hidden. TRUE is
// returned also when the tab was already in the wanted state; nothing is laid out or sent in that
// case.
BOOL CKitBaseTabWnd::ShowTab(int iTab, BOOL bShow, BOOL bRecalcLayout, BOOL bActivate) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) {
    TRACE("ShowTab: illegal tab number %d\n", iTab);
    return FALSE;
  }
  if (!tab->m_bVisible == !bShow) return TRUE;

  const int visibleBefore = GetVisibleTabsNum();
  tab->m_bVisible = bShow;
  int candidate = bShow ? m_iActiveTab : -1;
  if (!bShow) {
    if (m_bHideInactiveWnd && tab->m_pWnd != nullptr && tab->m_pWnd->GetSafeHwnd() != nullptr)
      tab->m_pWnd->ShowWindow(SW_HIDE);
    if (iTab == m_iActiveTab) {
      // Takes the nearest visible tab to the right and, failing that, the nearest to the left. Of
      // four visible tabs, hiding active tab 1 gives 2, and hiding active tab 3 gives 2 as well.
      // With no visible tab left, the candidate stays -1.
      for (int i = m_iTabsNum - 1; i >= 0; --i) {
        if (i < iTab && candidate != -1) break;
        if (m_arTabs[i]->m_bVisible) candidate = i;
      }
      m_iActiveTab = -1;
    }
  } else if (visibleBefore == 0) {
    // The first tab to become visible also becomes the active one, as there was nothing on show
    // before it.
    candidate = iTab;
  }
  if (bRecalcLayout) RecalcLayout();
  if ((candidate >= 0 && candidate < m_iTabsNum && !bShow && m_iActiveTab == -1) || bActivate || visibleBefore == 0) {
    SetActiveTab(candidate);
    FireChangeActiveTab(m_iActiveTab);
  }
  return TRUE;
}

CWnd* CKitBaseTabWnd::GetFirstVisibleTab(int iStartFrom, int& iTabNum) {
  for (int i = iStartFrom < 0 ? 0 : iStartFrom; i < m_iTabsNum; ++i) {
    if (m_arTabs[i]->m_bVisible) {
      iTabNum = i;
      return m_arTabs[i]->m_pWnd;
    }
  }
  // Wraps round once: the second search starts at 0 and cannot come back here, so it ends even
  // when each tab is hidden.
  if (iStartFrom > 0) return GetFirstVisibleTab(0, iTabNum);
  iTabNum = -1;
  return nullptr;
}

CWnd* CKitBaseTabWnd::GetLastVisibleTab(int& iTabNum) {
  for (int i = m_iTabsNum - 1; i >= 0; --i) {
    if (m_arTabs[i]->m_bVisible) {
      iTabNum = i;
      return m_arTabs[i]->m_pWnd;
    }
  }
  iTabNum = -1;
  return nullptr;
}

// ------------------------------------------------------------------ moving

void CKitBaseTabWnd::SwapTabs(int nFisrtTabID, int nSecondTabID) {
  if (nFisrtTabID < 0 || nSecondTabID < 0 || nFisrtTabID >= m_iTabsNum || nSecondTabID >= m_iTabsNum) return;
  CKitTabInfo* first = m_arTabs[nFisrtTabID];
  m_arTabs[nFisrtTabID] = m_arTabs[nSecondTabID];
  m_arTabs[nSecondTabID] = first;
}

// Moves a tab so that it ends at index nDest, or at the end for -1. Moving 0 to 2 in A B C D gives
// B C A D; moving 1 to -1 gives A C D B. The active tab is remembered by its record and found
// again afterwards; when its index has changed it is activated anew and the owners are told.
void CKitBaseTabWnd::MoveTab(int nSource, int nDest) {
  if (nSource == nDest) return;
  NV_ASSERT(nDest == -1 || (nDest >= 0 && nDest < m_iTabsNum), "a tab moves to a place in the list or to its end");
  if (nSource < 0 || nSource >= m_iTabsNum || nDest < -1 || nDest >= m_iTabsNum) return;
  CKitTabInfo* active = Tab(m_iActiveTab);
  CKitTabInfo* moved = m_arTabs[nSource];
  if (nDest == -1) {
    m_arTabs.Add(moved);
    m_arTabs.RemoveAt(nSource);
  } else {
    m_arTabs.RemoveAt(nSource);
    m_arTabs.InsertAt(nDest, moved);
  }
  if (active != nullptr) {
    for (int i = 0; i < m_iTabsNum; ++i) {
      if (m_arTabs[i] == active && i != m_iActiveTab) {
        SetActiveTab(i);
        FireChangeActiveTab(m_iActiveTab);
        break;
      }
    }
  }
  RecalcLayout();
}

// Entry i of arOrder names the old position of the tab that comes to position i. With the order 2,
// 0, 1 and tab 0 active, the active index becomes 1. The whole order is checked before the first
// change, so FALSE means nothing moved. No layout is done here.
BOOL CKitBaseTabWnd::SetTabsOrder(const CArray<int, int>& arOrder) {
  if (arOrder.GetSize() != m_iTabsNum) return FALSE;
  // Each entry must name a tab, and each tab once: anything else would lose
  // or double a record.
  std::vector<bool> seen(m_iTabsNum, false);
  for (int i = 0; i < m_iTabsNum; ++i) {
    const int from = arOrder[i];
    if (from < 0 || from >= m_iTabsNum || seen[from]) return FALSE;
    seen[from] = true;
  }
  CArray<CKitTabInfo*, CKitTabInfo*> old;
  old.Copy(m_arTabs);
  int newActive = -1;
  for (int i = 0; i < m_iTabsNum; ++i) {
    m_arTabs[i] = old[arOrder[i]];
    if (arOrder[i] == m_iActiveTab) newActive = i;
  }
  m_iActiveTab = newActive;
  return TRUE;
}

// ------------------------------------------------------------- per tab

CWnd* CKitBaseTabWnd::GetTabWnd(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_pWnd : nullptr;
}

CWnd* CKitBaseTabWnd::GetTabWndNoWrapper(int iTab) const {
  CWnd* wnd = GetTabWnd(iTab);
  if (auto* wrapper = DYNAMIC_DOWNCAST(CKitDockingCBWrapper, wnd)) return wrapper->GetWrappedWnd();
  return wnd;
}

// A hidden tab gives an empty rectangle and FALSE; its stored rectangle may be left over from when
// it was last shown.
BOOL CKitBaseTabWnd::GetTabRect(int iTab, CRect& rect) const {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr || !tab->m_bVisible) {
    rect.SetRectEmpty();
    return FALSE;
  }
  rect = tab->m_rect;
  return TRUE;
}

BOOL CKitBaseTabWnd::GetTabLabel(int iTab, CString& strLabel) const {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  // An icon-only tab gives an empty label but still TRUE, so callers that want a name have to test
  // the text as well.
  strLabel = tab->m_bIconOnly ? CString() : tab->m_strText;
  return TRUE;
}

// Carries the new label to each place that shows it: the record, the tooltip, the held window's
// text and, for the active tab, the caption of the tabbed bar around it. An empty label is
// refused, and the old one stays.
BOOL CKitBaseTabWnd::SetTabLabel(int iTab, const CString& strLabel) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr || strLabel.IsEmpty()) return FALSE;
  tab->m_strText = strLabel;
  if (m_ToolTip.GetSafeHwnd() != nullptr) {
    if (m_bCustomToolTips) {
      TOOLINFO info{};
      // With custom tips the tool is taken out and added again with callback text, keeping the
      // rectangle it had before.
      info.cbSize = sizeof info;
      CRect rect(0, 0, 0, 0);
      if (m_ToolTip.GetToolInfo(&info, this, tab->m_iTabID)) rect = info.rect;
      m_ToolTip.DelTool(this, tab->m_iTabID);
      m_ToolTip.AddTool(this, LPSTR_TEXTCALLBACK, &rect, tab->m_iTabID);
    } else {
      m_ToolTip.UpdateTipText(strLabel, this, tab->m_iTabID);
    }
  }
  if (tab->m_pWnd != nullptr && tab->m_pWnd->GetSafeHwnd() != nullptr) tab->m_pWnd->SetWindowText(strLabel);
  RecalcLayout();
  if (iTab == m_iActiveTab && GetSafeHwnd() != nullptr) {
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, GetParent());
    if (bar != nullptr && bar->IsCaptionFollowsTab()) bar->FollowActiveTabCaption(strLabel);
  }
  return TRUE;
}

UINT CKitBaseTabWnd::GetTabIcon(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_uiIcon : (UINT)-1;
}

BOOL CKitBaseTabWnd::SetTabIcon(int iTab, UINT uiIcon) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  // The tab shows either its own icon or an image from the list, so setting an image number frees
  // the icon. SetTabHicon does the reverse by setting the number to -1.
  if (tab->m_hIcon != nullptr) ::DestroyIcon(tab->m_hIcon);
  tab->m_hIcon = nullptr;
  tab->m_uiIcon = uiIcon;
  return TRUE;
}

BOOL CKitBaseTabWnd::IsTabIconOnly(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_bIconOnly : FALSE;
}

BOOL CKitBaseTabWnd::SetTabIconOnly(int iTab, BOOL bIconOnly, BOOL bAlwaysShowToolTip) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  tab->m_bIconOnly = bIconOnly;
  tab->m_bAlwaysShowToolTip = bAlwaysShowToolTip;
  RecalcLayout();
  return TRUE;
}

BOOL CKitBaseTabWnd::SetTabHicon(int iTab, HICON hIcon) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  if (tab->m_hIcon != nullptr) ::DestroyIcon(tab->m_hIcon);
  // The tab keeps a copy, and the handle passed in remains the caller's to free.
  tab->m_hIcon = hIcon != nullptr ? ::CopyIcon(hIcon) : nullptr;
  tab->m_uiIcon = (UINT)-1;
  // The image size only grows here: larger images already in use keep their room, while smaller
  // ones are raised to the small icon size.
  m_sizeImage.cx = std::max<int>(m_sizeImage.cx, globalData.sizeSmallIcon.cx);
  m_sizeImage.cy = std::max<int>(m_sizeImage.cy, globalData.sizeSmallIcon.cy);
  UpdateTabsHeight();
  return TRUE;
}

HICON CKitBaseTabWnd::GetTabHicon(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_hIcon : nullptr;
}

COLORREF CKitBaseTabWnd::GetTabTextColor(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_clrText : (COLORREF)-1;
}

BOOL CKitBaseTabWnd::SetTabTextColor(int iTab, COLORREF color) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  tab->m_clrText = color;
  return TRUE;
}

BOOL CKitBaseTabWnd::SetTabBkColor(int iTab, COLORREF color) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  tab->m_clrBack = color;
  return TRUE;
}

BOOL CKitBaseTabWnd::IsTabDetachable(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_bIsDetachable : FALSE;
}

BOOL CKitBaseTabWnd::EnableTabDetach(int iTab, BOOL bEnable) {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  tab->m_bIsDetachable = bEnable;
  return TRUE;
}

CWnd* CKitBaseTabWnd::GetActiveWnd() const { return GetTabWnd(m_iActiveTab); }

int CKitBaseTabWnd::GetTabFromPoint(CPoint& pt) const {
  for (int i = 0; i < m_iTabsNum; ++i)
    if (m_arTabs[i]->m_bVisible && m_arTabs[i]->m_rect.PtInRect(pt)) return i;
  return -1;
}

// Matches the held window or, for a wrapper, the window inside it, so a tab can be found through
// either handle.
int CKitBaseTabWnd::GetTabFromHwnd(HWND hwnd) const {
  for (int i = 0; i < m_iTabsNum; ++i) {
    CWnd* wnd = m_arTabs[i]->m_pWnd;
    if (wnd == nullptr) continue;
    if (wnd->GetSafeHwnd() == hwnd) return i;
    auto* wrapper = DYNAMIC_DOWNCAST(CKitDockingCBWrapper, wnd);
    if (wrapper != nullptr && wrapper->GetWrappedWnd() != nullptr && wrapper->GetWrappedWnd()->GetSafeHwnd() == hwnd)
      return i;
  }
  return -1;
}

int CKitBaseTabWnd::GetTabByID(int id) const {
  for (int i = 0; i < m_iTabsNum; ++i)
    if (m_arTabs[i]->m_iTabID == id) return i;
  return -1;
}

int CKitBaseTabWnd::GetTabID(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  return tab ? tab->m_iTabID : -1;
}

// Not found is told by the null pTabInfo. The returned index is 0 in that case, the same as for
// the first tab, so it must not be used alone.
int CKitBaseTabWnd::FindTabByBarID(UINT uiBarID, CKitTabInfo*& pTabInfo) const {
  for (int i = 0; i < m_iTabsNum; ++i) {
    CWnd* wnd = m_arTabs[i]->m_pWnd;
    if (wnd != nullptr && wnd->GetSafeHwnd() != nullptr && static_cast<UINT>(wnd->GetDlgCtrlID()) == uiBarID) {
      pTabInfo = m_arTabs[i];
      return i;
    }
  }
  pTabInfo = nullptr;
  return 0;
}

void CKitBaseTabWnd::InvalidateTab(int iTab) {
  if (iTab < 0 || GetSafeHwnd() == nullptr) return;
  CRect rect;
  if (GetTabRect(iTab, rect)) {
    InvalidateRect(rect);
    UpdateWindow();
  }
}

// Width and height are collected separately and may come from different windows: 300 by 100 and
// 200 by 250 give 300 by 250. Control bars are asked for their calculated size, other windows are
// measured as they are now.
CSize CKitBaseTabWnd::GetMaxWindowSize() const {
  CSize size(0, 0);
  for (int i = 0; i < m_iTabsNum; ++i) {
    CWnd* wnd = m_arTabs[i]->m_pWnd;
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) continue;
    CSize one;
    if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, wnd)) {
      one = bar->CalcFixedLayout(FALSE, TRUE);
    } else {
      CRect rect;
      wnd->GetWindowRect(rect);
      one = rect.Size();
    }
    size.cx = std::max<int>(size.cx, one.cx);
    size.cy = std::max<int>(size.cy, one.cy);
  }
  return size;
}

void CKitBaseTabWnd::SetLocation(Location location) {
  m_location = location;
  RecalcLayout();
  if (GetSafeHwnd() != nullptr && GetParent() != nullptr)
    GetParent()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CKitBaseTabWnd::HideSingleTab(BOOL bHide) {
  // Both sides are negated so that two different non-zero values count as the same setting.
  if (!m_bHideSingleTab == !bHide) return;
  m_bHideSingleTab = bHide;
  if (GetSafeHwnd() != nullptr) RecalcLayout();
}

void CKitBaseTabWnd::SetDrawNoPrefix(BOOL bNoPrefix, BOOL bRedraw) {
  m_bDrawNoPrefix = bNoPrefix;
  if (bRedraw && GetSafeHwnd() != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ------------------------------------------------------------------ images

BOOL CKitBaseTabWnd::SetImageList(UINT uiID, int cx, COLORREF clrTransp) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(uiID)) {
    TRACE("CKitTabWnd::SetImageList Can't load bitmap: %x\n", uiID);
    return FALSE;
  }
  BITMAP info{};
  bitmap.GetBitmap(&info);
  if (m_Images.GetSafeHandle() != nullptr) m_Images.DeleteImageList();
  // A mask is made only when a transparent colour is given; -1 stands for none.
  UINT flags = clrTransp == (COLORREF)-1 ? 0 : ILC_MASK;
  switch (info.bmBitsPixel) {
    case 8: flags |= ILC_COLOR8; break;
    case 16: flags |= ILC_COLOR16; break;
    case 24: flags |= ILC_COLOR24; break;
    case 32: flags |= ILC_COLOR32; break;
    default: flags |= ILC_COLOR4; break;
  }
  m_Images.Create(cx, info.bmHeight, flags, 0, 0);
  m_Images.Add(&bitmap, clrTransp);
  m_sizeImage = CSize(cx, info.bmHeight);
  UpdateTabsHeight();
  return TRUE;
}

BOOL CKitBaseTabWnd::AttachImageList(HIMAGELIST hImageList) {
  NV_ASSERT(hImageList != nullptr, "an image list to attach");
  // The tab window's own list is deleted because GetImageList prefers it and would hide the
  // attached one. The attached list is only referred to: neither ClearImageList nor ResetImageList
  // destroys it, so it has to live as long as it is in use here.
  if (m_Images.GetSafeHandle() != nullptr) m_Images.DeleteImageList();
  CImageList* list = hImageList != nullptr ? CImageList::FromHandle(hImageList) : nullptr;
  if (list == nullptr) return FALSE;
  IMAGEINFO info{};
  list->GetImageInfo(0, &info);
  m_sizeImage = CSize(info.rcImage.right - info.rcImage.left, info.rcImage.bottom - info.rcImage.top);
  m_hImageList = hImageList;
  UpdateTabsHeight();
  return TRUE;
}

void CKitBaseTabWnd::ClearImageList() {
  if (m_Images.GetSafeHandle() != nullptr) m_Images.DeleteImageList();
  m_sizeImage = CSize(0, 0);
  UpdateTabsHeight();
}

void CKitBaseTabWnd::ResetImageList() {
  ClearImageList();
  m_hImageList = nullptr;
  // The map gives image numbers for icons, and these mean nothing once the lists they point into
  // are dropped.
  m_mapIconImages.RemoveAll();
}

CImageList* CKitBaseTabWnd::GetImageList() const {
  if (m_Images.GetSafeHandle() != nullptr) return const_cast<CImageList*>(&m_Images);
  if (m_hImageList != nullptr) return CImageList::FromHandle(m_hImageList);
  return nullptr;
}

BOOL CKitBaseTabWnd::HasImage(int iTab) const {
  CKitTabInfo* tab = Tab(iTab);
  if (tab == nullptr) return FALSE;
  return tab->m_hIcon != nullptr || (GetImageList() != nullptr && tab->m_uiIcon != (UINT)-1);
}

BOOL CKitBaseTabWnd::LookupIconImage(HICON hIcon, int& iImage) const { return m_mapIconImages.Lookup(hIcon, iImage); }

// The strip is as high as the taller of image and text, each with its margin. An image height of
// 16 gives 23 and a text height of 14 gives 19, so 23 is used; with no image size set, only the
// text counts.
void CKitBaseTabWnd::UpdateTabsHeight() {
  const int images = m_sizeImage.cy > 0 ? m_sizeImage.cy + 7 : 0;
  m_nTabsHeight = std::max(images, globalData.GetTextHeight() + 5);
}

void CKitBaseTabWnd::SetTabBorderSize(int nTabBorderSize, BOOL bRepaint) {
  // A size of -1 asks for the default of 2. It is replaced before the comparison, so asking for
  // the default twice does no second layout.
  if (nTabBorderSize == -1) nTabBorderSize = 2;
  if (nTabBorderSize == m_nTabBorderSize) return;
  m_nTabBorderSize = nTabBorderSize;
  RecalcLayout();
  if (bRepaint && GetSafeHwnd() != nullptr) {
    Invalidate();
    UpdateWindow();
  }
}
