// Tabbed docking bars: bars moved in and out of a tab window, the caption
// following the active tab, the bar going with its last tab, the shared
// settings of the tabbed control bars and their close button.
#include <win/assert.h>

#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kittoplevelframe.h"
#include "kitglobals.h"
#include "kitmultiminiframewnd.h"
#include "kitstartup.h"
#include "kittabbedcontrolbar.h"
#include "kitvisualmanager.h"

// -------------------------------------------------------------- base bar

CKitBaseTabbedBar::CKitBaseTabbedBar(BOOL bAutoDestroy) : m_bAutoDestroy(bAutoDestroy) {
  m_bVerifyUniqueId = FALSE;
  SetEnabledAlignment(CBRS_ALIGN_ANY);
}

// Frees the tab window of a bar that never reached PostNcDestroy. Where PostNcDestroy did run, it
// has already set the pointer to null, and the delete here does nothing.
CKitBaseTabbedBar::~CKitBaseTabbedBar() { delete m_pTabWnd; }

// The tab window reports a change of active tab to its parent with the index in wParam and itself
// in lParam; a notice naming another tab window goes on to the base class. The index is -1 when
// the last tab has been removed: no label is found then, so the caption keeps its text, but
// OnActivateTab still runs.
LRESULT CKitBaseTabbedBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == KITM_ONCHANGE_ACTIVE_TAB && m_pTabWnd != nullptr &&
      reinterpret_cast<CWnd*>(lParam) == static_cast<CWnd*>(m_pTabWnd)) {
    const int iTab = static_cast<int>(wParam);
    CString label;
    if (m_bCaptionFollowsTab && m_pTabWnd->GetTabLabel(iTab, label)) FollowActiveTabCaption(label);
    OnActivateTab(iTab);
    return 0;
  }
  switch (message) {
    case WM_SIZE: {
      // The base class takes the new size first, then the tab window is stretched over the whole
      // client area. It is not redrawn by this call, as SWP_NOREDRAW asks.
      const LRESULT result = CKitDockingControlBar::WindowProc(message, wParam, lParam);
      if (m_pTabWnd != nullptr && m_pTabWnd->GetSafeHwnd() != nullptr) {
        CRect client;
        GetClientRect(client);
        m_pTabWnd->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                                SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
      }
      return result;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased. WM_SIZE keeps the tab window over the whole client area,
      // so an erase here would only flicker beneath it.
      return TRUE;
    case WM_DESTROY:
      // Set before the base class sees the message, so that an UndockControlBar during the
      // teardown no longer records a place for the tabs to come back to.
      m_bDestroying = TRUE;
      break;
    case WM_SETFOCUS:
      CKitDockingControlBar::WindowProc(message, wParam, lParam);
      if (m_pTabWnd != nullptr && m_pTabWnd->GetSafeHwnd() != nullptr) m_pTabWnd->SetFocus();
      return 0;
    default:
      break;
  }
  return CKitDockingControlBar::WindowProc(message, wParam, lParam);
}

// Runs once the window is gone. The pointer is cleared after the delete because the destructor
// deletes it as well. Deleting this has to stay the last step: with m_bAutoDestroy set, whoever
// called DestroyWindow on the bar is left with a dead pointer and must not touch it again.
void CKitBaseTabbedBar::PostNcDestroy() {
  delete m_pTabWnd;
  m_pTabWnd = nullptr;
  CKitDockingControlBar::PostNcDestroy();
  if (m_bAutoDestroy) delete this;
}

void CKitBaseTabbedBar::RecalcLayout() {
  CKitDockingControlBar::RecalcLayout();
  if (m_pTabWnd != nullptr && m_pTabWnd->GetSafeHwnd() != nullptr) m_pTabWnd->RecalcLayout();
}

// Adds one bar as the last tab, or, when given another tabbed bar, moves that bar's tabs over one
// by one through a recursive call. A label is taken from the window text, so the text should be
// set before the bar is added.
BOOL CKitBaseTabbedBar::AddTab(CWnd* pNewBar, BOOL bVisible, BOOL bSetActive, BOOL bDetachable) {
  if (m_pTabWnd == nullptr || pNewBar == nullptr) return FALSE;
  if (auto* other = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, pNewBar)) {
    // Another tabbed bar hands its tabs over, in order, and goes.
    CKitBaseTabWnd* theirs = other->GetUnderlyingTabWnd();
    const BOOL floating = GetParentMiniFrame(TRUE) != nullptr;
    // The other list keeps its records during the loop, so the index stays valid while the windows
    // change parent. They are dropped together afterwards by RemoveAllTabs, which leaves the
    // windows alive because a tabbed control bar turns off automatic destruction for its tab
    // window.
    for (int i = 0; theirs != nullptr && i < theirs->GetTabsNum(); ++i) {
      auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, theirs->GetTabWnd(i));
      if (bar == nullptr) continue;
      const BOOL visible = theirs->IsTabVisible(i);
      const BOOL detachable = theirs->IsTabDetachable(i);
      if (auto* docking = DYNAMIC_DOWNCAST(CKitDockingControlBar, bar)) {
        docking->EnableGripper(FALSE);
        docking->GetRecentDockInfo().SetInfo(!floating, other->GetRecentDockInfo());
      }
      // Visibility is passed for both flags: a hidden tab comes over hidden and is not activated,
      // which the assertion further down demands, and each visible one is activated in turn. With
      // tabs A, B and C, of which C is hidden, B ends up active.
      VERIFY(AddTab(bar, visible, visible, detachable));
    }
    if (theirs != nullptr) theirs->RemoveAllTabs();
    other->DestroyEmpty();
    // FALSE is also the answer after a complete hand-over, since pNewBar itself did not become a
    // tab. DestroyEmpty may have deleted that bar by now, so the caller must not use it on the
    // strength of this result.
    return FALSE;
  }
  if (auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, pNewBar)) {
    // The bar is told before and after its parent changes, and the old parent is read in between,
    // while it can still be asked for. The change comes before the tab is added, so the bar is
    // already a child of the tab window when its record is made.
    bar->OnBeforeChangeParent(m_pTabWnd, TRUE);
    CWnd* oldParent = bar->GetParent();
    bar->SetParent(m_pTabWnd);
    bar->OnAfterChangeParent(oldParent);
  }
  if (auto* docking = DYNAMIC_DOWNCAST(CKitDockingControlBar, pNewBar)) docking->EnableGripper(FALSE);
  CString label;
  pNewBar->GetWindowText(label);
  if (!m_pTabWnd->AddTab(pNewBar, label, (UINT)-1, bDetachable)) return FALSE;
  // AddTab on the tab window appends, so the new tab is the last one and its index is the count
  // less one.
  const int index = m_pTabWnd->GetTabsNum() - 1;
  // The tab takes the bar's small icon, none when it has none: either way
  // the strip keeps room for a small icon.
  m_pTabWnd->SetTabHicon(index, reinterpret_cast<HICON>(pNewBar->SendMessage(WM_GETICON, ICON_SMALL, 0)));
  m_pTabWnd->EnableTabDetach(index, bDetachable);
  if (!bVisible) {
    NV_ASSERT(!bSetActive, "a hidden tab is not made active");
    m_pTabWnd->ShowTab(index, FALSE, TRUE);
  } else if (bSetActive) {
    m_pTabWnd->SetActiveTab(index);
  }
  return TRUE;
}

// Takes a tab out and sends its bar either to a place it remembers or to its last floating
// rectangle. What depends on the tab, its label and its index, is read before RemoveTab deletes
// the record.
BOOL CKitBaseTabbedBar::FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide) {
  if (m_pTabWnd == nullptr || pBar == nullptr) return FALSE;
  CString label;
  pBar->GetWindowText(label);
  // A bar without window text takes over the tab's label, because once outside the group the text
  // is all it has to show as a name. An icon-only tab yields an empty label here, and the bar then
  // stays without a name.
  if (label.IsEmpty() && m_pTabWnd->GetTabLabel(nTabID, label)) pBar->SetWindowText(label);
  auto* pane = DYNAMIC_DOWNCAST(CKitDockingControlBar, pBar);
  // Where the tab stood, for the bar to come back there.
  if (pane != nullptr) pane->GetRecentDockInfo().m_nRecentTabIndex = nTabID;
  m_pTabWnd->RemoveTab(nTabID);
  if (nDockMethod == DOCK_BY_MOUSE) m_pTabWnd->SendMessage(WM_LBUTTONUP);
  // The bar remembers the group it leaves, to come back to it as a tab.
  if (pane != nullptr) pane->StoreRecentTabInfo();
  if (pane != nullptr && nDockMethod == DOCK_BY_DOUBLE_CLICK) {
    // A double click sends the bar home: from a floating group back to its
    // docked place, from a docked group back into the floating layout it
    // came from when that is still there.
    if (auto* multi = DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, GetParentMiniFrame(TRUE))) {
      multi->DockBarToRecentPlace(pane);
      return TRUE;
    }
    const HWND recent = pane->GetRecentDockInfo().m_hRecentMiniFrame;
    auto* floating = GetDefaultSlider() != nullptr && recent != nullptr && ::IsWindow(recent)
                         ? DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, CWnd::FromHandlePermanent(recent))
                         : nullptr;
    if (floating != nullptr && floating->AddBarToRecentPlace(pane)) return TRUE;
  }
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, pBar);
  if (bar == nullptr) return FALSE;
  // Reached for mouse moves, and for a double click when no earlier floating frame took the bar
  // back. The third argument tells whether to show the bar, hence the reversed bHide.
  bar->FloatControlBar(bar->GetRecentDockInfo().m_rectRecentFloatingRect, nDockMethod, !bHide);
  return TRUE;
}

BOOL CKitBaseTabbedBar::DetachControlBar(CWnd* pBar, BOOL bHide) {
  if (m_pTabWnd == nullptr || pBar == nullptr) return FALSE;
  const int index = m_pTabWnd->GetTabFromHwnd(pBar->GetSafeHwnd());
  if (index < 0) return FALSE;
  return m_pTabWnd->DetachTab(DOCK_BY_NONE, index, bHide);
}

// Drops the tab that holds pBar but leaves pBar's docking to the caller. TRUE means the tab is
// gone and this bar still exists, perhaps hidden and empty. FALSE means either that nothing was
// found or that the last tab went and DestroyEmpty ran; after that this object may be deleted, so
// a caller should not go on using it.
BOOL CKitBaseTabbedBar::RemoveControlBar(CWnd* pBar) {
  if (m_pTabWnd == nullptr || pBar == nullptr) return FALSE;
  const int index = m_pTabWnd->GetTabFromHwnd(pBar->GetSafeHwnd());
  if (index < 0) return FALSE;
  m_pTabWnd->RemoveTab(index);
  if (m_pTabWnd->GetTabsNum() > 0) return TRUE;
  if (IsDestroyedWhenEmpty()) {
    DestroyEmpty();
    return FALSE;
  }
  m_pTabWnd->ShowWindow(SW_HIDE);
  return TRUE;
}

// Shows or hides one tab and then lets the whole bar follow: it is shown as long as one tab is
// visible and hidden with the last. With two visible tabs, hiding one keeps the bar; hiding the
// second hides it too. A pBar that is no tab here gives index -1 and a FALSE result, yet the bar's
// own visibility is still brought in line.
BOOL CKitBaseTabbedBar::ShowTab(CWnd* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate) {
  if (m_pTabWnd == nullptr || pBar == nullptr) return FALSE;
  const int index = m_pTabWnd->GetTabFromHwnd(pBar->GetSafeHwnd());
  const BOOL result = m_pTabWnd->ShowTab(index, bShow, !bDelay);
  const BOOL any = m_pTabWnd->GetVisibleTabsNum() > 0;
  if (any && !m_pTabWnd->IsWindowVisible()) m_pTabWnd->ShowWindow(SW_SHOW);
  ShowControlBar(any, bDelay, bActivate);
  return result;
}

// Compares the id of the window the tab holds. For a wrapped window that is the wrapper and not
// the window inside it; FindBarByTabNumber can reach the inner one.
CWnd* CKitBaseTabbedBar::FindBarByID(UINT uBarID) {
  for (int i = 0; i < GetTabsNum(); ++i) {
    CWnd* wnd = m_pTabWnd->GetTabWnd(i);
    if (wnd != nullptr && wnd->GetSafeHwnd() != nullptr && static_cast<UINT>(wnd->GetDlgCtrlID()) == uBarID) return wnd;
  }
  return nullptr;
}

CWnd* CKitBaseTabbedBar::FindBarByTabNumber(int nTabNum, BOOL bGetWrappedBar) {
  if (m_pTabWnd == nullptr) return nullptr;
  return bGetWrappedBar ? m_pTabWnd->GetTabWndNoWrapper(nTabNum) : m_pTabWnd->GetTabWnd(nTabNum);
}

void CKitBaseTabbedBar::ApplyRestoredTabInfo(BOOL bUseTabIndexes) {
  if (m_pTabWnd != nullptr) m_pTabWnd->ApplyRestoredTabInfo(bUseTabIndexes);
}

void CKitBaseTabbedBar::SerializeTabWindow(CArchive& ar) {
  if (m_pTabWnd != nullptr) m_pTabWnd->Serialize(ar);
}

// Writes the count and then one control id per tab, with 0 for a tab that has no window. A bar
// without tabs writes nothing at all, not even a zero count, while LoadSiblingBarIDs expects a
// count in any case; so a bar should only be stored when it has tabs.
void CKitBaseTabbedBar::SaveSiblingBarIDs(CArchive& ar) {
  NV_ASSERT(ar.IsStoring(), "sibling ids are written by a storing archive");
  if (m_pTabWnd == nullptr || m_pTabWnd->GetTabsNum() == 0) return;
  ar << m_pTabWnd->GetTabsNum();
  for (int i = 0; i < m_pTabWnd->GetTabsNum(); ++i) {
    CWnd* wnd = m_pTabWnd->GetTabWnd(i);
    ar << static_cast<int>(wnd != nullptr && wnd->GetSafeHwnd() != nullptr ? wnd->GetDlgCtrlID() : 0);
  }
}

// Reads what SaveSiblingBarIDs wrote and appends to the list without emptying it. A negative count
// and an id of -1 are refused as damage, since AddTab accepts no window with the id -1. A count
// that is too large ends in the archive's own end-of-file exception, with the ids read so far left
// in the list.
void CKitBaseTabbedBar::LoadSiblingBarIDs(CArchive& ar, CList<UINT, UINT>& lstBarIDs) {
  int count = 0;
  ar >> count;
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
  for (int i = 0; i < count; ++i) {
    int id = 0;
    ar >> id;
    if (id == -1) AfxThrowArchiveException(CArchiveException::badIndex);
    lstBarIDs.AddTail(static_cast<UINT>(id));
  }
}

void CKitBaseTabbedBar::Serialize(CArchive& ar) {
  CKitDockingControlBar::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<int>(m_bAutoDestroy);
  } else {
    int autoDestroy = 0;
    ar >> autoDestroy;
    m_bAutoDestroy = autoDestroy;
  }
}

// ------------------------------------------------ icon, floating and state

HICON CKitBaseTabbedBar::GetBarIcon(BOOL bBig) {
  // An icon of the bar's own wins; only without one is the active tab's window asked, so the
  // group's icon changes with its active tab.
  if (HICON icon = CKitDockingControlBar::GetBarIcon(bBig)) return icon;
  if (m_pTabWnd == nullptr || m_pTabWnd->GetSafeHwnd() == nullptr) return nullptr;
  CWnd* active = m_pTabWnd->GetTabWnd(m_pTabWnd->GetActiveTab());
  if (active == nullptr || active->GetSafeHwnd() == nullptr) return nullptr;
  return reinterpret_cast<HICON>(active->SendMessage(WM_GETICON, bBig ? ICON_BIG : ICON_SMALL, 0));
}

// Goes straight to CKitBaseControlBar and so passes over whatever CKitDockingControlBar would
// answer.
BOOL CKitBaseTabbedBar::CanFloat() const { return CKitBaseControlBar::CanFloat(); }

BOOL CKitBaseTabbedBar::FloatControlBar(CRect rect, int nDockMethod, BOOL bShow) {
  if (!CKitDockingControlBar::FloatControlBar(rect, nDockMethod, bShow)) return FALSE;
  CWnd* mini = GetParentMiniFrame(TRUE);
  if (mini != nullptr && m_pTabWnd != nullptr && m_pTabWnd->GetActiveTab() >= 0)
    mini->SetIcon(m_pTabWnd->GetTabHicon(m_pTabWnd->GetActiveTab()), FALSE);
  return TRUE;
}

// Saves the bar and then each tab's bar, stopping at the first failure; bars already saved by then
// stay saved.
BOOL CKitBaseTabbedBar::SaveState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  if (!CKitDockingControlBar::SaveState(lpszProfileName, nIndex, uiID)) return FALSE;
  for (int i = 0; i < GetTabsNum(); ++i) {
    auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, m_pTabWnd->GetTabWnd(i));
    if (bar != nullptr && !bar->SaveState(lpszProfileName, -1, (UINT)-1)) return FALSE;
  }
  return TRUE;
}

BOOL CKitBaseTabbedBar::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  // The order is recorded before anything is read, so that m_arDefaultTabsOrder holds the tab ids
  // as the program placed them and not as the saved state arranges them.
  StoreDefaultTabsOrder();
  CKitDockingControlBar::LoadState(lpszProfileName, nIndex, uiID);
  for (int i = 0; i < GetTabsNum(); ++i)
    if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, m_pTabWnd->GetTabWnd(i)))
      bar->LoadState(lpszProfileName, -1, (UINT)-1);
  return TRUE;
}

void CKitBaseTabbedBar::StoreDefaultTabsOrder() {
  m_arDefaultTabsOrder.RemoveAll();
  for (int i = 0; i < GetTabsNum(); ++i) m_arDefaultTabsOrder.Add(m_pTabWnd->GetTabID(i));
}

// ------------------------------------------------------ docking and undocking

void CKitBaseTabbedBar::UndockControlBar(BOOL bDelay) {
  // Each tab knows where its group was, to come back to it later.
  if (!m_bDestroying)
    for (int i = 0; i < GetTabsNum(); ++i)
      if (auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pTabWnd->GetTabWnd(i))) bar->StoreRecentTabInfo();
  CKitDockingControlBar::UndockControlBar(bDelay);
}

// A double click may break the group up so that each bar docks by itself; in other cases the group
// docks as one through the base class. Breaking up needs three things: a double click, no recent
// place known for the group as a whole, and, for a floating group, a docked place known to each
// detachable bar. FALSE after a break-up means that no tab was left and this object may be gone.
BOOL CKitBaseTabbedBar::DockControlBar(CKitBaseControlBar* pDockBar, LPCRECT lpRect, int nDockMethod) {
  const BOOL floating = GetParentMiniFrame(TRUE) != nullptr;
  // A floating group breaks apart only when every bar that may leave it
  // knows a docked place of its own.
  BOOL breakApart = TRUE;
  if (floating) {
    for (int i = 0; breakApart && i < GetTabsNum(); ++i) {
      // A tab that may not leave has no say in the decision: it stays behind in the group whether
      // or not it knows a place.
      if (!m_pTabWnd->IsTabDetachable(i)) continue;
      auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pTabWnd->GetTabWnd(i));
      if (bar == nullptr) continue;
      const CKitRecentDockInfo& info = bar->GetRecentDockInfo();
      breakApart = info.GetRecentDefaultSlider() != nullptr || info.GetRecentContainer(TRUE) != nullptr;
    }
  }
  // The place the group itself knows for where it goes.
  const BOOL groupPlace = floating ? m_recentDockInfo.GetRecentDefaultSlider() != nullptr
                                   : m_recentDockInfo.m_hRecentMiniFrame != nullptr &&
                                         ::IsWindow(m_recentDockInfo.m_hRecentMiniFrame);
  if (nDockMethod != DOCK_BY_DOUBLE_CLICK || !breakApart || groupPlace || m_pTabWnd == nullptr)
    return CKitDockingControlBar::DockControlBar(pDockBar, lpRect, nDockMethod);

  // Every bar goes home on its own, from the last tab to the first.
  ShowControlBar(FALSE, TRUE, FALSE);
  int remaining = 0;
  // Going from last to first keeps the indexes of the tabs still to be visited valid while others
  // are removed. Hidden and undetachable tabs stay and are counted. With A and B detachable and C
  // not, C is counted, B and A dock by themselves, and the group lives on with C alone.
  for (int i = m_pTabWnd->GetTabsNum() - 1; i >= 0; --i) {
    auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pTabWnd->GetTabWnd(i));
    if (bar == nullptr || !m_pTabWnd->IsTabVisible(i) || !m_pTabWnd->IsTabDetachable(i)) {
      ++remaining;
      continue;
    }
    bar->StoreRecentTabInfo();
    m_pTabWnd->RemoveTab(i, FALSE);
    bar->EnableGripper(TRUE);
    bar->Dock(bar, lpRect, DOCK_BY_DOUBLE_CLICK);
  }
  if (remaining == 0) {
    DestroyEmpty();
    return FALSE;
  }
  // Only hidden tabs are left, so the bar remains hidden, as the ShowControlBar call before the
  // loop made it.
  if (m_pTabWnd->GetVisibleTabsNum() == 0) return TRUE;
  // RemoveTab without a layout pass clears the active index when it removes the active tab or one
  // before it, and chooses no successor. That choice is made here, once all removals are done.
  if (m_pTabWnd->GetActiveTab() < 0) {
    int first = -1;
    m_pTabWnd->GetFirstVisibleTab(first);
    if (first >= 0) m_pTabWnd->SetActiveTab(first);
  }
  m_pTabWnd->RecalcLayout();
  ShowControlBar(TRUE, TRUE, FALSE);
  return TRUE;
}

void CKitBaseTabbedBar::FollowActiveTabCaption(const CString& strLabel) {
  SetWindowText(strLabel);
  // Docked, the bar's own frame is repainted to show the new text; floating, its parent's frame
  // is.
  CWnd* redraw = GetParentMiniFrame(TRUE) == nullptr ? static_cast<CWnd*>(this) : GetParent();
  if (redraw != nullptr) redraw->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// Takes the bar out of its mini frame or its docking place and then ends its window. The handle is
// copied first because leaving the frame may already destroy the window and, with m_bAutoDestroy,
// this object; after that only the local copy may be looked at. Callers return without using
// members, or test the window first.
void CKitBaseTabbedBar::DestroyEmpty() {
  const HWND self = GetSafeHwnd();
  if (auto* mini = DYNAMIC_DOWNCAST(CKitMiniFrameWnd, GetParentMiniFrame(TRUE)))
    mini->RemoveControlBar(this, TRUE);
  else
    UndockControlBar(FALSE);
  if (::IsWindow(self)) DestroyWindow();
}

// Puts the bar of tab 0 where this bar stands, in the mini frame when floating and in the dock
// site otherwise. It is meant for a group down to one tab, as it looks at no other. This bar ends
// up hidden and not destroyed, so its end is left to the caller.
void CKitBaseTabbedBar::ReplaceBySingleTab(int nDockMethod) {
  auto* remaining = m_pTabWnd != nullptr ? DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pTabWnd->GetTabWnd(0)) : nullptr;
  if (remaining == nullptr) return;
  CWnd* mini = GetParentMiniFrame(TRUE);
  CWnd* newParent = mini != nullptr ? mini : static_cast<CWnd*>(GetDockSiteFrameWnd());
  if (newParent == nullptr) return;
  CRect rect;
  // The rectangle is taken now, in the new parent's coordinates, because the replacement below may
  // move this bar.
  GetWindowRect(rect);
  newParent->ScreenToClient(rect);
  if (mini == nullptr) InsertControlBar(remaining, this, TRUE);
  remaining->SetParent(newParent);
  // The new bar must be a child of the new parent before it can replace this one. If that fails it
  // goes back under the tab window; its tab record was not touched yet, so the tab is still there.
  if (!ReplaceControlBar(remaining, nDockMethod, FALSE)) {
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

// ----------------------------------------------------------- auto-hide

CKitAutoHideToolBar* CKitBaseTabbedBar::SetAutoHideMode(BOOL bMode, DWORD dwAlignment,
                                                        CKitAutoHideToolBar* pCurrAutoHideToolBar, BOOL bUseTimer) {
  if (!bMode || m_pTabWnd == nullptr)
    return CKitDockingControlBar::SetAutoHideMode(bMode, dwAlignment, pCurrAutoHideToolBar, bUseTimer);
  // Remembered before the loop, because RemoveTab resets the active index and the group still has
  // to know which of its buttons was the active one.
  const int active = m_pTabWnd->GetActiveTab();
  ShowControlBar(FALSE, TRUE, FALSE);
  CFrameWnd* site = GetDockSiteFrameWnd();
  CObList leaving(10);
  CKitDockingControlBar* activeBar = nullptr;
  for (int i = m_pTabWnd->GetTabsNum() - 1; i >= 0; --i) {
    auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, m_pTabWnd->GetTabWnd(i));
    if (bar == nullptr || site == nullptr || !m_pTabWnd->IsTabVisible(i) || !m_pTabWnd->IsTabDetachable(i)) continue;
    m_pTabWnd->RemoveTab(i, FALSE);
    bar->EnableGripper(TRUE);
    bar->OnBeforeChangeParent(site, FALSE);
    bar->SetParent(site);
    bar->SetOwner(site);
    // The loop runs backwards to keep the indexes valid, so adding at the head puts the bars back
    // into tab order.
    leaving.AddHead(bar);
    if (i == active) activeBar = bar;
  }
  // Each leaving tab gets its own button; together they make one group.
  CKitAutoHideToolBar* toolbar = nullptr;
  BOOL marked = FALSE;
  for (POSITION pos = leaving.GetHeadPosition(); pos != nullptr;) {
    const POSITION here = pos;
    auto* bar = static_cast<CKitDockingControlBar*>(leaving.GetNext(pos));
    // Only the formerly active bar is started with the timer. For tabs A, B and C with B active,
    // A's button is marked as the start of the group, C's as its end and B's as active.
    toolbar = bar->SetAutoHideMode(TRUE, dwAlignment, nullptr, bUseTimer && bar == activeBar);
    if (toolbar == nullptr) continue;
    toolbar->m_bGroupStart = here == leaving.GetHeadPosition();
    toolbar->m_bGroupEnd = pos == nullptr;
    toolbar->m_bGroupActive = bar == activeBar;
    marked = marked || bar == activeBar;
  }
  // The active tab may have stayed behind, for example because it cannot be detached. The last
  // button is then marked active, so that the group is not left without one.
  if (toolbar != nullptr && !marked) toolbar->m_bGroupActive = TRUE;
  if (toolbar != nullptr)
    if (CKitBaseControlBar* strip = toolbar->GetParentDockBar()) strip->RecalcLayout();

  if (m_pTabWnd->GetTabsNum() > 0) {
    if (m_pTabWnd->GetVisibleTabsNum() > 0) {
      if (m_pTabWnd->GetActiveTab() < 0) {
        int first = -1;
        m_pTabWnd->GetFirstVisibleTab(first);
        if (first >= 0) m_pTabWnd->SetActiveTab(first);
      }
      m_pTabWnd->RecalcLayout();
      ShowControlBar(TRUE, TRUE, FALSE);
      // Tabs that could not leave go into auto-hide together, as one bar. The toolbar of that bar
      // then replaces the last single one as the result.
      toolbar = CKitDockingControlBar::SetAutoHideMode(TRUE, dwAlignment, nullptr, bUseTimer);
    } else {
      ShowControlBar(FALSE, TRUE, FALSE);
    }
  } else {
    // Nothing is left here: the bar goes.
    const HWND self = GetSafeHwnd();
    DestroyEmpty();
    // When the window is gone this object may be gone too, so the local result is returned before
    // any member is used again.
    if (!::IsWindow(self)) return toolbar;
  }
  if (toolbar != nullptr) toolbar->UpdateVisibleState();
  return toolbar;
}

// ------------------------------------------------------- saved layout

int CKitBaseTabbedBar::GetFirstTabID() const {
  if (GetSafeHwnd() == nullptr || m_pTabWnd == nullptr || m_pTabWnd->GetTabsNum() == 0) return -1;
  CWnd* first = m_pTabWnd->GetTabWnd(0);
  return first != nullptr && first->GetSafeHwnd() != nullptr ? first->GetDlgCtrlID() : -1;
}

// The order written here is the order LoadFromLayout reads: tab ids, class name, the bar's own
// data, style, four rectangle edges, tab window state. A change on one side needs the same change
// on the other. Call it only for a bar with tabs, since without them the leading id count is not
// written.
void CKitBaseTabbedBar::StoreInLayout(CArchive& ar) {
  SaveSiblingBarIDs(ar);
  ar << CString(GetRuntimeClass()->m_lpszClassName);
  Serialize(ar);
  ar << static_cast<DWORD>(GetStyle());
  // Where the bar lies in its parent: its size in the layout it comes back to.
  CRect rect;
  GetWindowRect(rect);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(rect);
  ar << static_cast<int>(rect.left) << static_cast<int>(rect.top) << static_cast<int>(rect.right)
     << static_cast<int>(rect.bottom);
  SerializeTabWindow(ar);
}

// Builds a bar object from a StoreInLayout record but no window; CreateLoadedWindow makes that
// later from the values kept here. The ids of its tabs go back through lstTabIDs, which is emptied
// first. Damage is reported by an archive exception, and a bar made before that point is found in
// lstLoaded.
CKitBaseTabbedBar* CKitBaseTabbedBar::LoadFromLayout(CArchive& ar, CList<UINT, UINT>& lstTabIDs, CObList& lstLoaded) {
  lstTabIDs.RemoveAll();
  LoadSiblingBarIDs(ar, lstTabIDs);
  CString name;
  ar >> name;
  CRuntimeClass* cls = CRuntimeClass::FromName(name);
  // The name comes from the archive, so the class is checked before an object is made from it; the
  // static_cast below relies on this test.
  if (cls == nullptr || !cls->IsDerivedFrom(RUNTIME_CLASS(CKitBaseTabbedBar)))
    AfxThrowArchiveException(CArchiveException::badClass);
  auto* bar = static_cast<CKitBaseTabbedBar*>(cls->CreateObject());
  if (bar == nullptr) AfxThrowArchiveException(CArchiveException::badClass);
  // Listed at once: a failure further on leaves it to the caller to delete.
  lstLoaded.AddTail(bar);
  bar->Serialize(ar);
  // The layout made this bar, so its window's end is the object's end,
  // whatever the record says: a bar kept past its window would be lost.
  bar->m_bAutoDestroy = TRUE;
  ar >> bar->m_dwLoadedStyle;
  int left = 0, top = 0, right = 0, bottom = 0;
  ar >> left >> top >> right >> bottom;
  if (!NvIsSaneSavedRect(CRect(left, top, right, bottom))) AfxThrowArchiveException(CArchiveException::genericException);
  bar->m_rectSavedDocked = CRect(left, top, right, bottom);
  // A tab window object without a window serves only to read the record. Its restored list and
  // active tab are then kept in the bar until there is a real tab window to receive them.
  CKitTabWnd state;
  state.Serialize(ar);
  for (POSITION pos = state.m_lstRestoredTabInfo.GetHeadPosition(); pos != nullptr;)
    bar->m_lstLoadedTabInfo.AddTail(state.m_lstRestoredTabInfo.GetNext(pos));
  bar->m_iLoadedActiveTab = state.m_iRestoredActiveTab;
  return bar;
}

// Reads the record into an object that is thrown away, which moves the archive on to whatever
// follows it.
void CKitBaseTabbedBar::SkipTabWindowState(CArchive& ar) {
  CKitTabWnd state;
  state.Serialize(ar);
}

void CKitBaseTabbedBar::LoadTabWindowState(CArchive& ar) {
  // Read whole before anything changes: a damaged record leaves the bar as
  // it was.
  CKitTabWnd state;
  state.Serialize(ar);
  m_lstLoadedTabInfo.RemoveAll();
  for (POSITION pos = state.m_lstRestoredTabInfo.GetHeadPosition(); pos != nullptr;)
    m_lstLoadedTabInfo.AddTail(state.m_lstRestoredTabInfo.GetNext(pos));
  m_iLoadedActiveTab = state.m_iRestoredActiveTab;
}

// Hands the state kept by LoadTabWindowState to the live tab window and applies it at once. The
// kept list is emptied in either case, so a second call does nothing, and state loaded for a bar
// without a window is dropped.
void CKitBaseTabbedBar::ApplyLoadedTabState() {
  CKitBaseTabWnd* tabs = GetSafeHwnd() != nullptr ? GetUnderlyingTabWnd() : nullptr;
  if (tabs != nullptr && !m_lstLoadedTabInfo.IsEmpty()) {
    tabs->m_lstRestoredTabInfo.RemoveAll();
    for (POSITION pos = m_lstLoadedTabInfo.GetHeadPosition(); pos != nullptr;)
      tabs->m_lstRestoredTabInfo.AddTail(m_lstLoadedTabInfo.GetNext(pos));
    tabs->m_iRestoredActiveTab = m_iLoadedActiveTab;
    // The tabs come back in the order they were left in, also where the
    // program put them in another order before the layout was read.
    tabs->ApplyRestoredTabInfo(TRUE);
  }
  m_lstLoadedTabInfo.RemoveAll();
}

// Makes the window for a bar read by LoadFromLayout; a bar that has one already is left alone. The
// tab state is only handed over here, and GatherLoadedTabs applies it in a later step, so the two
// must be called in that order.
BOOL CKitBaseTabbedBar::CreateLoadedWindow(CWnd* pDockSite) {
  if (GetSafeHwnd() != nullptr) return TRUE;
  // The saved window bits for child, visibility and clipping are taken out, and the alignment
  // comes from the bar's current style and is added to what was saved.
  const DWORD style = (m_dwLoadedStyle & ~(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) |
                      (m_dwBarStyle & CBRS_ALIGN_ANY) | CBRS_FLOAT_MULTI;
  // Creating the window may change the recent visible state as well, so it is read now and put
  // back afterwards together with the floating rectangle.
  const BOOL visible = GetRecentVisibleState();
  const CRect rect = m_rectSavedDocked.IsRectEmpty() ? CRect(0, 0, 200, 200) : m_rectSavedDocked;
  // Making the window takes its rectangle as the place to float at: the
  // place read with the bar is kept.
  const CRect floating = m_recentDockInfo.m_rectRecentFloatingRect;
  if (!CreateEx(0, "", pDockSite, rect, TRUE, (UINT)-1, style, 0x20, BAR_STYLE_ALL)) {
    TRACE("Failed to create tab docking bar\n");
    // A window that fails during creation can pass through PostNcDestroy, which deletes a bar with
    // m_bAutoDestroy set, as a loaded bar has. This path therefore touches no member.
    return FALSE;
  }
  m_recentDockInfo.m_rectRecentFloatingRect = floating;
  m_bRecentVisible = visible;
  m_bTabsForTabDocking = TRUE;
  if (m_pTabWnd != nullptr) {
    m_pTabWnd->m_lstRestoredTabInfo.RemoveAll();
    for (POSITION pos = m_lstLoadedTabInfo.GetHeadPosition(); pos != nullptr;)
      m_pTabWnd->m_lstRestoredTabInfo.AddTail(m_lstLoadedTabInfo.GetNext(pos));
    m_pTabWnd->m_iRestoredActiveTab = m_iLoadedActiveTab;
  }
  m_lstLoadedTabInfo.RemoveAll();
  return TRUE;
}

void CKitBaseTabbedBar::GatherLoadedTabs() {
  if (m_pTabWnd == nullptr) return;
  m_pTabWnd->ApplyRestoredTabInfo(TRUE);
}

// ---------------------------------------------------- tabbed control bar

CRuntimeClass* CKitTabbedControlBar::m_pTabWndRTC = RUNTIME_CLASS(CKitTabWnd);
CKitBaseTabWnd::Style CKitTabbedControlBar::m_StyleTabWnd = CKitBaseTabWnd::STYLE_RAISED;
// Read when a bar creates its tab window. ResetTabs does not apply it, so a change reaches only
// the bars created afterwards.
BOOL CKitTabbedControlBar::m_bTabsAlwaysTop = FALSE;
BOOL CKitTabbedControlBar::m_bIsTabAutoColor = FALSE;
CArray<COLORREF, COLORREF> CKitTabbedControlBar::m_arTabColors;
// Handles of the bars that exist, added at the end of a successful WM_CREATE and taken out at
// WM_DESTROY. ResetTabs walks this list to bring shared settings to each bar.
CList<HWND, HWND> CKitTabbedControlBar::m_lstTabbedControlBars;

LRESULT CKitTabbedControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    if (CKitBaseTabbedBar::WindowProc(message, wParam, lParam) == -1) return -1;
    NV_ASSERT(m_pTabWnd == nullptr && m_pTabWndRTC != nullptr, "one tab window, of a known class");
    // The tab window's class is chosen at run time through m_pTabWndRTC; a class that is not
    // derived from CKitTabWnd makes the creation of the bar fail.
    auto* tabs = m_pTabWndRTC != nullptr ? DYNAMIC_DOWNCAST(CKitTabWnd, m_pTabWndRTC->CreateObject()) : nullptr;
    if (tabs == nullptr) {
      TRACE("Failed to dynamically inatantiate a tab window object\n");
      return -1;
    }
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    const CRect rect(0, 0, create->cx, create->cy);
    if (!tabs->Create(m_StyleTabWnd, rect, this, 101,
                      m_bTabsAlwaysTop ? CKitBaseTabWnd::LOCATION_TOP : CKitBaseTabWnd::LOCATION_BOTTOM)) {
      TRACE("Failed to create tab window\n");
      delete tabs;
      return -1;
    }
    // Stored only after Create has succeeded. On the failing paths the pointer stays null and the
    // new object is deleted right there, so nothing is freed twice.
    m_pTabWnd = tabs;
    tabs->m_bActivateOnRightClick = TRUE;
    if (m_bIsTabAutoColor) {
      tabs->EnableAutoColor(TRUE);
      tabs->SetAutoColors(m_arTabColors);
    }
    // The tab window must not destroy a window when its tab is removed. Floating a tab, replacing
    // the group by its last bar and handing tabs to another group all remove the record first and
    // go on using the bar.
    tabs->AutoDestroyWindow(FALSE);
    tabs->HideSingleTab(TRUE);
    tabs->SetTabBorderSize(CKitVisualManager::GetInstance()->GetDockingTabsBordersSize(), TRUE);
    tabs->m_bEnableWrapper = TRUE;
    m_lstTabbedControlBars.AddTail(GetSafeHwnd());
    return 0;
  }
  if (message == WM_DESTROY) {
    POSITION pos = m_lstTabbedControlBars.Find(GetSafeHwnd());
    NV_ASSERT(pos != nullptr, "every tabbed control bar is listed");
    if (pos != nullptr) m_lstTabbedControlBars.RemoveAt(pos);
  }
  return CKitBaseTabbedBar::WindowProc(message, wParam, lParam);
}

BOOL CKitTabbedControlBar::FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide) {
  // The last tab never floats out by itself.
  if (m_pTabWnd == nullptr || m_pTabWnd->GetTabsNum() < 2) return FALSE;
  return CKitBaseTabbedBar::FloatTab(pBar, nTabID, nDockMethod, bHide);
}

BOOL CKitTabbedControlBar::DetachControlBar(CWnd* pBar, BOOL bHide) {
  if (m_pTabWnd == nullptr || m_pTabWnd->GetTabsNum() == 0) return FALSE;
  return CKitBaseTabbedBar::DetachControlBar(pBar, bHide);
}

// Fills one of the two rectangles, in screen coordinates, and leaves the other empty, so a caller
// learns the side from which one is filled. Without a tab window both stay empty.
void CKitTabbedControlBar::GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const {
  rectTabAreaTop.SetRectEmpty();
  rectTabAreaBottom.SetRectEmpty();
  if (m_pTabWnd == nullptr || m_pTabWnd->GetSafeHwnd() == nullptr) return;
  CRect strip;
  m_pTabWnd->GetTabsRect(strip);
  m_pTabWnd->ClientToScreen(strip);
  (IsTabLocationBottom() ? rectTabAreaBottom : rectTabAreaTop) = strip;
}

BOOL CKitTabbedControlBar::IsTabLocationBottom() const {
  return m_pTabWnd == nullptr || m_pTabWnd->GetLocation() == CKitBaseTabWnd::LOCATION_BOTTOM;
}

// The frame is asked first, and a reply other than 0 means it has dealt with the click. Otherwise
// the active tab is hidden, not destroyed. With two visible tabs only that tab disappears; with
// one, the base class closes the bar as well.
void CKitTabbedControlBar::OnPressCloseButton() {
  if (m_pTabWnd == nullptr) return;
  CWnd* active = m_pTabWnd->GetActiveWnd();
  if (CFrameWnd* frame = KitGetParentFrame(this))
    if (frame->SendMessage(KITM_ON_PRESS_CLOSE_BUTTON, 0, reinterpret_cast<LPARAM>(active)) != 0) return;
  if (m_pTabWnd->GetVisibleTabsNum() == 1) CKitBaseTabbedBar::OnPressCloseButton();
  if (m_pTabWnd != nullptr && m_pTabWnd->GetActiveTab() >= 0)
    m_pTabWnd->ShowTab(m_pTabWnd->GetActiveTab(), FALSE, TRUE, FALSE);
}

// Copies just the close bit from the active bar, so the group offers a close button when its
// active tab does; the other style bits of the group stay as they are.
void CKitTabbedControlBar::FollowActiveTabStyle(CKitBaseControlBar* pActiveBar) {
  const DWORD closable = pActiveBar->GetControlBarStyle() & BAR_STYLE_CLOSE;
  SetControlBarStyle((GetControlBarStyle() & ~BAR_STYLE_CLOSE) | closable);
}

void CKitTabbedControlBar::EnableTabAutoColor(BOOL bEnable) {
  m_bIsTabAutoColor = bEnable;
  ResetTabs();
}

// The colours are kept even while automatic colouring is off, and come into use when
// EnableTabAutoColor turns it on.
void CKitTabbedControlBar::SetTabColors(const CArray<COLORREF, COLORREF>& arColors) {
  m_arTabColors.Copy(arColors);
  ResetTabs();
}

void CKitTabbedControlBar::ResetTabs() {
  for (POSITION pos = m_lstTabbedControlBars.GetHeadPosition(); pos != nullptr;) {
    const HWND hwnd = m_lstTabbedControlBars.GetNext(pos);
    // The list holds handles, so each is checked for a live window and looked up among the
    // permanent objects, which gives null instead of a temporary wrapper for an unknown handle.
    auto* bar = ::IsWindow(hwnd) ? DYNAMIC_DOWNCAST(CKitTabbedControlBar, CWnd::FromHandlePermanent(hwnd)) : nullptr;
    if (bar == nullptr || bar->GetTabWnd() == nullptr) continue;
    // Asked only when a bar needs it: without tabbed bars a change of look
    // makes no look before the next paint does.
    CKitVisualManager* look = CKitVisualManager::GetInstance();
    CKitTabWnd* tabs = bar->GetTabWnd();
    tabs->SetTabBorderSize(look->GetDockingTabsBordersSize(), TRUE);
    tabs->SetDrawFrame(look->IsDockingTabWndAreaSkipped());
    tabs->ModifyTabStyle(m_StyleTabWnd);
    tabs->RecalcLayout();
    if (m_bIsTabAutoColor) {
      tabs->EnableAutoColor(TRUE);
      tabs->SetAutoColors(m_arTabColors);
    } else {
      tabs->EnableAutoColor(FALSE);
      tabs->SetAutoColors(CArray<COLORREF, COLORREF>());
    }
  }
}
