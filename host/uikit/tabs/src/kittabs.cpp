// Tabbed bars, outlook bar, tasks pane and toolbox: run-time classes and
// what the tab windows ask of their tabbed bar; the docking wrapper; what
// the tabs fill of the docking code's needs at start-up.
#include "kitdockingcbwrapper.h"
#include "kittabbedcontrolbar.h"
#include "kittabbedtoolbar.h"

#include <win/assert.h>

#include "kitminiframewnd.h"
#include "kitoutlookbar.h"
#include "kitregistry.h"
#include "kittabwnd.h"
#include "kittoolbarsneeds.h"

// Registers the bar classes for run-time creation, gives the docking code its links to the tabs,
// and implements a docking bar that hosts one other window. KitInstallTabs fills two shared tables
// with class and function pointers, and the docking code reaches the tabs through them. The
// wrapper keeps the pointer given to SetWrappedWnd, stretches that window over its client area at
// each resize, and stores its own caption next to the base bar's state.
IMPLEMENT_DYNCREATE(CKitBaseTabbedBar, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CKitTabbedControlBar, CKitBaseTabbedBar)
IMPLEMENT_DYNCREATE(CKitDockingCBWrapper, CKitDockingControlBar)
IMPLEMENT_DYNCREATE(CKitTabbedToolbar, CKitToolBar)

// ------------------------------------------------------- docking links

namespace {

BOOL TabsOnTop() { return CKitTabbedControlBar::m_bTabsAlwaysTop; }

CKitDockingControlBar* LoadTabbedBar(CArchive& ar, CList<UINT, UINT>& lstTabIDs, CObList& lstLoaded) {
  return CKitBaseTabbedBar::LoadFromLayout(ar, lstTabIDs, lstLoaded);
}

// Climbs from the bar to its tab window and on to the tabbed bar by parent links. If either parent
// is of another class it returns FALSE with nothing changed.
BOOL LeaveTabGroup(CKitDockingControlBar* pBar) {
  if (pBar == nullptr || !pBar->IsTabbed()) return FALSE;
  auto* tabs = DYNAMIC_DOWNCAST(CKitBaseTabWnd, pBar->GetParent());
  auto* group = tabs != nullptr ? DYNAMIC_DOWNCAST(CKitBaseTabbedBar, tabs->GetParent()) : nullptr;
  if (group == nullptr) return FALSE;
  // Out of the tab window first: an emptied bar that goes takes its
  // children with it.
  CWnd* site = pBar->GetDockSiteFrameWnd();
  // Without a dock site frame the group's own parent takes the bar, so it is out of the tab window
  // either way.
  pBar->SetParent(site != nullptr ? site : group->GetParent());
  group->RemoveControlBar(pBar);
  pBar->EnableGripper(TRUE);
  return TRUE;
}

}  // namespace

void KitInstallTabs() {
  KitTabLinks& links = KitGetTabLinks();
  links.pTabStripWnd = RUNTIME_CLASS(CKitBaseTabWnd);
  links.pTabbedBar = RUNTIME_CLASS(CKitTabbedControlBar);
  links.pOutlookBar = RUNTIME_CLASS(CKitOutlookBar);
  links.tabsOnTop = &TabsOnTop;
  links.loadTabbedBar = &LoadTabbedBar;
  links.skipTabWindowState = &CKitBaseTabbedBar::SkipTabWindowState;
  links.leaveTabGroup = &LeaveTabGroup;
  KitGetToolbarsNeeds().tabsMenuIcon = &CKitTabWnd::GetTabsMenuIcon;
}

// ------------------------------------------------------------------ wrapper

BEGIN_MESSAGE_MAP(CKitDockingCBWrapper, CKitDockingControlBar)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CKitDockingCBWrapper::SetWrappedWnd(CWnd* pWnd) {
  NV_ASSERT(pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr && GetSafeHwnd() != nullptr,
            "both windows exist");
  // Refused before anything changes, so a failed call leaves the earlier wrapped window in place.
  if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return FALSE;
  pWnd->SetParent(this);
  m_pWrappedWnd = pWnd;
  // A control bar hands its alignment, recent visibility and registry flag to the wrapper, since
  // it is the wrapper that docks from now on. Only a CKitControlBar also has a recent docked
  // rectangle to pass on.
  if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pWnd)) {
    SetEnabledAlignment(bar->GetEnabledAlignment());
    m_bRecentVisible = bar->GetRecentVisibleState();
    SetRestoredFromRegistry(bar->IsRestoredFromRegistry());
    if (auto* control = DYNAMIC_DOWNCAST(CKitControlBar, pWnd))
      GetRecentDockInfo().GetRecentDockedRect(TRUE) = control->GetRecentDockInfo().GetRecentDockedRect(TRUE);
  } else {
    SetEnabledAlignment(m_dwEnabledAlign);
  }
  // Sized here because OnSize comes only with the next change of the wrapper's size.
  CRect client;
  GetClientRect(client);
  pWnd->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CKitDockingCBWrapper::OnSize(UINT nType, int cx, int cy) {
  CKitDockingControlBar::OnSize(nType, cx, cy);
  // WM_SIZE can arrive before a window is wrapped, or after the wrapped one has lost its handle.
  if (m_pWrappedWnd != nullptr && m_pWrappedWnd->GetSafeHwnd() != nullptr)
    m_pWrappedWnd->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints nothing, as the wrapped window is kept as large as the client area.
BOOL CKitDockingCBWrapper::OnEraseBkgnd(CDC*) { return FALSE; }

void CKitDockingCBWrapper::PostNcDestroy() {
  CKitDockingControlBar::PostNcDestroy();
  // Must stay the last statement, since no member may be touched after it.
  if (m_bAutoDelete) delete this;
}

// Builds the key that SaveState and LoadState share. Index 59 without an id ends in "-59"; with id
// 26, written in hex, it ends in "-591a".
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
  // LoadState replaces -1 in the same way, so both arrive at the same key.
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  CString name;
  GetWindowText(name);
  const BOOL written = KitSaveRegistryState(StateKey(lpszProfileName, nIndex, uiID),
                                            [&name](CKitRegistry& reg) { return reg.Write("BarName", name); });
  // A name that did not reach the registry makes the save a failure.
  const BOOL bar = CKitDockingControlBar::SaveState(lpszProfileName, nIndex, uiID);
  return written && bar;
}

BOOL CKitDockingCBWrapper::LoadState(LPCTSTR lpszProfileName, int nIndex, UINT uiID) {
  if (nIndex == -1) nIndex = GetDlgCtrlID();
  CString name;
  if (!KitLoadRegistryState(StateKey(lpszProfileName, nIndex, uiID), [&name](CKitRegistry& reg) {
        reg.Read("BarName", name);
        return TRUE;
      }))
    return FALSE;
  // The read callback returns TRUE even if no name was found; an empty name then leaves the
  // present caption alone.
  if (!name.IsEmpty()) SetWindowText(name);
  return CKitDockingControlBar::LoadState(lpszProfileName, nIndex, uiID);
}
